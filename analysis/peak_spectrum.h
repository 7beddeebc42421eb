// The peak-spectrum reading of a Hall measurement: H(T, Eref) = n(T)^2 / (kT)^(5/2) ·
// exp(Eref / kT). In freeze-out each donor adds a term N / kT · exp(-(ΔE - Eref) / kT) to it,
// times Nc / ((kT)^(3/2) g), whose peak lies at kT = ΔE - Eref with height N / (e kT) times
// that factor. The peak gives the first donor's level and concentration (for hole densities
// the first acceptor's), good enough to start a fit from.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "analysis/fit.h"
#include "engine/calc_state.h"

namespace analysis {

// H(T, Eref) at each measured point, in cm^-6 eV^-5/2; eref in meV; kT with the constants of
// a state a run has prepared.
std::vector<double> PeakSpectrum(const engine::CalcState& prepared,
                                 std::span<const Measurement> data, double erefMeV);

struct PeakEstimate {
  double erefMeV;          // the reference energy whose peak gave the estimate
  double peakTemperature;  // K
  double energyMeV;        // ΔE of the first donor (acceptor)
  double concentration;    // cm^-3
  // The highest point lies next to the lowest or highest measured temperature: the spectrum
  // may peak outside the data, so the estimate is a bound, not a reading of a peak.
  bool atEdge = false;
};

// The estimate from the highest reference energy whose spectrum peaks inside the measured
// range. prepared: a state a run has prepared (its densities of states give
// the factor). Nothing when no reference energy gives a peak inside the range.
std::optional<PeakEstimate> EstimateFromPeakSpectrum(const engine::CalcState& prepared,
                                                     std::span<const Measurement> data,
                                                     Carrier carrier);

// A fit's start from the peak: the first donor's values (for hole densities the first
// acceptor's), in the fields' units.
struct PeakStart {
  FitValue energy;
  FitValue concentration;
  PeakEstimate estimate;
};

// Throws FitError: NotUsed when the condition type leaves that species out, NoPeak when no
// reference energy gives a peak inside the measured range.
PeakStart PeakSpectrumStart(const engine::CalcState& prepared, std::span<const Measurement> data,
                            Carrier carrier);

}  // namespace analysis
