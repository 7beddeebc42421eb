#include "ui/material_selection.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include "engine/number_text.h"
#include "ui/tform1.h"
#include "ui_tform1.h"

namespace ui {
namespace {

// The button of each material, in the order of the engine's table.
std::array<QRadioButton*, 3> MaterialButtons(Ui::Form1& c) {
  return {c.RadioButton11, c.RadioButton12, c.RadioButton13};
}

QString EnergyHint(const engine::Dopant& d) {
  return QStringLiteral("イオン化エネルギー %1 meV")
      .arg(QString::fromStdString(engine::FormatGeneral(d.energyMeV)));
}

}  // namespace

MaterialSelection::SpeciesBox::SpeciesBox(engine::DopantKind kind_, QButtonGroup& group_,
                                          QRadioButton* stored_,
                                          std::array<QRadioButton*, 4> offered_,
                                          QLineEdit* energyField_)
    : kind(kind_), stored(stored_), offered(offered_), energyField(energyField_), group(group_) {
  for (QRadioButton* b : offered) group.addButton(b);
}

MaterialSelection::MaterialSelection(TForm1& form)
    : form_(form),
      donors_(engine::DopantKind::Donor, *form.Controls().DonorSpecies,
              form.Controls().RadioButton9,
              {form.Controls().RadioButton14, form.Controls().RadioButton15,
               form.Controls().RadioButton16, form.Controls().RadioButton17},
              form.Controls().Edit1),
      acceptors_(engine::DopantKind::Acceptor, *form.Controls().AcceptorSpecies,
                 form.Controls().RadioButton10,
                 {form.Controls().RadioButton18, form.Controls().RadioButton19,
                  form.Controls().RadioButton20, form.Controls().RadioButton21},
                 form.Controls().Edit2) {
  Ui::Form1& c = form.Controls();
  // Once the material has company in its box, one of the three is always selected.
  for (QRadioButton* b : MaterialButtons(c)) c.BaseMaterial->addButton(b);
  for (SpeciesBox* box : {&donors_, &acceptors_}) {
    // Each offered button comes right after the stored one in the keyboard order.
    QWidget* previous = box->stored;
    for (QRadioButton* b : box->offered) {
      QWidget::setTabOrder(previous, b);
      previous = b;
    }
    for (QAbstractButton* button : box->group.buttons()) {
      QObject::connect(button, &QAbstractButton::toggled, &box->group,
                       [this, box, button](bool on) {
                         if (on) form_.Guarded([&] { Picked(*box, button); });
                       });
    }
    Offer(*box);
  }
  QWidget::setTabOrder(c.RadioButton11, c.RadioButton12);
  QWidget::setTabOrder(c.RadioButton12, c.RadioButton13);
}

void MaterialSelection::Select(engine::MaterialValue material) {
  engine::SelectMaterial(form_.State(), material);
  Offer(donors_);
  Offer(acceptors_);
}

void MaterialSelection::SelectButton(std::int32_t material) {
  const auto rows = engine::Materials();
  const auto buttons = MaterialButtons(form_.Controls());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].material == material) buttons.at(i)->setChecked(true);
  }
}

void MaterialSelection::Offer(SpeciesBox& box) {
  box.species.clear();
  std::size_t next = 0;
  for (const engine::Dopant& d :
       engine::DopantsOf(static_cast<engine::MaterialValue>(form_.State().Material), box.kind)) {
    if (QString::fromUtf8(d.caption) == box.stored->text()) {
      box.species.emplace_back(box.stored, d);
    } else if (next < box.offered.size()) {
      box.species.emplace_back(box.offered[next++], d);
    }
  }
  box.stored->setToolTip(QString());
  for (QRadioButton* b : box.offered) b->hide();
  for (const auto& [button, dopant] : box.species) {
    button->setText(QString::fromUtf8(dopant.caption));
    button->setToolTip(EnergyHint(dopant));
    button->show();
  }
  // Back to the stored button without writing its energy: the offer has changed under it.
  const QSignalBlocker quiet(box.stored);
  box.stored->setChecked(true);
}

void MaterialSelection::Picked(SpeciesBox& box, const QAbstractButton* button) {
  for (const auto& [b, dopant] : box.species) {
    if (b == button) {
      // As a condition preset writes its texts; the user may edit the field afterwards.
      box.energyField->setText(QString::fromStdString(engine::FormatGeneral(dopant.energyMeV)));
    }
  }
}

}  // namespace ui
