// Speed of the carrier engine: the default sweep and the exponential.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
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

class NoSteps : public engine::IRunSteps {
 public:
  void HideNotices() override {}
  void ShowRichPane() override {}
};

// The run right after start: condition type 1, "39" meV, "1e16" cm^-3, 10 K to 700 K.
void BM_DefaultSweep(benchmark::State& st) {
  const engine::RunTexts texts{std::string(engine::kStartTemperatureText),
                               std::string(engine::kEndTemperatureText), engine::StartupTexts()};
  for (auto _ : st) {
    engine::CalcState state;
    NoSteps steps;
    CountingSink sink;
    if (engine::PrepareRun(state, texts, steps)) {
      st.SkipWithError("run rejected");
      return;
    }
    engine::RunSweep(state, sink);
    benchmark::DoNotOptimize(sink.bytes);
  }
}
BENCHMARK(BM_DefaultSweep)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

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
