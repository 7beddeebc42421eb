// "ベース材料選択" and the species boxes "ドナー選択" and "アクセプタ選択" of the "設定２" tab:
// the chosen material's band constants, and its usual donors and acceptors, whose ionisation
// energy a pick writes into donor 1's or acceptor 1's energy field.
#pragma once

#include <QButtonGroup>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/calc_state.h"
#include "engine/materials.h"
#include "platform/platform.h"
#include "ui/control_roles.h"
#include "ui/guard.h"

class QAbstractButton;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace ui {

class MaterialSelection {
 public:
  // Every pick runs behind the guard of owner.
  MaterialSelection(const MaterialWidgets& widgets, engine::CalcState& state,
                    platform::IPlatform& platform, QWidget* owner);

  // A material button's handler: the material's constants, and its species on offer. Donor
  // 1's and acceptor 1's energies follow the material where the program wrote them (a
  // preset, a species, the layout's text) and stay where the user typed over them.
  void Select(engine::MaterialValue material);
  // The handler of a material button: Select with the material the button stands for.
  void SelectOf(const QRadioButton* button);

  // After a load has selected the material in the state (files::ApplyParameters): its button
  // checked and its species on offer, without selecting the material a second time.
  void ShowLoadedMaterial();

  // Asks for a material file and selects its material, which then stands on the file
  // material's button; a file that does not read is refused in a box and nothing changes.
  void OpenMaterialFile();

 private:
  // One species box: the button the layout stores, shown as it always was, and the buttons
  // that offer the material's other species.
  struct SpeciesBox {
    SpeciesBox(engine::DopantKind kind, const SpeciesBoxWidgets& widgets);
    engine::DopantKind kind;
    QRadioButton* stored;
    std::array<QRadioButton*, 4> offered;
    QLineEdit* energyField;
    // The layout's exclusive group of the box, which the stored button already belongs to.
    QButtonGroup& group;
    // The species each button stands for in the material; the stored button only when the
    // material has the species its caption names.
    std::vector<std::pair<QRadioButton*, engine::Dopant>> species;
  };

  // The material's species in the box; checked: the species whose energy the field shows,
  // or none. Silicon's boxes return to their stored buttons, as laid out.
  void Offer(SpeciesBox& box, const engine::Dopant* checked);
  void Picked(SpeciesBox& box, const QAbstractButton* button);

  // The file material's button names the material and stands for it.
  void ShowUserMaterial(engine::MaterialValue material);

  decltype(MaterialWidgets::materials) materialButtons_;
  QRadioButton* userButton_;
  engine::MaterialValue userMaterial_ = engine::MaterialValue::Silicon;  // none yet
  platform::FileDialogSetup openDialog_;
  engine::CalcState& state_;
  platform::IPlatform& platform_;
  QWidget* owner_;
  SpeciesBox donors_;
  SpeciesBox acceptors_;
};

}  // namespace ui
