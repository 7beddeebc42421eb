#include "ui/material_selection.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

#include "engine/number_text.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "engine/user_material.h"
#include "files/material_file.h"

namespace ui {
namespace {

QString EnergyText(const engine::Dopant& d) {
  return QString::fromStdString(engine::FormatGeneral(d.energyMeV));
}

QString EnergyHint(const engine::Dopant& d) {
  return QStringLiteral("イオン化エネルギー %1 meV").arg(EnergyText(d));
}

// A field the program last wrote (setText clears isModified) and that holds an energy.
bool FollowsMaterial(const QLineEdit& field) {
  return !field.isModified() && !field.text().isEmpty() &&
         field.text() != QString::fromUtf8(engine::kNotSet);
}

}  // namespace

MaterialSelection::SpeciesBox::SpeciesBox(engine::DopantKind kind_,
                                          const SpeciesBoxWidgets& widgets)
    : kind(kind_),
      stored(widgets.stored),
      offered(widgets.offered),
      energyField(widgets.energy),
      group(*widgets.group) {
  for (QRadioButton* b : offered) group.addButton(b);
}

MaterialSelection::MaterialSelection(const MaterialWidgets& widgets, engine::CalcState& state,
                                     platform::IPlatform& platform, QWidget* owner)
    : materialButtons_(widgets.materials),
      userButton_(widgets.userMaterial),
      openDialog_{QStringLiteral("材料ファイル|*.txt;*.mat|すべてのファイル|*"), {}, {}, false},
      state_(state),
      platform_(platform),
      owner_(owner),
      donors_(engine::DopantKind::Donor, widgets.donors),
      acceptors_(engine::DopantKind::Acceptor, widgets.acceptors) {
  // Once the material has company in its box, one of the three is always selected.
  for (QRadioButton* b : materialButtons_) widgets.materialGroup->addButton(b);
  widgets.materialGroup->addButton(userButton_);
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
                         if (on) RunGuarded(platform_, owner_, [&] { Picked(*box, button); });
                       });
      // Silicon's boxes act as laid out, when a button becomes selected; in the other
      // materials a click on the selected species writes its energy again.
      QObject::connect(button, &QAbstractButton::clicked, &box->group, [this, box, button] {
        if (state_.Material != engine::MaterialValue::Silicon) {
          RunGuarded(platform_, owner_, [&] { Picked(*box, button); });
        }
      });
    }
    Offer(*box, nullptr);
  }
  for (std::size_t i = 1; i < materialButtons_.size(); ++i) {
    QWidget::setTabOrder(materialButtons_[i - 1], materialButtons_[i]);
  }
  QWidget::setTabOrder(materialButtons_.back(), userButton_);
  QWidget::setTabOrder(userButton_, widgets.openMaterialFile);
}

void MaterialSelection::Select(engine::MaterialValue material) {
  engine::SelectMaterial(state_, material);
  for (SpeciesBox* box : {&donors_, &acceptors_}) {
    const engine::Dopant& preset = engine::PresetDopant(material, box->kind);
    const bool follows = FollowsMaterial(*box->energyField);
    if (follows) {
      box->energyField->setText(EnergyText(preset));
    }
    Offer(*box, follows ? &preset : nullptr);
  }
}

void MaterialSelection::SelectOf(const QRadioButton* button) {
  if (button == userButton_) {
    Select(userMaterial_);
    return;
  }
  const auto rows = engine::Materials();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (materialButtons_.at(i) == button) Select(rows[i].material);
  }
}

void MaterialSelection::ShowUserMaterial(engine::MaterialValue material) {
  userMaterial_ = material;
  const QString name = QString::fromStdString(engine::UserMaterialOf(material).name);
  userButton_->setText(
      userButton_->fontMetrics().elidedText(name, Qt::ElideRight, userButton_->width() - 22));
  userButton_->setToolTip(name);
  userButton_->setEnabled(true);
}

void MaterialSelection::OpenMaterialFile() {
  const std::optional<QString> name = platform_.OpenFileName(owner_, openDialog_);
  if (!name) return;
  openDialog_.fileName = *name;
  engine::MaterialValue material;
  try {
    material = engine::RegisterUserMaterial(
        files::ReadMaterialFile(files::FileName(*name), files::NonRegularFiles::Refuse));
  } catch (const files::FileError& e) {
    platform_.ShowMessage(owner_, e.message(), QString::fromUtf8(engine::kTitleError),
                          platform::MessageButtons::Ok);
    return;
  }
  ShowUserMaterial(material);
  {
    // Checked first, quietly: the selection below is the one this command makes.
    const QSignalBlocker quiet(userButton_);
    userButton_->setChecked(true);
  }
  Select(material);
}

void MaterialSelection::ShowLoadedMaterial() {
  if (engine::IsUserMaterial(state_.Material)) {
    if (state_.Material != userMaterial_ || !userButton_->isChecked()) {
      ShowUserMaterial(state_.Material);
      const QSignalBlocker quiet(userButton_);
      userButton_->setChecked(true);
      Offer(donors_, nullptr);
      Offer(acceptors_, nullptr);
    }
    return;
  }
  const auto rows = engine::Materials();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QRadioButton* button = materialButtons_.at(i);
    if (rows[i].material != state_.Material || button->isChecked()) continue;
    {
      // The handler would select the material again; the state holds it already.
      const QSignalBlocker quiet(button);
      button->setChecked(true);
    }
    Offer(donors_, nullptr);
    Offer(acceptors_, nullptr);
  }
}

void MaterialSelection::Offer(SpeciesBox& box, const engine::Dopant* checked) {
  box.species.clear();
  std::size_t next = 0;
  for (const engine::Dopant& d : engine::DopantsOf(state_.Material, box.kind)) {
    if (QString::fromUtf8(d.caption) == box.stored->text()) {
      box.species.emplace_back(box.stored, d);
    } else if (next < box.offered.size()) {
      box.species.emplace_back(box.offered[next++], d);
    }
  }
  box.stored->setToolTip(QString());
  for (QRadioButton* b : box.offered) b->hide();
  QRadioButton* checkedButton = nullptr;
  for (const auto& [button, dopant] : box.species) {
    button->setText(QString::fromUtf8(dopant.caption));
    button->setToolTip(EnergyHint(dopant));
    button->show();
    if (checked != nullptr && dopant.caption == checked->caption) checkedButton = button;
  }
  const bool silicon = state_.Material == engine::MaterialValue::Silicon;
  // The stored caption names no species of the material ("Ｐ（リン）" as an acceptor,
  // antimony in gallium arsenide): kept in its place, but out of use.
  box.stored->setEnabled(silicon ||
                         std::any_of(box.species.begin(), box.species.end(),
                                     [&](const auto& s) { return s.first == box.stored; }));
  if (silicon) checkedButton = box.stored;
  // Checked without writing an energy: the offer has changed under the buttons.
  box.group.setExclusive(false);
  for (QAbstractButton* b : box.group.buttons()) {
    const QSignalBlocker quiet(b);
    b->setChecked(b == checkedButton);
  }
  box.group.setExclusive(true);
}

void MaterialSelection::Picked(SpeciesBox& box, const QAbstractButton* button) {
  for (const auto& [b, dopant] : box.species) {
    if (b == button) {
      // As a condition preset writes its texts; the user may edit the field afterwards.
      box.energyField->setText(EnergyText(dopant));
    }
  }
}

}  // namespace ui
