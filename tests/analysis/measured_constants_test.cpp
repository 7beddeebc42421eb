// The measured constant set: intrinsic densities against the measurements the set is built
// on, silicon's densities of states, and a fit that takes the set of its run.
#include "engine/measured_constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/fit.h"
#include "analysis/model_solver.h"
#include "engine/band_lines.h"
#include "engine/materials.h"
#include "engine/model_densities.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "engine/sweep.h"
#include "support/recording_sink.h"

namespace {

using engine::ConstantSet;
using engine::MaterialValue;

constexpr engine::CarrierModel kMeasured{engine::Statistics::Boltzmann, false,
                                         ConstantSet::Measured};

// A run of the material prepared as the window prepares it: donor 1 (meV, cm^-3) or, with
// acceptor texts, acceptor 1 alone.
engine::CalcState Prepared(MaterialValue material, engine::CarrierModel model, std::string from,
                           std::string to, const char* ed1, const char* nd1,
                           engine::ConditionTypeValue type = engine::ConditionTypeValue::DonorOnly,
                           const char* ea1 = "", const char* na1 = "") {
  engine::CalcState state;
  engine::SelectMaterial(state, material);
  state.Model = model;
  state.ConditionType = type;
  state.ConditionChosen = true;
  engine::RunTexts texts{std::move(from), std::move(to), engine::PresetTexts(type)};
  if (type == engine::ConditionTypeValue::DonorOnly) {
    texts.impurities.ed1 = ed1;
    texts.impurities.nd1 = nd1;
  } else {
    texts.impurities.ea1 = ea1;
    texts.impurities.na1 = na1;
  }
  engine::NoWindowSteps steps;
  EXPECT_FALSE(engine::PrepareRun(state, texts, steps).has_value());
  return state;
}

// n and p of an undoped sample at the temperatures, as the sweep of the model solves them.
std::vector<engine::ModelPoint> Intrinsic(MaterialValue material, engine::CarrierModel model,
                                          const std::vector<double>& temperatures) {
  const engine::CalcState state = Prepared(material, model, "10", "700", "0", "0");
  return engine::SolveAtTemperatures(state, temperatures, analysis::SolverFor(model));
}

TEST(MeasuredConstants, IntrinsicDensitiesMatchTheMeasurements) {
  const struct {
    MaterialValue material;
    double low, high;  // cm^-3 at 300 K
  } at300[] = {
      {MaterialValue::Silicon, 9.65e9 * 0.97, 9.65e9 * 1.03},  // Misiakos & Tsamakis 1993
      {MaterialValue::Germanium, 2.0e13, 2.4e13},
      {MaterialValue::GalliumArsenide, 2.1e6 * 0.9, 2.1e6 * 1.1},
  };
  for (const auto& c : at300) {
    const engine::ModelPoint point = Intrinsic(c.material, kMeasured, {300}).at(0);
    const double ni = point.nt * 1e-6;
    EXPECT_GT(ni, c.low) << static_cast<int>(c.material);
    EXPECT_LT(ni, c.high) << static_cast<int>(c.material);
    EXPECT_NEAR(point.pt / point.nt, 1, 1e-12);
  }
  // Silicon within 10 % of the measured law from 200 K to 500 K, where the classic constants
  // are 30 % to 38 % low.
  std::vector<double> temperatures;
  for (double t = 200; t <= 500; t += 5) temperatures.push_back(t);
  const auto points = Intrinsic(MaterialValue::Silicon, kMeasured, temperatures);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double law = std::exp(engine::LogMisiakosTsamakisDensity(temperatures[i]));
    ASSERT_NEAR(points[i].nt * 1e-6 / law, 1, 0.10) << temperatures[i];
  }
  EXPECT_LT(Intrinsic(MaterialValue::Silicon, {}, {300}).at(0).nt * 1e-6, 0.7 * 9.65e9);
}

// Green (1990): Nc = 2.86e19 and Nv = 3.10e19 cm^-3 at 300 K; the hole mass falls towards
// the light holes' as the crystal cools.
TEST(MeasuredConstants, SiliconHasGreensDensitiesOfStates) {
  engine::CalcState s = Prepared(MaterialValue::Silicon, kMeasured, "300", "300", "45", "1e15");
  s.Temp = 300;
  engine::SetBandGap(s);
  EXPECT_NEAR(engine::ConductionDensityOfStates(s) * 1e-6 / 2.86e19, 1, 0.01);
  EXPECT_NEAR(engine::ValenceDensityOfStates(s) * 1e-6 / 3.10e19, 1, 0.01);
  EXPECT_NEAR(s.Eg, 1.124, 0.01);  // an effective gap close to the optical one
  const double hot = s.EffMassH / s.ElectronMass;
  s.Temp = 10;
  engine::SetBandGap(s);
  EXPECT_LT(s.EffMassH / s.ElectronMass, 0.65);
  EXPECT_GT(hot, 1.1);
}

// p-type samples made with a constant set and fitted with the same set give their values
// back, in every material; silicon made with the measured masses and fitted with the classic
// ones has its EA1 pulled off by many standard errors.
TEST(MeasuredConstants, TheFitTakesTheConstantsOfItsRun) {
  using engine::ConditionTypeValue;
  const engine::CarrierModel classic{};
  const struct {
    MaterialValue material;
    engine::CarrierModel model;
    const char *ea, *na, *startEa, *startNa;
    double from, step;  // K
  } cases[] = {
      {MaterialValue::Silicon, kMeasured, "45", "1e16", "60", "4e15", 60, 10},
      {MaterialValue::SiliconCarbide, kMeasured, "200", "1e17", "260", "4e16", 200, 15},
      {MaterialValue::GalliumNitride, classic, "200", "1e17", "260", "4e16", 200, 15},
      {MaterialValue::Germanium, kMeasured, "10.4", "1e15", "14", "4e14", 10, 3},
  };
  const analysis::FitValue varied[] = {{engine::Acceptor1, false}, {engine::Acceptor1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(engine::MaterialRowOf(c.material).name);
    const engine::CalcState truth = Prepared(c.material, c.model, "10", "700", "", "",
                                             ConditionTypeValue::AcceptorOnly, c.ea, c.na);
    std::vector<double> temperatures;
    for (int i = 0; i < 30; ++i) temperatures.push_back(c.from + c.step * i);
    std::mt19937 random(20261218);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<engine::Measurement> data;
    const auto model =
        engine::SolveAtTemperatures(truth, temperatures, analysis::SolverFor(c.model));
    for (std::size_t i = 0; i < model.size(); ++i) {
      data.push_back({temperatures[i], model[i].pt * 1e-6 * (1 + noise(random)), 0});
    }
    const auto fitWith = [&](engine::CarrierModel constants) {
      return analysis::FitImpurities(
          Prepared(c.material, constants, "10", "700", "", "", ConditionTypeValue::AcceptorOnly,
                   c.startEa, c.startNa),
          data, analysis::Carrier::Holes, varied, analysis::Weighting::Equal);
    };
    const analysis::FitResult fit = fitWith(c.model);
    EXPECT_NEAR(fit.values[0], std::stod(c.ea), 3 * fit.errors[0]);
    EXPECT_NEAR(fit.values[1], std::stod(c.na), 3 * fit.errors[1]);
    if (c.material == MaterialValue::Silicon) {
      const analysis::FitResult other = fitWith(classic);
      EXPECT_GT(std::fabs(other.values[0] - 45), 10 * other.errors[0]);
    }
  }
}

}  // namespace

namespace {

std::vector<std::string> RunRows(engine::CalcState& state, engine::CarrierModel model) {
  state.Model = model;
  engine::RunTexts texts{"10", "700", engine::StartupTexts()};
  engine::NoWindowSteps steps;
  EXPECT_FALSE(engine::PrepareRun(state, texts, steps).has_value());
  test_support::RecordingSink sink;
  engine::RunSweep(state, sink, analysis::SweepOptionsFor(state));
  return sink.rows;
}

// The window's record goes from one run to the next: a run with the measured constants leaves
// nothing behind that a later classic run would compute with.
TEST(MeasuredConstants, LeaveNothingBehindForTheClassicRunAfterThem) {
  for (const MaterialValue material : {MaterialValue::Silicon, MaterialValue::Germanium}) {
    engine::CalcState fresh;
    engine::SelectMaterial(fresh, material);
    const std::vector<std::string> classic = RunRows(fresh, {});
    engine::CalcState window;
    engine::SelectMaterial(window, material);
    RunRows(window, kMeasured);
    EXPECT_EQ(RunRows(window, {}), classic) << static_cast<int>(material);
  }
}

}  // namespace
