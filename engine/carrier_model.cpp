#include "engine/carrier_model.h"

#include <algorithm>

namespace engine {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<Statistics> StatisticsOfFileWord(std::string_view word) {
  for (const StatisticsNames& names : kStatisticsNames) {
    if (std::ranges::equal(names.fileWord, word, {}, Lower, Lower)) {
      return names.statistics;
    }
  }
  return std::nullopt;
}

bool NamesLoweredIonisation(std::string_view word) {
  return std::ranges::equal(kLoweredIonisationWord, word, {}, Lower, Lower);
}

bool NamesMeasuredConstants(std::string_view word) {
  return std::ranges::equal(kMeasuredConstantsWord, word, {}, Lower, Lower);
}

std::string ModelLineOf(const CarrierModel& model) {
  std::string line;
  for (const StatisticsNames& names : kStatisticsNames) {
    if (names.statistics == model.statistics) {
      line = names.fileWord;
    }
  }
  if (model.loweredIonisation) {
    line += ' ';
    line += kLoweredIonisationWord;
  }
  if (model.constants == ConstantSet::Measured) {
    line += ' ';
    line += kMeasuredConstantsWord;
  }
  return line;
}

}  // namespace engine
