// The texts of a fitted value, as the command line prints them and the window shows them.
#pragma once

#include <string>

#include "analysis/fit.h"

namespace analysis {

// The value with enough significant digits to reach the second of its error, "45.03".
std::string FittedValueText(double value, double error);
// The standard error to two significant digits, "0.41", "2.1e+13".
std::string ErrorText(double error);
// Chi^2 per degree of freedom to four significant digits.
std::string Chi2Text(double chi2PerDof);
// A share as a percentage to two significant digits, "2.1 %".
std::string PercentText(double share);
// How the standard errors were made, as the window says it.
std::string ErrorScalingText(const FitResult& fit);

}  // namespace analysis
