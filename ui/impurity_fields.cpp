#include "ui/impurity_fields.h"

#include <QComboBox>
#include <QLineEdit>

namespace ui {
namespace {

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
std::string Text(const QComboBox* combo) { return combo->currentText().toStdString(); }

}  // namespace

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
