// Speed of the fit: three values of compensated silicon fitted to 30 measured electron
// densities, from starting values well off the truth.
#include <benchmark/benchmark.h>

#include <random>
#include <span>
#include <vector>

#include "analysis/fit.h"
#include "engine/calc_state.h"
#include "engine/model_densities.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"

namespace {

engine::CalcState Prepared(const char* ed1, const char* nd1, const char* na1) {
  engine::CalcState state;
  state.ConditionType = engine::ConditionTypeValue::OneDonorOneAcceptor;
  state.ConditionChosen = true;
  engine::RunTexts texts{"10", "700",
                         engine::PresetTexts(engine::ConditionTypeValue::OneDonorOneAcceptor)};
  texts.impurities.ed1 = ed1;
  texts.impurities.nd1 = nd1;
  texts.impurities.na1 = na1;
  engine::NoWindowSteps steps;
  engine::PrepareRun(state, texts, steps);
  return state;
}

void BM_FitThreeValuesToThirtyPoints(benchmark::State& st) {
  std::vector<double> temperatures;
  for (int i = 0; i < 30; ++i) temperatures.push_back(30 + 170.0 * i / 29);
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 0.02);
  std::vector<analysis::Measurement> data;
  for (const engine::ModelPoint& m :
       engine::SolveAtTemperatures(Prepared("45", "1e16", "2e15"), temperatures)) {
    data.push_back({temperatures[data.size()], m.nt * 1e-6 * (1 + noise(random)), 0});
  }
  const engine::CalcState start = Prepared("30", "3e16", "5e14");
  const std::vector<analysis::FitValue> varied{
      {engine::Donor1, false}, {engine::Donor1, true}, {engine::Acceptor1, true}};
  std::size_t iterations = 0;
  for (auto _ : st) {
    const analysis::FitResult fit = analysis::FitImpurities(
        start, data, analysis::Carrier::Electrons, varied, analysis::Weighting::Equal);
    iterations = fit.iterations;
    benchmark::DoNotOptimize(fit.values.data());
  }
  st.counters["iterations"] = static_cast<double>(iterations);
}
BENCHMARK(BM_FitThreeValuesToThirtyPoints)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
