#include "analysis/fit_quality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace analysis {
namespace {

std::string Formatted(const char* format, double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

FitQuality AssessFit(std::span<const Measurement> data, std::span<const double> logResiduals,
                     Weighting weighting, double chi2PerDof, std::span<const FitValue> varied,
                     std::span<const double> values, std::span<const double> errors) {
  FitQuality quality;
  const std::size_t n = logResiduals.size();
  double squares = 0;
  for (const double r : logResiduals) squares += r * r;
  quality.rmsRelativeResidual = n > 0 ? std::sqrt(squares / static_cast<double>(n)) : 0;

  // Signs in order of temperature; a residual of exactly 0 takes no side and is left out.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return data[a].temperature < data[b].temperature;
  });
  std::size_t above = 0;
  std::size_t below = 0;
  int last = 0;
  for (const std::size_t i : order) {
    const int sign = logResiduals[i] > 0 ? 1 : logResiduals[i] < 0 ? -1 : 0;
    if (sign == 0) continue;
    (sign > 0 ? above : below) += 1;
    if (sign != last) ++quality.signRuns;
    last = sign;
  }
  const double a = static_cast<double>(above);
  const double b = static_cast<double>(below);
  const double total = a + b;
  if (above > 0 && below > 0) {
    quality.expectedSignRuns = 2 * a * b / total + 1;
  } else {
    quality.expectedSignRuns = total > 0 ? 1 : 0;
  }

  if (weighting == Weighting::Uncertainties && chi2PerDof > kLargeChi2PerDof) {
    quality.warnings.push_back(
        "χ²/自由度が " + Formatted("%.3g", chi2PerDof) +
        " で 1 を大きく超えています。モデルが測定を不確かさの範囲で説明していないか、不確かさが"
        "小さすぎます");
  }
  if (quality.rmsRelativeResidual > kLargeRmsResidual) {
    quality.warnings.push_back("モデルと測定が平均で " +
                               Formatted("%.2g", 100 * quality.rmsRelativeResidual) +
                               " % 離れています（残差 ln(計算/測定) の二乗平均）。モデルが測定を"
                               "説明していません");
  }
  for (std::size_t j = 0; j < varied.size(); ++j) {
    if (errors[j] > std::fabs(values[j])) {
      quality.warnings.push_back(std::string(LabelOf(varied[j])) + " の標準誤差 " +
                                 Formatted("%.2g", errors[j]) + " " + UnitOf(varied[j]) +
                                 " は値より大きく、測定データからほとんど決まっていません");
    }
  }
  if (above + below >= kLeastPointsForRuns) {
    // Too few runs: the signs hold on over whole stretches of temperature.
    const double variance = 2 * a * b * (2 * a * b - total) / (total * total * (total - 1));
    const bool allOneSide = above == 0 || below == 0;
    const bool fewRuns =
        variance > 0 && (quality.expectedSignRuns - static_cast<double>(quality.signRuns)) >
                            kRunsDeviations * std::sqrt(variance);
    if (allOneSide || fewRuns) {
      quality.warnings.push_back("残差の符号が温度とともに長く続きます（" +
                                 std::to_string(quality.signRuns) + " 連、偶然なら約 " +
                                 Formatted("%.0f", quality.expectedSignRuns) +
                                 " 連）。モデルが測定の傾向を外しています（残差の二乗平均 " +
                                 Formatted("%.2g", 100 * quality.rmsRelativeResidual) + " %）");
    }
  }
  return quality;
}

}  // namespace analysis
