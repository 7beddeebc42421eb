#include "analysis/fit_value.h"

#include "analysis/fit.h"
#include "analysis/fit_text.h"
#include "engine/number_text.h"

namespace analysis {

using engine::kSpecies;
using engine::Species;

std::optional<FitValue> FitValueNamed(std::string_view key) {
  for (std::size_t i = 0; i < kSpecies.size(); ++i) {
    if (key == kSpecies[i].energyKey) return FitValue{i, false};
    if (key == kSpecies[i].concentrationKey) return FitValue{i, true};
  }
  return std::nullopt;
}

std::string_view KeyOf(FitValue value) {
  const Species& s = kSpecies.at(value.species);
  return value.concentration ? s.concentrationKey : s.energyKey;
}

const char* LabelOf(FitValue value) {
  const Species& s = kSpecies.at(value.species);
  return value.concentration ? s.concentrationLabel : s.energyLabel;
}

const char* UnitOf(FitValue value) { return value.concentration ? "cm^-3" : "meV"; }

double engine::CalcState::*StateField(FitValue value) {
  const Species& s = kSpecies.at(value.species);
  return value.concentration ? s.concentration : s.energy;
}

std::string engine::ImpurityTexts::*TextField(FitValue value) {
  const Species& s = kSpecies.at(value.species);
  return value.concentration ? s.concentrationText : s.energyText;
}

double InFieldUnits(const engine::CalcState& prepared, FitValue value) {
  const double stored = prepared.*StateField(value);
  // As the loader brings a prepared concentration back to cm^-3.
  return value.concentration ? stored * engine::kPerM3ToPerCm3 : stored;
}

void SetInFieldUnits(engine::CalcState& prepared, FitValue value, double fieldValue) {
  prepared.*StateField(value) =
      value.concentration ? fieldValue * engine::kPerCm3ToPerM3 : fieldValue;
}

void WriteFittedValues(engine::ImpurityTexts& texts, std::span<const FitValue> varied,
                       const FitResult& fit, FittedDigits digits) {
  for (std::size_t j = 0; j < varied.size(); ++j) {
    texts.*TextField(varied[j]) = digits == FittedDigits::Every
                                      ? engine::FormatGeneral(fit.values[j])
                                      : FittedValueText(fit.values[j], fit.errors[j]);
  }
}

}  // namespace analysis
