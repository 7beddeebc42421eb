#include "engine/sweep.h"

#include <charconv>
#include <cmath>

#include "engine/arithmetic.h"
#include "engine/band_lines.h"
#include "engine/number_text.h"

namespace engine {
namespace {

using Ext = long double;

constexpr double kTemperatureStep = 0.1;
constexpr double kStopImbalance = 1e8;  // m^-3
constexpr double kMaxPasses = 100;

// Fast: the fault flags are looked at once per temperature, and the effective densities of
// states, which do not depend on the Fermi level, are evaluated in the first pass only (the
// same values every pass). Careful: the flags after every formula, so that a fault is
// reported where it arises.
struct FastCheck {
  static constexpr bool kReuseDensitiesOfStates = true;
  static void After() {}
};
struct CarefulCheck {
  static constexpr bool kReuseDensitiesOfStates = false;
  static void After() { ThrowIfFaultRaised(); }
};

template <class Check>
void SolveImpl(CalcState& s) {
  s.Eg = BandGapAt(s);
  Check::After();
  s.Ef = static_cast<double>(static_cast<Ext>(s.Eg) * 0.5);
  SetBandLevels(s);
  s.Step = static_cast<double>(static_cast<Ext>(s.Eg) * 0.5);
  s.Iteration = 1;
  Check::After();

  while (!(s.Iteration > kMaxPasses)) {
    const Ext kT = static_cast<Ext>(s.BoltzmannK) * s.Temp;
    const auto reduced = [&](double level) {
      return ((static_cast<Ext>(level) - s.Ef) * s.ElemCharge) / kT;
    };
    const auto donor = [&](double level, double n) {
      return static_cast<double>((1 - 1 / ((ExpExtended(reduced(level)) * 0.5L) + 1)) * n);
    };
    const auto acceptor = [&](double level, double n) {
      return static_cast<double>((1 / ((ExpExtended(reduced(level)) * 4) + 1)) * n);
    };

    s.ND1Ionized = s.ND1 == 0 ? 0 : donor(s.ED1, s.ND1);
    Check::After();
    s.NA1Ionized = s.NA1 == 0 ? 0 : acceptor(s.EA1, s.NA1);
    Check::After();
    s.ND2Ionized = s.ND2 == 0 ? 0 : donor(s.ED2, s.ND2);
    Check::After();
    s.NA2Ionized = s.NA2 == 0 ? 0 : acceptor(s.EA2, s.NA2);
    Check::After();

    if (!Check::kReuseDensitiesOfStates || s.Iteration == 1) {
      s.Nv = ValenceDensityOfStates(s);
      Check::After();
    }
    s.Pt = static_cast<double>(
        ExpExtended(-(((static_cast<Ext>(s.Ef) - s.Ev) * s.ElemCharge) / kT)) * s.Nv);
    Check::After();
    if (!Check::kReuseDensitiesOfStates || s.Iteration == 1) {
      s.Nc = ConductionDensityOfStates(s);
      Check::After();
    }
    s.Nt = static_cast<double>(
        ExpExtended((-((static_cast<Ext>(s.Ec) - s.Ef) * s.ElemCharge)) / kT) * s.Nc);
    Check::After();

    s.Imbalance = static_cast<double>(((static_cast<Ext>(s.ND1Ionized) + s.ND2Ionized) + s.Pt) -
                                      ((static_cast<Ext>(s.Nt) + s.NA1Ionized) + s.NA2Ionized));
    s.PositiveCharge = static_cast<double>((static_cast<Ext>(s.ND1Ionized) + s.ND2Ionized) + s.Pt);
    s.NegativeCharge = static_cast<double>((static_cast<Ext>(s.Nt) + s.NA1Ionized) + s.NA2Ionized);
    Check::After();
    if (!(s.Imbalance > 0)) {
      s.Imbalance = static_cast<double>(-1 * static_cast<Ext>(s.Imbalance));
    }
    if (!(s.Imbalance > kStopImbalance)) {
      return;
    }
    s.Step = static_cast<double>(static_cast<Ext>(s.Step) * 0.5);
    if (s.NegativeCharge >= s.PositiveCharge) {
      s.Ef = static_cast<double>(static_cast<Ext>(s.Ef) - s.Step);
    } else {
      s.Ef = static_cast<double>(static_cast<Ext>(s.Ef) + s.Step);
    }
    s.Iteration = static_cast<double>(static_cast<Ext>(s.Iteration) + 1);
    Check::After();
  }
}

void AppendFixed(std::string& out, double value, int decimals) {
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  out.append(buffer, result.ptr);
}

}  // namespace

void SolveAtTemperature(CalcState& state) {
  const CalcState before = state;
  const FaultWatch watch;
  SolveImpl<FastCheck>(state);
  if (watch.Raised()) {
    // Replay from the same start, stopping at the formula where the fault arises.
    state = before;
    const FaultWatch replay;
    SolveImpl<CarefulCheck>(state);
  }
}

std::string FormatResultRow(const CalcState& state) {
  std::string row;
  row.reserve(80);
  AppendFixed(row, state.Temp, 1);
  row += ' ';
  AppendFixed(row, state.Ef, 10);
  row += ' ';
  row += FormatGeneral(state.Nt);
  row += ' ';
  row += FormatGeneral(state.Pt);
  return row;
}

void RunSweepLoop(CalcState& state, ISweepSink& sink) {
  state.Temp = state.TStart;
  // The bound keeps its 64-bit significand: rounded to a double, a 300-to-300 run would
  // give a second row.
  while (static_cast<Ext>(state.TEnd) + kTemperatureStep >= state.Temp) {
    SolveAtTemperature(state);
    sink.AppendResultRow(FormatResultRow(state));
    {
      const FaultWatch watch;
      state.InvTemp = static_cast<double>(1000.0L / state.Temp);
      watch.ThrowIfRaised();
    }
    sink.PlotPoint(state.InvTemp, state.Nt, state.Pt, state.Ef);
    state.Temp = StoreDouble(static_cast<Ext>(state.Temp) + kTemperatureStep);
  }
}

void ShowSweepJudgement(const CalcState& state, ISweepSink& sink) {
  sink.ShowJudgement(state.Nt > state.Pt);
}

void RunSweep(CalcState& state, ISweepSink& sink) {
  RunSweepLoop(state, sink);
  ShowSweepJudgement(state, sink);
  sink.NotifyCompletion();
  state.RunCount += 1;
}

}  // namespace engine
