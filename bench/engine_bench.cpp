// Speed of the carrier engine: the default sweep and the exponential.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "analysis/model_solver.h"
#include "bench/yardstick.h"
#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/float_environment.h"
#include "engine/number_text.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "engine/sweep.h"

namespace {

class CountingSink : public engine::ISweepSink {
 public:
  void AppendResultRow(std::string_view row) override { bytes += row.size(); }
  void PlotPoint(double, double, double, double) override { ++points; }
  void ShowJudgement(bool) override {}
  void NotifyCompletion() override {}
  std::size_t bytes = 0;
  std::size_t points = 0;
};

engine::RunTexts DefaultTexts() {
  return {std::string(engine::kStartTemperatureText), std::string(engine::kEndTemperatureText),
          engine::StartupTexts()};
}

// The run right after start: condition type 1, "39" meV, "1e16" cm^-3, 10 K to 700 K; the
// whole sweep with its rows and points into a sink.
template <class Sweep>
void TimeDefaultSweep(benchmark::State& st, Sweep sweep) {
  const engine::RunTexts texts = DefaultTexts();
  for (auto _ : st) {
    engine::CalcState state;
    engine::NoWindowSteps steps;
    CountingSink sink;
    if (engine::PrepareRun(state, texts, steps)) {
      st.SkipWithError("run rejected");
      return;
    }
    sweep(state, sink);
    benchmark::DoNotOptimize(sink.bytes);
  }
}

// As the window runs it, on the machine's cores; with how the passes were decided.
void BM_DefaultSweep(benchmark::State& st) {
  TimeDefaultSweep(st, [](engine::CalcState& s, CountingSink& k) { engine::RunSweep(s, k); });
  engine::CalcState state;
  engine::NoWindowSteps steps;
  CountingSink sink;
  engine::PrepareRun(state, DefaultTexts(), steps);
  engine::PassCounts counts;
  engine::RunSweep(state, sink, {.counts = &counts});
  const auto passes = static_cast<double>(counts.certified + counts.exact + counts.repeated);
  st.counters["passes"] = passes;
  st.counters["exact_share"] = static_cast<double>(counts.exact) / passes;
  st.counters["repeated_share"] = static_cast<double>(counts.repeated) / passes;
}
BENCHMARK(BM_DefaultSweep)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// The same after a pause long enough for the kept helper threads to be parked: a sweep on
// its own, as a click of the window starts it, pays for waking them.
void BM_DefaultSweepAfterAPause(benchmark::State& st) {
  const engine::RunTexts texts = DefaultTexts();
  for (auto _ : st) {
    st.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    engine::CalcState state;
    engine::NoWindowSteps steps;
    CountingSink sink;
    engine::PrepareRun(state, texts, steps);
    st.ResumeTiming();
    engine::RunSweep(state, sink);
    benchmark::DoNotOptimize(sink.bytes);
  }
}
BENCHMARK(BM_DefaultSweepAfterAPause)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->Iterations(20)
    ->ReportAggregatesOnly(true);

void BM_DefaultSweepSingleThread(benchmark::State& st) {
  TimeDefaultSweep(
      st, [](engine::CalcState& s, CountingSink& k) { engine::RunSweep(s, k, {.threads = 1}); });
}
BENCHMARK(BM_DefaultSweepSingleThread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// The same run with Fermi-Dirac statistics: GSL's F1/2 and Brent's method in double
// precision at each temperature, on the same threads. Budget: 3x BM_DefaultSweep.
void BM_FermiDiracSweep(benchmark::State& st) {
  TimeDefaultSweep(st, [](engine::CalcState& s, CountingSink& k) {
    s.Model.statistics = engine::Statistics::FermiDirac;
    engine::RunSweep(s, k, analysis::SweepOptionsFor(s));
  });
}
BENCHMARK(BM_FermiDiracSweep)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// The plain exact solver, every pass in extended precision, on one thread.
void BM_DefaultSweepExactReference(benchmark::State& st) {
  TimeDefaultSweep(st, [](engine::CalcState& s, CountingSink& k) {
    engine::RunSweepLoopExact(s, k);
    engine::ShowSweepJudgement(s, k);
  });
}
BENCHMARK(BM_DefaultSweepExactReference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The row texts of the default sweep alone, from its own temperatures, levels and densities:
// one iteration writes all 6901 rows into the buffer the sweep writes them into.
void BM_ResultRows(benchmark::State& st) {
  const engine::CalcState prepared = yardstick::DefaultRunState();
  std::vector<yardstick::Point> points;
  yardstick::Sweep(yardstick::ModelOf(prepared), points);
  std::vector<engine::CalcState> states(points.size(), prepared);
  for (std::size_t i = 0; i < points.size(); ++i) {
    states[i].Temp = points[i].temp;
    states[i].Ef = points[i].ef;
    states[i].Nt = points[i].n;
    states[i].Pt = points[i].p;
  }
  const engine::FloatEnvironment environment;
  char row[engine::kResultRowRoom];
  std::size_t bytes = 0;
  for (auto _ : st) {
    for (const engine::CalcState& s : states) {
      bytes += engine::WriteResultRow(s, row);
      benchmark::DoNotOptimize(row);
    }
  }
  benchmark::DoNotOptimize(bytes);
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * states.size()));
}
BENCHMARK(BM_ResultRows)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// One temperature through the public entry point, as a caller solving point by point does;
// it sets the engine's floating-point environment and gives the caller's back each time.
void BM_SolveAtTemperature(benchmark::State& st) {
  engine::CalcState prepared;
  engine::NoWindowSteps steps;
  engine::PrepareRun(prepared, DefaultTexts(), steps);
  prepared.Temp = 300;
  for (auto _ : st) {
    engine::CalcState state = prepared;
    engine::SolveAtTemperature(state);
    benchmark::DoNotOptimize(state.Ef);
  }
}
BENCHMARK(BM_SolveAtTemperature)->Repetitions(9)->ReportAggregatesOnly(true);

// That environment alone, set and given back on a thread that already holds it.
void BM_FloatEnvironment(benchmark::State& st) {
  for (auto _ : st) {
    const engine::FloatEnvironment environment;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloatEnvironment)->Repetitions(9)->ReportAggregatesOnly(true);

std::vector<long double> SolverRangeArguments() {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> u(-1400.0, 1400.0);
  std::vector<long double> xs(4096);
  for (auto& x : xs) {
    x = static_cast<long double>(u(rng)) * (1.0L + 0x1p-40L);
  }
  return xs;
}

void BM_ExpExtended(benchmark::State& st) {
  const auto xs = SolverRangeArguments();
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(engine::ExpExtended(xs[i++ & 4095]));
  }
}
BENCHMARK(BM_ExpExtended);

// Each argument waits for the previous result (through y - y, which is 0 for a finite y), as
// in a chain of dependent formulas: the latency rather than the throughput.
void BM_ExpExtendedChained(benchmark::State& st) {
  const auto xs = SolverRangeArguments();
  std::size_t i = 0;
  long double y = 0;
  for (auto _ : st) {
    y = engine::ExpExtended(xs[i++ & 4095] + (y - y));
  }
  benchmark::DoNotOptimize(y);
}
BENCHMARK(BM_ExpExtendedChained);

void BM_Expl(benchmark::State& st) {
  const auto xs = SolverRangeArguments();
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(expl(xs[i++ & 4095]));
  }
}
BENCHMARK(BM_Expl);

void BM_ExpExtendedReference(benchmark::State& st) {
  const auto xs = SolverRangeArguments();
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(engine::ExpExtendedReference(xs[i++ & 4095]));
  }
}
BENCHMARK(BM_ExpExtendedReference);

}  // namespace
