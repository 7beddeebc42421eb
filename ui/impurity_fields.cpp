#include "ui/impurity_fields.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>

namespace ui {
namespace {

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
std::string Text(const QComboBox* combo) { return combo->currentText().toStdString(); }

QWidget* FieldOfKey(const ImpurityFields& impurities, const TemperatureFields* temperatures,
                    std::string_view key) {
  if (temperatures != nullptr && key == engine::kStartKey) return temperatures->start;
  if (temperatures != nullptr && key == engine::kEndKey) return temperatures->end;
  for (std::size_t i = 0; i < impurities.size(); ++i) {
    if (key == engine::kSpecies[i].energyKey) return impurities[i].energy;
    if (key == engine::kSpecies[i].concentrationKey) return impurities[i].concentration;
  }
  return nullptr;
}

// The tab pages that hold the field, outermost last, brought to the front.
void BringToFront(QWidget* field) {
  for (QWidget* page = field; page != nullptr; page = page->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack != nullptr ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (tabs != nullptr) tabs->setCurrentWidget(page);
  }
}

}  // namespace

void RevealRefusedField(const ImpurityFields& impurities, const TemperatureFields* temperatures,
                        const std::exception& error) {
  const auto* refused = dynamic_cast<const engine::FieldError*>(&error);
  QWidget* field =
      refused != nullptr ? FieldOfKey(impurities, temperatures, refused->key()) : nullptr;
  if (field == nullptr) return;
  BringToFront(field);
  field->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
  if (auto* box = qobject_cast<QComboBox*>(field); box != nullptr && box->lineEdit() != nullptr) {
    box->lineEdit()->selectAll();
  }
}

void SetUpConcentrationBoxes(const ImpurityFields& fields) {
  // An editable combo box completes inline by default: "1" would be read as "1e15".
  for (const SpeciesFields& species : fields) {
    species.concentration->setCompleter(nullptr);
  }
}

engine::ImpurityTexts ReadImpurityFields(const ImpurityFields& fields) {
  engine::ImpurityTexts texts;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    texts.*engine::kSpecies[i].energyText = Text(fields[i].energy);
    texts.*engine::kSpecies[i].concentrationText = Text(fields[i].concentration);
  }
  return texts;
}

void WriteImpurityFields(const ImpurityFields& fields, const engine::ImpurityTexts& texts) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i].energy->setText(QString::fromStdString(texts.*engine::kSpecies[i].energyText));
    fields[i].concentration->setEditText(
        QString::fromStdString(texts.*engine::kSpecies[i].concentrationText));
  }
}

engine::RunTexts ReadRunFields(const RunWidgets& widgets) {
  return {Text(widgets.temperatures.start), Text(widgets.temperatures.end),
          ReadImpurityFields(widgets.impurities)};
}

}  // namespace ui
