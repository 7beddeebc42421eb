// The charge-neutrality solver, the temperature sweep and the result row text.
#pragma once

#include <string>
#include <string_view>

#include "engine/calc_state.h"

namespace engine {

// The first line of a result pane and of a result file, above the rows.
inline constexpr const char* kResultHeaderLine =
    "%温度（K)　フェルミ準位（eV）　電子密度（ｍ-3）　正孔密度（ｍ-3）";

// Receives what a sweep produces; the window, the parameter-file loader and the
// command-line tool are sinks.
class ISweepSink {
 public:
  virtual ~ISweepSink() = default;
  virtual void AppendResultRow(std::string_view row) = 0;
  virtual void PlotPoint(double invTemp, double nt, double pt, double ef) = 0;
  virtual void ShowJudgement(bool electronsAreMajority) = 0;
  // The completion message; returns once the user has dismissed it.
  virtual void NotifyCompletion() = 0;
};

// Bisection for the Fermi level at state.Temp; leaves every result in the state.
void SolveAtTemperature(CalcState& state);

// "%.1f %.10f N P" of the current temperature, Fermi level and densities.
std::string FormatResultRow(const CalcState& state);

// From TStart while Temp <= TEnd + 0.1 (extended bound): solve, row, point, next temperature.
void RunSweepLoop(CalcState& state, ISweepSink& sink);

// The majority-carrier judgement from the last temperature solved.
void ShowSweepJudgement(const CalcState& state, ISweepSink& sink);

// A whole run: loop, judgement, completion notice, RunCount + 1.
void RunSweep(CalcState& state, ISweepSink& sink);

}  // namespace engine
