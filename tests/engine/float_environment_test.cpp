#include "engine/float_environment.h"

#include <fpu_control.h>
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "engine/sweep.h"
#include "support/recording_sink.h"
#include "support/test_data.h"

namespace {

using test_support::RecordingSink;

struct ControlWords {
  std::uint16_t x87;
  std::uint32_t mxcsr;  // with its flags
  friend bool operator==(const ControlWords&, const ControlWords&) = default;
  friend void PrintTo(const ControlWords& w, std::ostream* os) {
    *os << std::hex << "x87 " << w.x87 << ", mxcsr " << w.mxcsr;
  }
};

ControlWords Current() {
  fpu_control_t x87 = 0;
  _FPU_GETCW(x87);
  return {static_cast<std::uint16_t>(x87), _mm_getcsr()};
}

// What a host process may leave on the thread that calls the engine; the test's own words
// are back however the case ends.
class Foreign {
 public:
  explicit Foreign(ControlWords words) : saved_(Current()) { Set(words); }
  ~Foreign() { Set(saved_); }
  Foreign(const Foreign&) = delete;
  Foreign& operator=(const Foreign&) = delete;

  static void Set(ControlWords words) {
    fpu_control_t x87 = words.x87;
    _FPU_SETCW(x87);
    _mm_setcsr(words.mxcsr);
  }

 private:
  ControlWords saved_;
};

constexpr std::uint16_t kDoublePrecision = 0x027F;  // x87 significand of 53 bits
constexpr std::uint32_t kFlushToZero = 0x9FC0;      // SSE flush-to-zero and denormals-are-zero

const struct {
  const char* name;
  ControlWords words;
} kForeign[] = {
    {"x87 at 53 bits", {kDoublePrecision, 0x1F80}},
    {"flush to zero", {0x037F, kFlushToZero}},
    {"both, x87 rounding up", {0x0A7F, kFlushToZero | 0x4000}},
};

std::size_t DifferingRows(const std::vector<std::string>& rows) {
  const auto reference = test_support::TestDataLines("default_run_rows.txt");
  std::size_t differing = rows.size() + 1 == reference.size() ? 0 : rows.size() + reference.size();
  for (std::size_t i = 0; i < rows.size() && i + 1 < reference.size(); ++i) {
    differing += rows[i] != reference[i + 1];
  }
  return differing;
}

// x87 overflow, then SSE overflow.
void RaiseOverflowInBoth() {
  volatile long double extended = LDBL_MAX;
  extended = extended * 2;
  volatile double d = DBL_MAX;
  d = d * 2;
}

// On a thread of its own, as a host's thread would call the engine: single precision and
// rounding towards zero on the x87, flush-to-zero in SSE, inexact and underflow raised.
TEST(FloatEnvironment, EngineWordsInsideNoFlagCrossesAndTheCallersWordsAfter) {
  std::thread([] {
    const ControlWords foreign{0x0C7F, kFlushToZero};
    Foreign::Set(foreign);
    std::fexcept_t callersFlags;
    ASSERT_EQ(std::fegetexceptflag(&callersFlags, FE_ALL_EXCEPT), 0);
    {
      std::fexcept_t raised = FE_INEXACT | FE_UNDERFLOW;
      std::fesetexceptflag(&raised, FE_ALL_EXCEPT);
    }
    const ControlWords withFlags = Current();
    {
      const engine::FloatEnvironment environment;
      EXPECT_EQ(Current(), (ControlWords{engine::kX87Control, engine::kMxcsr}));
      EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
      RaiseOverflowInBoth();
      {
        // An entry point called from inside gives the flags of the work around it back.
        const engine::FloatEnvironment inner;
        EXPECT_EQ(std::fetestexcept(FE_OVERFLOW), 0);
      }
      EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_OVERFLOW | FE_INEXACT);
    }
    EXPECT_EQ(Current(), withFlags);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_INEXACT | FE_UNDERFLOW);
  }).join();
}

TEST(ForeignEnvironment, DefaultSweepGivesTheReferenceRowsAndLeavesTheCallersWords) {
  for (const auto& f : kForeign) {
    for (const unsigned threads : {1U, 2U}) {
      engine::CalcState state;
      RecordingSink sink;
      ControlWords after{};
      {
        const Foreign foreign(f.words);
        engine::NoWindowSteps steps;
        const engine::RunTexts texts{"10", "700", engine::StartupTexts()};
        ASSERT_FALSE(engine::PrepareRun(state, texts, steps).has_value());
        engine::RunSweep(state, sink, {.threads = threads});
        after = Current();
      }
      EXPECT_EQ(DifferingRows(sink.rows), 0u) << f.name << ", threads " << threads;
      EXPECT_EQ(after, f.words) << f.name << ", threads " << threads;
    }
  }
}

// The solver's and the row's own entry points, called one temperature at a time from a
// foreign environment; 17.0 K is among the rows where flush-to-zero prints Pt as 0.
TEST(ForeignEnvironment, SolverEntryPointsGiveTheReferenceRows) {
  engine::CalcState prepared;
  RecordingSink sink(prepared);
  engine::NoWindowSteps steps;
  ASSERT_FALSE(
      engine::PrepareRun(prepared, {"10", "700", engine::StartupTexts()}, steps).has_value());
  engine::RunSweep(prepared, sink);
  const auto reference = test_support::TestDataLines("default_run_rows.txt");
  const struct {
    const char* name;
    void (*solve)(engine::CalcState&);
  } solvers[] = {{"fast", engine::SolveAtTemperature}, {"exact", engine::SolveAtTemperatureExact}};
  for (const auto& f : kForeign) {
    for (const auto& solver : solvers) {
      for (const std::size_t row : {0U, 70U, 2900U, 6900U}) {
        engine::CalcState state = prepared;
        state.Temp = sink.records.at(row).Temp;
        std::string text;
        {
          const Foreign foreign(f.words);
          solver.solve(state);
          text = engine::FormatResultRow(state);
        }
        EXPECT_EQ(text, reference.at(row + 1)) << f.name << ", " << solver.name;
      }
    }
  }
}

}  // namespace
