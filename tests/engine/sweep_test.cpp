#include "engine/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/model_densities.h"
#include "engine/number_text.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "support/recording_sink.h"
#include "support/test_data.h"

namespace {

using test_support::RecordingSink;

engine::RunTexts DefaultTexts(std::string from = "10", std::string to = "700") {
  return {std::move(from), std::move(to), engine::StartupTexts()};
}

// A run as the Run command makes it, right after start.
void RunAsAfterStart(engine::CalcState& state, const engine::RunTexts& texts, RecordingSink& sink) {
  engine::NoWindowSteps steps;
  ASSERT_FALSE(engine::PrepareRun(state, texts, steps).has_value());
  engine::RunSweep(state, sink);
}

TEST(DefaultSweep, RowsMatchTheReferenceByteForByte) {
  engine::CalcState state;
  RecordingSink sink(state);
  RunAsAfterStart(state, DefaultTexts(), sink);

  const auto reference = test_support::TestDataLines("default_run_rows.txt");
  ASSERT_EQ(reference.size(), 6902u);  // header and 6901 rows
  ASSERT_EQ(sink.rows.size(), 6901u);
  for (std::size_t i = 0; i < sink.rows.size(); ++i) {
    ASSERT_EQ(sink.rows[i], reference[i + 1]) << "row " << i;
  }
  EXPECT_EQ(sink.rows.front().substr(0, 5), "10.0 ");
  EXPECT_EQ(sink.rows.back().substr(0, 6), "700.0 ");
  EXPECT_EQ(state.Temp, 700.1000000000906);  // the first temperature past the bound
}

TEST(DefaultSweep, SixteenthDigitAloneDecidesTheRounding) {
  // At 12.0 K the electron density's 18-digit intermediate carries its 16th digit to 5:
  // ordinary rounding to 15 digits gives a different last digit.
  engine::CalcState state;
  RecordingSink sink(state);
  RunAsAfterStart(state, DefaultTexts("10", "12"), sink);
  ASSERT_EQ(sink.rows.at(20), "12.0 1.1484181927 219881212359211 0");
  char ordinary[32];
  std::snprintf(ordinary, sizeof ordinary, "%.15g", sink.points.at(20).nt);
  EXPECT_STRNE(ordinary, "219881212359211");
}

TEST(DefaultSweep, PassCountsMatchTheReference) {
  engine::CalcState state;
  RecordingSink sink(state);
  RunAsAfterStart(state, DefaultTexts(), sink);

  const auto reference = test_support::TestDataLines("default_run_passes.txt");
  ASSERT_EQ(reference.size(), sink.records.size());
  int capped = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    std::istringstream line(reference[i]);
    std::string temperature;
    double passes = 0;
    line >> temperature >> passes;
    ASSERT_EQ(sink.records[i].Iteration, passes) << temperature;
    capped += passes == 101;
  }
  EXPECT_EQ(capped, 96);
}

TEST(DefaultSweep, PointsJudgementCompletionAndRunCount) {
  engine::CalcState state;
  RecordingSink sink(state);
  RunAsAfterStart(state, DefaultTexts(), sink);

  ASSERT_EQ(sink.points.size(), 6901u);
  EXPECT_EQ(sink.points.front().x, 100.0);
  EXPECT_EQ(sink.points.front().pt, 0.0);
  for (std::size_t i = 1; i < sink.points.size(); ++i) {
    ASSERT_LT(sink.points[i].x, sink.points[i - 1].x);  // falling 1000/T
  }
  EXPECT_EQ(sink.judgements, std::vector<bool>{true});
  EXPECT_EQ(sink.completions, 1);
  EXPECT_EQ(sink.runCountAtCompletion, 0);  // counted after the message is dismissed
  EXPECT_EQ(state.RunCount, 1);
}

TEST(DefaultSweep, WorkedExamplesOfTheSolver) {
  engine::CalcState state;
  engine::NoWindowSteps steps;
  ASSERT_FALSE(engine::PrepareRun(state, DefaultTexts(), steps).has_value());

  state.Temp = 10;
  engine::SolveAtTemperature(state);
  EXPECT_EQ(state.Iteration, 25);
  EXPECT_EQ(state.Pt, 0.0);
  EXPECT_NEAR(state.Nt, 4.4205e12, 0.0001e12);
  EXPECT_EQ(engine::FormatResultRow(state), "10.0 1.1488974131 4420509295560.34 0");

  state.Temp = 299.9999999999997;  // the accumulated value of the 2901st step
  engine::SolveAtTemperature(state);
  EXPECT_EQ(state.Iteration, 51);
  EXPECT_EQ(engine::FormatResultRow(state),
            "300.0 0.9186616606 9.96855152148878E21 3828560976.7345");
  EXPECT_NEAR(state.Nc, 2.8551e25, 0.0001e25);
  EXPECT_NEAR(state.Nv, 1.0239e25, 0.0001e25);
  EXPECT_EQ(state.NA1Ionized, 0.0);
  EXPECT_EQ(state.NA2Ionized, 0.0);

  state.Temp = 700.0000000000906;
  engine::SolveAtTemperature(state);
  EXPECT_EQ(state.Iteration, 52);
  EXPECT_NEAR(state.Ef, 0.4860840706, 5e-11);
  EXPECT_NEAR(state.Nt, 2.1575e22, 0.0001e22);
  EXPECT_NEAR(state.Pt, 1.1583e22, 0.0001e22);
}

TEST(FormatResultRow, FixedFieldsRoundTheExactValueHalfToEven) {
  const struct {
    double temp;
    double ef;
    const char* row;
  } cases[] = {
      {10.25, 1.0 / 2048, "10.2 0.0004882812 1 0"},  // both exact half-way: to even
      {10.75, 3.0 / 2048, "10.8 0.0014648438 1 0"},  // 0.00146484375
      {0.05, -1.0 / 2048, "0.1 -0.0004882812 1 0"},  // 0.05 lies just above the half
      {299.9999999999997, 0.1, "300.0 0.1000000000 1 0"},
      {1e-5, 0x1p-61, "0.0 0.0000000000 1 0"},
      {0x1p53, -0.0, "9007199254740992.0 -0.0000000000 1 0"},
      {123456789.05, 2.5e9, "123456789.0 2500000000.0000000000 1 0"},  // just below
  };
  for (const auto& c : cases) {
    engine::CalcState state;
    state.Temp = c.temp;
    state.Ef = c.ef;
    state.Nt = 1;
    state.Pt = 0;
    EXPECT_EQ(engine::FormatResultRow(state), c.row) << c.row;
  }
}

// The fixed fields against the C library's exact conversion, on temperatures and levels of
// every size a row can hold.
TEST(FormatResultRow, FixedFieldsAgreeWithPrintf) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> magnitude(-25, 20);
  std::uniform_int_distribution<int> sign(0, 1);
  for (int i = 0; i < 20000; ++i) {
    engine::CalcState state;
    state.Temp = std::pow(2.0, magnitude(rng));
    state.Ef = (sign(rng) == 0 ? -1 : 1) * std::pow(2.0, magnitude(rng) * 3);
    if (i % 3 == 0) {  // the rows' own: tenths of a kelvin and levels within the gap
      state.Temp = std::round(state.Temp * 10) / 10;
      state.Ef = std::ldexp(std::round(std::ldexp(state.Ef, 40)), -40);
    }
    state.Nt = 1;
    state.Pt = 0;
    char expected[1000];
    std::snprintf(expected, sizeof expected, "%.1f %.10f 1 0", state.Temp, state.Ef);
    ASSERT_EQ(engine::FormatResultRow(state), expected);
  }
}

// The row of a record at temperature and Fermi level v, and the C library's fixed fields.
std::pair<std::string, std::string> RowAndPrintf(double v) {
  engine::CalcState state;
  state.Temp = v;
  state.Ef = v;
  state.Nt = 1;
  state.Pt = 0;
  char expected[1000];
  std::snprintf(expected, sizeof expected, "%.1f %.10f 1 0", state.Temp, state.Ef);
  return {engine::FormatResultRow(state), expected};
}

// Whole parts of every length the integer path writes, at each power of ten and next to it,
// where the count of their digits changes, and values that round up to the power.
TEST(FormatResultRow, FixedFieldsAgreeWithPrintfAtEveryLengthOfTheWholePart) {
  for (int k = 0; k <= 16; ++k) {
    const double power = std::pow(10.0, k);
    for (const double v : {power, power - 1, std::nextafter(power, 0.0), power - 0.04,
                           power - 0.00000000004, -power, 1 - power}) {
      const auto [row, expected] = RowAndPrintf(v);
      EXPECT_EQ(row, expected) << v;
    }
  }
}

// The integer path's edges against the C library: the binades where its shifts leave nothing
// or reach past 64 bits, where it hands over to the library, exact ties at the last place and
// just beside them, on both signs; and the temperatures of a sweep as its loop accumulates them.
TEST(FormatResultRow, FixedFieldsAgreeWithPrintfAtTheEdgesOfTheIntegerPath) {
  std::vector<double> values;
  for (int k = -64; k <= 64; ++k) {  // every binade the integer path takes, and beyond
    const double p = std::ldexp(1.0, k);
    for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL), 1.5 * p,
                           std::nextafter(2 * p, 0.0)}) {
      values.push_back(v);
    }
  }
  for (const double limit : {0x1p52, 0x1p62 / 1e10, 0x1p63 / 1e10, 0x1p-60}) {  // hand-overs
    double below = limit;
    double above = limit;
    for (int i = 0; i < 4; ++i) {
      values.push_back(below = std::nextafter(below, 0.0));
      values.push_back(above = std::nextafter(above, HUGE_VAL));
    }
  }
  for (int i = 0; i < 2000; ++i) {  // ties at the first and at the tenth place, and beside
    const double tenth = std::ldexp(2 * i + 1, -2) + i;            // i.25, i.75, ...
    const double tenthPlace = std::ldexp(2 * i + 1, -11) + i % 3;  // 2^-11 odd multiples
    for (const double v : {tenth, tenthPlace}) {
      values.push_back(v);
      values.push_back(std::nextafter(v, 0.0));
      values.push_back(std::nextafter(v, HUGE_VAL));
    }
  }
  double temperature = 0.1;
  for (int i = 0; i < 20000; ++i) {
    values.push_back(temperature);
    temperature = static_cast<double>(static_cast<long double>(temperature) + 0.1L);
  }
  for (const double v : values) {
    for (const double w : {v, -v}) {
      const auto [row, expected] = RowAndPrintf(w);
      ASSERT_EQ(row, expected) << std::hexfloat << w;
    }
  }
}

TEST(Sweep, RowCountFollowsTheExtendedBound) {
  const struct {
    const char* from;
    const char* to;
    std::size_t rows;
    const char* last;
  } cases[] = {
      {"10", "700", 6901, "700.0"},  {"10", "100", 902, "100.1"}, {"10", "300", 2902, "300.1"},
      {"100", "200", 1002, "200.1"}, {"50", "60", 101, "60.0"},   {"10", "10", 2, "10.1"},
      {"300", "300", 1, "300.0"},
  };
  for (const auto& c : cases) {
    engine::CalcState state;
    RecordingSink sink(state);
    RunAsAfterStart(state, DefaultTexts(c.from, c.to), sink);
    ASSERT_EQ(sink.rows.size(), c.rows) << c.from << " to " << c.to;
    EXPECT_EQ(sink.rows.back().substr(0, sink.rows.back().find(' ')), c.last);
  }
}

// Where the step no longer changes the temperature the loop would repeat its row for ever;
// every loop refuses such a range before the first row, whichever end stalls.
TEST(Sweep, ARangeThatWouldNotEndIsRefusedBeforeAnyRow) {
  const struct {
    double from;
    double to;
  } ranges[] = {{1e16, 1e16}, {10, 1e16}, {-1e16, 5}, {0x1p50, 0x1p50}};
  const struct {
    const char* name;
    void (*run)(engine::CalcState&, engine::ISweepSink&);
  } loops[] = {
      {"fast",
       [](engine::CalcState& s, engine::ISweepSink& k) { engine::RunSweepLoop(s, k, {2}); }},
      {"exact", engine::RunSweepLoopExact},
      {"recompute", engine::RecomputeSweep},
  };
  for (const auto& r : ranges) {
    for (const auto& loop : loops) {
      engine::CalcState state;
      engine::PrepareConstants(state);
      state.ND1 = 1e22;
      state.DeltaED1 = 39;
      state.TStart = r.from;
      state.TEnd = r.to;
      RecordingSink sink;
      EXPECT_THROW(loop.run(state, sink), engine::EndlessSweepError) << loop.name << " " << r.from;
      EXPECT_TRUE(sink.rows.empty()) << loop.name << " " << r.from;
    }
  }
  EXPECT_TRUE(engine::SweepEnds(0x1p50 - 0.125, 0x1p50 - 0.125));
  EXPECT_TRUE(engine::SweepEnds(20, 10));  // no temperature at all
}

// A donor concentration beyond any crystal's atom density puts the root above the band gap:
// from some temperature on every pass raises the Fermi level, the solve ends at the pass cap
// with Ef at the top of the gap and the charges far apart. The rows stay as they are; the
// sink hears once, after them and before the judgement. The default run ends 96 solves at
// the cap too (default_run_passes.txt), each within a unit of the neutral level: no word.
TEST(Sweep, ChargeNeutralityNotMetAtThePassCapIsReportedOnceAfterTheRows) {
  engine::CalcState defaultRun;
  RecordingSink quiet;
  RunAsAfterStart(defaultRun, DefaultTexts(), quiet);
  EXPECT_TRUE(quiet.unconverged.empty());

  engine::CalcState state;
  RecordingSink sink(state);
  engine::RunTexts texts = DefaultTexts();
  texts.impurities.nd1 = "1e30";
  RunAsAfterStart(state, texts, sink);
  ASSERT_EQ(sink.unconverged.size(), 1u);
  const auto& report = sink.unconverged.front();
  EXPECT_EQ(report.rowsBefore, 6901u);
  EXPECT_EQ(report.judgementsBefore, 0u);
  // Exactly the solves that ended at the cap with Ef within 1e-12 eV of the top of the gap.
  std::size_t pinned = 0;
  double first = 0;
  for (const engine::CalcState& r : sink.records) {
    if (r.Iteration == 101 && r.Eg - r.Ef < 1e-12 && pinned++ == 0) {
      first = r.Temp;
    }
  }
  EXPECT_EQ(report.count, pinned);
  EXPECT_EQ(report.firstTemperature, first);
  EXPECT_EQ(report.count, 6839u);  // regression pin
  EXPECT_EQ(sink.rows.at(62).substr(0, 5), "16.2 ");
  EXPECT_EQ(first, sink.records.at(62).Temp);

  // The parameter-file load recomputes through the same loop.
  engine::CalcState loaded;
  loaded.ConditionType = engine::ConditionTypeValue::DonorOnly;
  loaded.DeltaED1 = 39;
  loaded.ND1 = 1e30;
  loaded.TStart = 10;
  loaded.TEnd = 700;
  RecordingSink reloaded;
  engine::RecomputeSweep(loaded, reloaded);
  ASSERT_EQ(reloaded.unconverged.size(), 1u);
  EXPECT_EQ(reloaded.unconverged.front().count, report.count);
  EXPECT_EQ(reloaded.unconverged.front().firstTemperature, report.firstTemperature);
  EXPECT_EQ(reloaded.unconverged.front().judgementsBefore, 0u);
  EXPECT_EQ(reloaded.judgements.size(), 1u);
}

// Boltzmann statistics overstate the band densities once the Fermi level is within a few kT
// of a band edge; the sink hears the range of temperatures, once, after the rows. With 1e30
// cm^-3 the level reaches the top of the gap soon after 10 K and stays there.
TEST(Sweep, FermiLevelWithinThreeKTOfABandEdgeIsReportedWithItsRange) {
  engine::CalcState defaultRun;
  RecordingSink quiet;
  RunAsAfterStart(defaultRun, DefaultTexts(), quiet);
  EXPECT_TRUE(quiet.nearBandEdge.empty());

  engine::CalcState state;
  RecordingSink sink(state);
  engine::RunTexts texts = DefaultTexts();
  texts.impurities.nd1 = "1e30";
  RunAsAfterStart(state, texts, sink);
  ASSERT_EQ(sink.nearBandEdge.size(), 1u);
  // k = 1.381e-23 J/K and q = 1.602e-19 C, as the run's constants.
  std::vector<double> near;
  for (const engine::CalcState& r : sink.records) {
    if (r.Ec - r.Ef <= 3 * 1.381e-23 * r.Temp / 1.602e-19) near.push_back(r.Temp);
  }
  ASSERT_FALSE(near.empty());
  EXPECT_EQ(sink.nearBandEdge.front(), (RecordingSink::NearBandEdge{near.front(), near.back()}));
  EXPECT_EQ(near.size(), static_cast<std::size_t>(std::lround((700 - near.front()) * 10)) + 1);
  EXPECT_GT(near.front(), 10);
  EXPECT_LT(near.front(), 16.2);  // where the level is pinned at the top of the gap
  EXPECT_EQ(near.back(), sink.records.back().Temp);
}

// The bisection is the default model's; a record of another model needs the solve of it.
TEST(Sweep, AnotherCarrierModelWithoutItsSolverIsAProgramError) {
  for (const engine::CarrierModel model :
       {engine::CarrierModel{engine::Statistics::FermiDirac, false},
        engine::CarrierModel{engine::Statistics::Boltzmann, true}}) {
    engine::CalcState state;
    engine::NoWindowSteps steps;
    ASSERT_FALSE(engine::PrepareRun(state, DefaultTexts(), steps).has_value());
    state.Model = model;
    RecordingSink sink;
    EXPECT_THROW(engine::RunSweep(state, sink), std::logic_error);
    EXPECT_THROW(engine::RunSweepLoopExact(state, sink), std::logic_error);
    EXPECT_TRUE(sink.rows.empty());
  }
}

TEST(Sweep, EqualDensitiesJudgeHoles) {
  engine::CalcState state;
  RecordingSink sink(state);
  state.Nt = 5e15;
  state.Pt = 5e15;
  engine::ShowSweepJudgement(state, sink);
  state.Pt = 4e15;
  engine::ShowSweepJudgement(state, sink);
  EXPECT_EQ(sink.judgements, (std::vector<bool>{false, true}));
}

TEST(Sweep, TypeWithoutAcceptorsEvaluatesNoAcceptor) {
  engine::CalcState state;
  RecordingSink sink(state);
  RunAsAfterStart(state, DefaultTexts("300", "300"), sink);
  EXPECT_EQ(state.NA1Ionized, 0.0);
  EXPECT_EQ(state.NA2Ionized, 0.0);
  EXPECT_EQ(state.ND2Ionized, 0.0);
  EXPECT_EQ(state.PiValue, 3.1415);
}

TEST(Sweep, AnAcceptorExponentialJustBelowTheRangeOverflowsWhenScaled) {
  // exp(u) is finite but exp(u) x 4 leaves the extended range somewhere in the sweep:
  // the rows before it stay, and no judgement or completion follows.
  engine::CalcState state;
  state.ConditionType = engine::ConditionTypeValue::AcceptorOnly;
  state.ConditionChosen = true;
  RecordingSink sink(state);
  engine::RunTexts texts = DefaultTexts();
  texts.impurities = engine::PresetTexts(engine::ConditionTypeValue::AcceptorOnly);
  texts.impurities.ea1 = "680000";
  engine::NoWindowSteps steps;
  ASSERT_FALSE(engine::PrepareRun(state, texts, steps).has_value());
  try {
    engine::RunSweep(state, sink);
    FAIL() << "no arithmetic error";
  } catch (const engine::ArithmeticError& e) {
    EXPECT_EQ(e.fault(), engine::ArithmeticFault::Overflow);
  }
  EXPECT_GT(sink.rows.size(), 100u);
  EXPECT_EQ(sink.rows.size(), sink.points.size());
  EXPECT_TRUE(sink.judgements.empty());
  EXPECT_EQ(sink.completions, 0);
  EXPECT_EQ(state.RunCount, 0);
}

TEST(Sweep, ZeroTemperatureIsADivisionByZero) {
  engine::CalcState state;
  engine::NoWindowSteps steps;
  ASSERT_FALSE(engine::PrepareRun(state, DefaultTexts(), steps).has_value());
  state.Temp = 0;
  try {
    engine::SolveAtTemperature(state);
    FAIL() << "no arithmetic error";
  } catch (const engine::ArithmeticError& e) {
    EXPECT_STREQ(e.what(), "0 による浮動小数点数除算");
  }
}

// The loops a sweep runs in: the window's with threads, the exact reference, and the
// parameter-file load's.
struct Loop {
  const char* name;
  void (*run)(engine::CalcState&, engine::ISweepSink&);
};
const Loop kLoops[] = {
    {"fast, 1 thread",
     [](engine::CalcState& s, engine::ISweepSink& k) { engine::RunSweepLoop(s, k, {1}); }},
    {"fast, 3 threads",
     [](engine::CalcState& s, engine::ISweepSink& k) { engine::RunSweepLoop(s, k, {3}); }},
    {"exact", engine::RunSweepLoopExact},
    {"recompute", engine::RecomputeSweep},
};

// The Varshni gap Eg0 - alpha T^2 / (T + beta) closes at
// T = (Eg0 + sqrt(Eg0^2 + 4 alpha beta Eg0)) / (2 alpha), worked by hand: 2998.27 K in silicon,
// 1765.20 K in germanium, 3001.38 K in gallium arsenide. Past it Ec lies below Ev. A range
// whose loop bound TEnd + 0.1 passes it is refused before any row by every loop, naming it
// rounded up to 0.1 K; one whose bound stays below it runs.
TEST(Sweep, ARangeThatReachesAClosedBandGapIsRefusedBeforeAnyRow) {
  const struct {
    engine::MaterialValue material;
    double lastOpen;  // TEnd + 0.1 below the closure
    double firstClosed;
    double closure;
    const char* text;
  } cases[] = {
      {engine::MaterialValue::Silicon, 2998.1, 2998.2, 2998.3, "2998.3 K"},
      {engine::MaterialValue::Germanium, 1765.1, 1765.2, 1765.3, "1765.3 K"},
      {engine::MaterialValue::GalliumArsenide, 3001.2, 3001.3, 3001.4, "3001.4 K"},
  };
  for (const auto& c : cases) {
    for (const Loop& loop : kLoops) {
      for (const double to : {c.lastOpen, c.firstClosed, 1e6}) {
        SCOPED_TRACE(testing::Message()
                     << loop.name << " " << static_cast<int>(c.material) << " to " << to);
        engine::CalcState state;
        engine::SelectMaterial(state, c.material);
        engine::PrepareConstants(state);
        state.ConditionType = engine::ConditionTypeValue::DonorOnly;
        state.ND1 = 1e16;
        state.DeltaED1 = 39;
        state.TStart = to - 1;
        state.TEnd = to;
        RecordingSink sink;
        if (to == c.lastOpen) {
          EXPECT_NO_THROW(loop.run(state, sink));
          EXPECT_GE(sink.rows.size(), 11u);
          continue;
        }
        try {
          loop.run(state, sink);
          ADD_FAILURE() << "not refused";
        } catch (const engine::BandGapClosedError& e) {
          EXPECT_EQ(e.closure(), c.closure);
          EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
        EXPECT_TRUE(sink.rows.empty());
      }
    }
  }
}

// A fault ends the loop at the temperature after the last row; the error names it, in the
// message as the row would have shown it.
TEST(Sweep, AnArithmeticErrorNamesTheTemperatureWhereItArose) {
  for (const Loop& loop : kLoops) {
    SCOPED_TRACE(loop.name);
    engine::CalcState state;
    state.ConditionType = engine::ConditionTypeValue::AcceptorOnly;
    engine::PrepareConstants(state);
    state.DeltaEA1 = 680000;  // 4 exp((EA - Ef)/kT) leaves the extended range near 694 K
    state.NA1 = 1e16;
    state.TStart = 10;
    state.TEnd = 700;
    RecordingSink sink;
    try {
      loop.run(state, sink);
      ADD_FAILURE() << "no arithmetic error";
    } catch (const engine::ArithmeticError& e) {
      EXPECT_EQ(e.fault(), engine::ArithmeticFault::Overflow);
      ASSERT_FALSE(sink.rows.empty());
      EXPECT_EQ(sink.rows.back().substr(0, 6), "694.0 ");
      EXPECT_EQ(e.temperature(), state.Temp);
      EXPECT_STREQ(e.what(), "浮動小数点数のオーバーフロー（温度 694.1 K）");
    }
  }
  // The model at chosen temperatures names the one it faulted at too.
  engine::CalcState prepared;
  engine::NoWindowSteps steps;
  ASSERT_FALSE(engine::PrepareRun(prepared, DefaultTexts(), steps).has_value());
  const double temperatures[] = {300, 0};
  try {
    engine::SolveAtTemperatures(prepared, temperatures);
    ADD_FAILURE() << "no arithmetic error";
  } catch (const engine::ArithmeticError& e) {
    EXPECT_EQ(e.temperature(), 0.0);
    EXPECT_STREQ(e.what(), "0 による浮動小数点数除算（温度 0.0 K）");
  }
}

}  // namespace
