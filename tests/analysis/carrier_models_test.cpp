// Fermi-Dirac statistics and lowered ionisation energies: the integral against values worked
// outside the program, the agreement with the exact Boltzmann rows where the bands are far
// from degenerate, and heavily doped points against an independent solution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/fermi_dirac_integral.h"
#include "analysis/ionisation_lowering.h"
#include "analysis/model_solver.h"
#include "engine/materials.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "engine/sweep.h"
#include "support/recording_sink.h"
#include "support/test_data.h"

namespace {

using engine::CarrierModel;
using engine::Statistics;
using test_support::RecordingSink;

constexpr CarrierModel kFermiDirac{Statistics::FermiDirac, false};

// A run of donor 1 alone with the given texts and model, swept as the window sweeps it.
void RunDonor(engine::CalcState& state, RecordingSink& sink, engine::MaterialValue material,
              const std::string& ed1, const std::string& nd1, const std::string& from,
              const std::string& to, CarrierModel model) {
  engine::SelectMaterial(state, material);
  state.Model = model;
  engine::RunTexts texts{from, to, engine::StartupTexts()};
  texts.impurities.ed1 = ed1;
  texts.impurities.nd1 = nd1;
  engine::NoWindowSteps steps;
  ASSERT_FALSE(engine::PrepareRun(state, texts, steps).has_value());
  engine::RunSweep(state, sink, analysis::SweepOptionsFor(state));
}

double Relative(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

TEST(FermiDiracIntegral, MatchesThePolylogarithmWorkedOutside) {
  // -Li_{3/2}(-e^eta) in mpmath at 40 digits.
  const struct {
    double eta;
    double value;
  } cases[] = {
      {-50, 1.928749847963917783e-22}, {-5, 6.721954314505912708e-3}, {0, 0.7651470246254079454},
      {5, 8.844208895242953894},       {50, 266.0928125213625934},
  };
  for (const auto& c : cases) {
    EXPECT_LT(Relative(analysis::FermiDiracHalf(c.eta), c.value), 1e-13) << "eta " << c.eta;
  }
  // exp(eta) below the double range: 0, not an error.
  EXPECT_EQ(analysis::FermiDiracHalf(-800), 0);
}

TEST(IonisationLowering, FallsWithTheCubeRootOfTheConcentrationDownToZero) {
  const struct {
    double energy, concentration, alpha, lowered;
  } cases[] = {
      {45, 1e18, 3.1e-8, 14},        // 45 - 3.1e-8 x 1e6 eV
      {45, 1e15, 3.037e-8, 41.963},  // 45 - 3.037e-8 x 1e5 eV
      {45, 1e20, 3.1e-8, 0},         // merged with the band
      {39, 0, 3.1e-8, 39},           // no neighbours, no lowering
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(analysis::LoweredIonisationEnergy(c.energy, c.concentration, c.alpha), c.lowered,
                1e-12)
        << c.concentration;
  }
}

TEST(FermiDiracSweep, FarFromTheBandsAgreesWithTheExactBoltzmannRows) {
  // 1e12 cm^-3 from 50 K to 400 K: eta stays below -14, where F1/2 and exp differ by less than
  // 3e-7, and the bisection's stop at 1e8 m^-3 is far below the densities.
  engine::CalcState boltzmannState;
  RecordingSink boltzmann;
  RunDonor(boltzmannState, boltzmann, engine::MaterialValue::Silicon, "39", "1e12", "50", "400",
           {});
  engine::CalcState fermiState;
  RecordingSink fermi;
  RunDonor(fermiState, fermi, engine::MaterialValue::Silicon, "39", "1e12", "50", "400",
           kFermiDirac);

  ASSERT_EQ(fermi.rows.size(), 3501u);
  ASSERT_EQ(fermi.rows.size(), boltzmann.rows.size());
  for (std::size_t i = 0; i < fermi.rows.size(); ++i) {
    std::istringstream f(fermi.rows[i]);
    std::istringstream b(boltzmann.rows[i]);
    std::string tf, tb;
    double ef[2], nt[2], pt[2];
    f >> tf >> ef[0] >> nt[0] >> pt[0];
    b >> tb >> ef[1] >> nt[1] >> pt[1];
    ASSERT_TRUE(f && b && f.eof() && b.eof()) << fermi.rows[i];
    ASSERT_EQ(tf, tb);
    ASSERT_LT(Relative(ef[0], ef[1]), 1e-6) << fermi.rows[i] << " / " << boltzmann.rows[i];
    ASSERT_LT(Relative(nt[0], nt[1]), 1e-6) << fermi.rows[i] << " / " << boltzmann.rows[i];
    ASSERT_LT(Relative(pt[0], pt[1]), 1e-6) << fermi.rows[i] << " / " << boltzmann.rows[i];
  }
}

TEST(FermiDiracSweep, HeavilyDopedPointsMatchTheSolutionWorkedOutside) {
  // make_heavy_doping_points.py: mpmath at 40 digits, its own root finder.
  const std::vector<std::string> lines = test_support::TestDataLines("heavy_doping_points.csv");
  int checked = 0;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#' || line.starts_with("material")) continue;
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 8u) << line;
    const CarrierModel model{Statistics::FermiDirac, cells[4] == "1"};
    engine::CalcState state;
    RecordingSink sink;
    RunDonor(state, sink, *engine::MaterialNamed(cells[0]), cells[1], cells[2], cells[3], cells[3],
             model);
    // The loop's bound is TEnd + 0.1 in extended precision: 77 to 77 also gives 77.1 K.
    ASSERT_GE(sink.points.size(), 1u) << line;
    EXPECT_NEAR(sink.points[0].ef, std::strtod(cells[5].c_str(), nullptr), 1e-11) << line;
    EXPECT_LT(Relative(sink.points[0].nt, std::strtod(cells[6].c_str(), nullptr)), 1e-9) << line;
    EXPECT_LT(Relative(sink.points[0].pt, std::strtod(cells[7].c_str(), nullptr)), 1e-9) << line;
    ++checked;
  }
  EXPECT_EQ(checked, 6);
}

// Lowered to nothing, the donor level lies in the band and at low temperatures the Fermi level
// above Ec; the bracket around it reaches levels where exp((Ef - Ec)/kT) has left the double
// range. make_lowered_level_points.py: mpmath at 40 digits, its own bisection.
TEST(ModelSweep, LevelsLoweredIntoTheBandMatchTheSolutionWorkedOutside) {
  const std::vector<std::string> lines = test_support::TestDataLines("lowered_level_points.csv");
  int checked = 0;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#' || line.starts_with("material")) continue;
    SCOPED_TRACE(line);
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 8u);
    const Statistics statistics =
        cells[4] == "fermi-dirac" ? Statistics::FermiDirac : Statistics::Boltzmann;
    engine::CalcState state;
    RecordingSink sink;
    RunDonor(state, sink, *engine::MaterialNamed(cells[0]), cells[1], cells[2], cells[3], cells[3],
             {statistics, true});
    ASSERT_GE(sink.points.size(), 1u);
    EXPECT_NEAR(sink.points[0].ef, std::strtod(cells[5].c_str(), nullptr), 1e-11);
    EXPECT_LT(Relative(sink.points[0].nt, std::strtod(cells[6].c_str(), nullptr)), 1e-9);
    const double holes = std::strtod(cells[7].c_str(), nullptr);  // 0 below the double range
    if (holes > 1e-300) {
      EXPECT_LT(Relative(sink.points[0].pt, holes), 1e-9);
    } else {
      EXPECT_LT(sink.points[0].pt, 1e-300);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 14);
}

// Boltzmann statistics with the level in the band from 10 K to 700 K: every row meets
// neutrality, the degenerate ones below 25 K too.
TEST(ModelSweep, LoweredLevelsWithBoltzmannStatisticsMeetNeutralityAtEveryTemperature) {
  for (const char* nd1 : {"1e19", "1e20"}) {
    SCOPED_TRACE(nd1);
    engine::CalcState state;
    RecordingSink sink(state);
    RunDonor(state, sink, engine::MaterialValue::Silicon, "45", nd1, "10", "700",
             {Statistics::Boltzmann, true});
    ASSERT_EQ(sink.records.size(), 6901u);
    for (const engine::CalcState& r : sink.records) {
      const double largest = std::max(r.ND1Ionized, r.Nt);
      const bool oneUnit = std::nextafter(r.Ef, HUGE_VAL) - r.Ef >= r.Step;
      ASSERT_TRUE(r.Imbalance <= analysis::kNeutralityTolerance * largest || oneUnit)
          << r.Temp << " K: " << r.Imbalance << " of " << largest;
    }
    EXPECT_GT(sink.records.front().Ef, sink.records.front().Ec);
  }
}

TEST(FermiDiracSweep, EveryTemperatureMeetsNeutralityToATrillionthOfItsLargestTerm) {
  // Degenerate at the bottom and top of the range, an acceptor compensating.
  engine::CalcState state;
  RecordingSink sink(state);
  state.ConditionType = engine::ConditionTypeValue::OneDonorOneAcceptor;
  state.ConditionChosen = 1.0;
  state.Model = {Statistics::FermiDirac, true};
  engine::RunTexts texts{"10", "700",
                         engine::PresetTexts(engine::ConditionTypeValue::OneDonorOneAcceptor)};
  texts.impurities.nd1 = "1e20";
  texts.impurities.na1 = "3e19";
  engine::NoWindowSteps steps;
  ASSERT_FALSE(engine::PrepareRun(state, texts, steps).has_value());
  engine::RunSweep(state, sink, analysis::SweepOptionsFor(state));
  ASSERT_EQ(sink.records.size(), 6901u);
  for (const engine::CalcState& r : sink.records) {
    const double largest = std::max({r.ND1Ionized, r.NA1Ionized, r.Nt, r.Pt});
    const bool oneUnit = std::nextafter(r.Ef, HUGE_VAL) - r.Ef >= r.Step;
    ASSERT_TRUE(r.Imbalance <= analysis::kNeutralityTolerance * largest || oneUnit)
        << r.Temp << " K: " << r.Imbalance << " of " << largest;
    ASSERT_LE(r.Iteration, 100);
  }
  EXPECT_TRUE(sink.nearBandEdge.empty());  // Fermi-Dirac statistics hold there

  // Each row depends on its temperature alone, however the threads share them.
  for (const unsigned threads : {1U, 3U}) {
    engine::CalcState again = state;
    RecordingSink rows;
    engine::RunSweepLoop(again, rows,
                         {.threads = threads, .solver = analysis::SolverFor(again.Model)});
    EXPECT_EQ(rows.rows, sink.rows) << threads << " threads";
  }
}

TEST(ModelSweep, TheDefaultModelKeepsTheEngineBisection) {
  EXPECT_EQ(analysis::SolverFor({}), nullptr);
  EXPECT_NE(analysis::SolverFor(kFermiDirac), nullptr);
  EXPECT_NE(analysis::SolverFor({Statistics::Boltzmann, true}), nullptr);
}

}  // namespace
