// The yardstick BM_DefaultSweep is held to: the default run's model, inputs and bisection in
// plain double precision with std::exp, on one thread, keeping the points and writing no rows.
// It lives in the same program so that one run measures both, alternately.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "engine/sweep.h"

namespace {

constexpr double kTemperatureStep = 0.1;  // K
constexpr double kStopImbalance = 1e8;    // m^-3
constexpr int kMaxPasses = 100;

struct Impurity {
  double energy;         // eV: a donor's depth below Ec, an acceptor's height above Ev
  double concentration;  // m^-3
};

// Everything a sweep reads, taken from the state the Run command prepares, so that the
// yardstick solves the same problem as the engine.
struct Model {
  double eg0, alpha, beta;    // Varshni law
  double ncFactor, nvFactor;  // Nc / T^(3/2), Nv / T^(3/2)
  double boltzmann, charge;   // k, q
  std::array<Impurity, 2> donors, acceptors;
  double tStart, tEnd;
};

// 2 (2 pi m k / h^2)^(3/2): an effective density of states over T^(3/2).
double DensityFactor(const engine::CalcState& s, double mass) {
  const double x = 2 * s.PiValue * mass * s.BoltzmannK / (s.PlanckH * s.PlanckH);
  return 2 * x * std::sqrt(x);
}

// The state the Run command prepares for the start-up inputs: silicon, donor 1 at 39 meV and
// 1e16 cm^-3, 10 K to 700 K.
engine::CalcState DefaultRunState() {
  engine::CalcState s;
  engine::NoWindowSteps steps;
  const engine::RunTexts texts{std::string(engine::kStartTemperatureText),
                               std::string(engine::kEndTemperatureText), engine::StartupTexts()};
  if (engine::PrepareRun(s, texts, steps)) throw std::runtime_error("default run rejected");
  return s;
}

Model ModelOf(const engine::CalcState& s) {
  return {s.Eg0,
          s.VarshniAlpha,
          s.VarshniBeta,
          s.ValleyCount * DensityFactor(s, s.EffMassE),
          DensityFactor(s, s.EffMassH),
          s.BoltzmannK,
          s.ElemCharge,
          {{{s.DeltaED1 * 1e-3, s.ND1}, {s.DeltaED2 * 1e-3, s.ND2}}},
          {{{s.DeltaEA1 * 1e-3, s.NA1}, {s.DeltaEA2 * 1e-3, s.NA2}}},
          s.TStart,
          s.TEnd};
}

struct Point {
  double temp, ef, n, p;
};

// Charge neutrality at one temperature by bisection over the gap: start at Eg/2 with step
// Eg/2; while the imbalance exceeds 1e8 m^-3, halve the step and move down when the negative
// charge is at least the positive one, up otherwise; at most 100 passes.
Point Solve(const Model& m, double temp, std::size_t& passes) {
  const double qOverKT = m.charge / (m.boltzmann * temp);
  const double eg = m.eg0 - m.alpha * temp * temp / (temp + m.beta);
  const double t32 = temp * std::sqrt(temp);
  const double nc = m.ncFactor * t32;
  const double nv = m.nvFactor * t32;
  double ef = eg * 0.5;
  double step = eg * 0.5;
  double n = 0;
  double p = 0;
  for (int pass = 1; pass <= kMaxPasses; ++pass) {
    ++passes;
    double positive = 0;
    double negative = 0;
    for (const Impurity& d : m.donors) {
      if (d.concentration != 0) {
        positive += d.concentration / (1 + 2 * std::exp((ef - (eg - d.energy)) * qOverKT));
      }
    }
    for (const Impurity& a : m.acceptors) {
      if (a.concentration != 0) {
        negative += a.concentration / (1 + 4 * std::exp((a.energy - ef) * qOverKT));
      }
    }
    p = nv * std::exp(-ef * qOverKT);
    n = nc * std::exp(-(eg - ef) * qOverKT);
    positive += p;
    negative += n;
    if (std::fabs(positive - negative) <= kStopImbalance) break;
    step *= 0.5;
    ef += negative >= positive ? -step : step;
  }
  return {temp, ef, n, p};
}

// The temperatures from TStart in steps of 0.1 K up to TEnd, each point kept.
std::size_t Sweep(const Model& m, std::vector<Point>& points) {
  points.clear();
  std::size_t passes = 0;
  for (double temp = m.tStart; temp <= m.tEnd + kTemperatureStep / 2; temp += kTemperatureStep) {
    points.push_back(Solve(m, temp, passes));
  }
  return passes;
}

void BM_Yardstick(benchmark::State& st) {
  const engine::CalcState prepared = DefaultRunState();
  const Model model = ModelOf(prepared);
  std::vector<Point> points;
  points.reserve(8192);
  std::size_t passes = Sweep(model, points);
  // The same problem, or the comparison means nothing: 6901 temperatures, and the Fermi level
  // at 300 K as the engine solves it.
  engine::CalcState at300 = prepared;
  at300.Temp = 300;
  engine::SolveAtTemperature(at300);
  if (points.size() != 6901 || std::fabs(points[2900].temp - 300) > 1e-6 ||
      std::fabs(points[2900].ef - at300.Ef) > 1e-6) {
    st.SkipWithError("the yardstick does not solve the default run");
    return;
  }
  for (auto _ : st) {
    passes = Sweep(model, points);
    benchmark::DoNotOptimize(points.data());
    benchmark::ClobberMemory();
  }
  st.counters["passes"] = static_cast<double>(passes);  // bisection passes of one sweep
}
BENCHMARK(BM_Yardstick)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace
