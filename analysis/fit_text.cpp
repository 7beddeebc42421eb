#include "analysis/fit_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace analysis {
namespace {

std::string General(double value, int digits) {
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits).ptr;
  return {buffer, end};
}

// Enough significant digits of the value to reach the second of its error.
int DigitsFor(double value, double error) {
  if (!(error > 0) || !std::isfinite(error) || value == 0) return 6;
  const int digits =
      static_cast<int>(std::floor(std::log10(std::fabs(value))) - std::floor(std::log10(error))) +
      2;
  return std::clamp(digits, 2, 17);
}

}  // namespace

std::string FittedValueText(double value, double error) {
  return General(value, DigitsFor(value, error));
}

std::string ErrorText(double error) { return General(error, 2); }

std::string Chi2Text(double chi2PerDof) { return General(chi2PerDof, 4); }

std::string PercentText(double share) { return General(100 * share, 2) + " %"; }

std::string ErrorScalingText(const FitResult& fit) {
  return fit.errorsScaled
             ? "標準誤差は散らばりから: √(χ²/自由度) = " + Chi2Text(std::sqrt(fit.chi2PerDof)) +
                   " 倍（重みなし）"
             : "標準誤差は測定の不確かさから（換算なし）";
}

}  // namespace analysis
