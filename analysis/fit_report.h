// The fit's result as a CSV report to keep beside a measurement: what was fitted and how, the
// values with every digit, their errors and correlations, the figures of merit and the
// warnings, then each point with the model's density and the residual. UTF-8 with a
// byte-order mark, so that spreadsheet programs read the Japanese warnings as written.
#pragma once

#include <span>
#include <string>

#include "analysis/fit.h"

namespace analysis {

struct FitReport {
  std::string dataName;  // the data file's name, as the window shows it
  Carrier carrier;
  Weighting weighting;
  std::span<const Measurement> data;
  std::span<const FitValue> varied;
  const FitResult& fit;  // fit.fitted: the material and the carrier model
};

// The whole text; every line ends with "\n".
std::string FitReportCsv(const FitReport& report);

}  // namespace analysis
