// Which carrier statistics and which ionisation energies a run uses: the specified model
// (Boltzmann statistics, fixed ionisation energies) unless the user chooses otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class Statistics { Boltzmann, FermiDirac };

// The band constants: the calculator's own (Classic), or each material's measured temperature
// dependence with exact physical constants (Measured).
enum class ConstantSet { Classic, Measured };

struct CarrierModel {
  Statistics statistics = Statistics::Boltzmann;
  // Each species' ionisation energy lowered by its own concentration (Pearson-Bardeen).
  bool loweredIonisation = false;
  ConstantSet constants = ConstantSet::Classic;

  bool IsDefault() const {
    return statistics == Statistics::Boltzmann && !loweredIonisation &&
           constants == ConstantSet::Classic;
  }
  friend bool operator==(const CarrierModel&, const CarrierModel&) = default;
};

// The words of a file's model line and of the command line.
struct StatisticsNames {
  Statistics statistics;
  std::string_view fileWord;    // "FermiDirac"
  std::string_view optionWord;  // "fermi-dirac"
};
inline constexpr StatisticsNames kStatisticsNames[] = {
    {Statistics::Boltzmann, "Boltzmann", "boltzmann"},
    {Statistics::FermiDirac, "FermiDirac", "fermi-dirac"},
};
// Words after the statistics on the model line, in this order when both are there.
inline constexpr std::string_view kLoweredIonisationWord = "PearsonBardeen";
inline constexpr std::string_view kMeasuredConstantsWord = "MeasuredConstants";

// The command line's words of the constant sets.
struct ConstantSetNames {
  ConstantSet constants;
  std::string_view optionWord;
};
inline constexpr ConstantSetNames kConstantSetNames[] = {
    {ConstantSet::Classic, "classic"},
    {ConstantSet::Measured, "measured"},
};

// The statistics a file word names, in any case; nothing for another word.
std::optional<Statistics> StatisticsOfFileWord(std::string_view word);
// Whether the word is kLoweredIonisationWord, in any case.
bool NamesLoweredIonisation(std::string_view word);
// Whether the word is kMeasuredConstantsWord, in any case.
bool NamesMeasuredConstants(std::string_view word);
// The file line of a model: "FermiDirac", "Boltzmann PearsonBardeen", ...
std::string ModelLineOf(const CarrierModel& model);

}  // namespace engine
