// Whether an honest fit is a good one: the figures that tell a model that misses its data
// from one that explains it, and the warnings they call for.
#pragma once

#include <span>

#include "analysis/fit.h"

namespace analysis {

// A weighted fit whose chi^2 per degree of freedom exceeds this misses the data by far more
// than their uncertainties allow.
inline constexpr double kLargeChi2PerDof = 10;
// Fewer sign runs than expected by this many standard deviations: the residuals follow a
// trend the model does not have, not noise (the Wald-Wolfowitz runs test).
inline constexpr double kRunsDeviations = 3;
// A root-mean-square ln(model/measured) above this: model and data lie apart by more than
// about 65 % on average, far beyond the scatter of any Hall measurement worth fitting.
inline constexpr double kLargeRmsResidual = 0.5;
// The runs test needs this many points to say anything.
inline constexpr std::size_t kLeastPointsForRuns = 10;

// The figures and warnings of a fit's end. logResiduals: ln(model/measured) of each point,
// in the order of data.
// values and errors: the varied values and their standard errors, in the order of varied.
FitQuality AssessFit(std::span<const Measurement> data, std::span<const double> logResiduals,
                     Weighting weighting, double chi2PerDof, std::span<const FitValue> varied,
                     std::span<const double> values, std::span<const double> errors);

}  // namespace analysis
