#include "engine/arithmetic.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "engine/exp_tables.h"
#include "engine/float_environment.h"
#include "engine/quad.h"

namespace {

using engine::ExpExtended;
using engine::ExpExtendedReference;

// Compares the fast exponential with the quadruple-precision reference, bit for bit.
int CountDifferences(const std::vector<long double>& xs) {
  int differences = 0;
  for (long double x : xs) {
    const long double fast = ExpExtended(x);
    const long double slow = ExpExtendedReference(x);
    if (!(fast == slow) && !(std::isnan(fast) && std::isnan(slow))) {
      if (differences < 5) {
        ADD_FAILURE() << "exp(" << static_cast<double>(x) << ") differs";
      }
      ++differences;
    }
  }
  return differences;
}

TEST(ExpExtended, IsCorrectlyRoundedAcrossTheSolverRange) {
  // The solver's reduced distances stay within about +-1400 between 10 K and 700 K; the
  // arguments get all 64 significand bits.
  std::mt19937_64 rng(20261215);
  std::uniform_real_distribution<double> wide(-1400.0, 1400.0);
  std::uniform_real_distribution<double> frac(-1.0, 1.0);
  std::vector<long double> xs;
  xs.reserve(1'000'000);
  for (int i = 0; i < 900'000; ++i) {
    xs.push_back(static_cast<long double>(wide(rng)) +
                 static_cast<long double>(frac(rng)) * 0x1p-40L);
  }
  for (int i = 0; i < 100'000; ++i) {
    xs.push_back(static_cast<long double>(frac(rng)) * 0x1p-8L * (1.0L + 0x1p-60L * i));
  }
  EXPECT_EQ(CountDifferences(xs), 0);
}

TEST(ExpExtended, IsCorrectlyRoundedAtTheEdgesOfTheRange) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> frac(-1.0, 1.0);
  std::vector<long double> xs;
  // Overflow threshold near 11356.52, the last normal results near -11355.14, the last
  // subnormal ones near -11399.5, and the switch points of the fast path.
  for (long double centre : {11356.5234L, -11355.1371L, -11399.4985L, 11356.0L, -11355.0L, 11357.0L,
                             -11410.0L, 0.0L, 1.0L, -1.0L, 709.78L, -745.13L}) {
    for (int i = 0; i < 20'000; ++i) {
      xs.push_back(centre + static_cast<long double>(frac(rng)) * 0.6L);
    }
  }
  EXPECT_EQ(CountDifferences(xs), 0);
}

// Where the fast path is most likely to slip: the whole fast range with all 64 bits random,
// the half-way points of the reduction (k may round either way there and |r| is largest),
// results next to a power of two (r near 0 with the first table entry), tiny arguments, and
// the neighbours of the switch points to the slow path.
TEST(ExpExtended, IsCorrectlyRoundedWhereTheReductionIsHardest) {
  std::mt19937_64 rng(31337);
  const __float128 step = logq(static_cast<__float128>(2)) / 1024;
  // A random integer in [low, high].
  const auto integer = [&](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(rng);
  };
  // value moved by a random number of its ulps in [-spread, spread].
  const auto nudged = [&](long double value, int spread) {
    if (value == 0) {
      return value;  // no binade; the tiny arguments have a group of their own
    }
    const long double ulp = ldexpl(1.0L, ilogbl(value) - 63);
    return value + static_cast<long double>(integer(-spread, spread)) * ulp;
  };
  struct Group {
    const char* name;
    std::function<long double()> argument;
  };
  const Group groups[] = {
      {"anywhere in the fast range",
       [&] {
         const long double u = static_cast<long double>(rng()) * 0x1p-64L;
         return -11355.0L + u * 22711.0L;
       }},
      {"half-way between two reduction points",
       [&] {
         const auto k = static_cast<__float128>(integer(-16'760'000, 16'760'000));
         return nudged(static_cast<long double>((k + static_cast<__float128>(0.5)) * step), 40);
       }},
      {"next to a power of two",
       [&] {
         const auto m = static_cast<__float128>(integer(-16'380, 16'380));
         return nudged(static_cast<long double>(m * 1024 * step), 1000);
       }},
      {"tiny",
       [&] {
         const long double u = 1.0L + static_cast<long double>(rng() >> 1) * 0x1p-63L;
         const long double x = ldexpl(u, static_cast<int>(integer(-16'400, -12)));
         return rng() & 1 ? x : -x;
       }},
      {"next to a switch point",
       [&] {
         const long double points[] = {-11410.0L, -11355.0L, 11356.0L, 11357.0L};
         return nudged(points[integer(0, 3)], 2000);
       }},
  };
  for (const Group& group : groups) {
    SCOPED_TRACE(group.name);
    std::vector<long double> xs(100'000);
    for (long double& x : xs) {
      x = group.argument();
    }
    EXPECT_EQ(CountDifferences(xs), 0);
  }
}

// The stored tables against their definition, entry by entry: a table made again with a
// fault, or edited, shows here before it shows in a row.
TEST(ExpTables, HoldThePowersOfTwoTheyName) {
  const engine::FloatEnvironment environment;
  for (int j = 0; j < 1024; ++j) {
    const __float128 exact = exp2q(static_cast<__float128>(j) / 1024);
    const engine::exp_tables::ExtendedEntry& e = engine::exp_tables::kExtended[j];
    ASSERT_EQ(e.hi, static_cast<long double>(exact)) << j;
    ASSERT_EQ(e.lo, static_cast<long double>(exact - static_cast<__float128>(e.hi))) << j;
    ASSERT_EQ(e.hiHead + e.hiTail, e.hi) << j;
    int exponent = 0;
    const long double top32 = ldexpl(frexpl(e.hiHead, &exponent), 32);
    ASSERT_EQ(top32, truncl(top32)) << j << ": the head has more than 32 bits";
  }
  for (int j = 0; j < 128; ++j) {
    ASSERT_EQ(engine::exp_tables::kCheap[j],
              static_cast<double>(exp2q(static_cast<__float128>(j) / 128)))
        << j;
  }
  const __float128 ln2 = logq(static_cast<__float128>(2));
  const __float128 parts = static_cast<__float128>(engine::exp_tables::kLn2Part1) +
                           engine::exp_tables::kLn2Part2 + engine::exp_tables::kLn2Part3;
  EXPECT_LT(static_cast<double>(parts * 1024 / ln2 - 1), 0x1p-100);
  EXPECT_GT(static_cast<double>(parts * 1024 / ln2 - 1), -0x1p-100);
  EXPECT_EQ(engine::exp_tables::kInvLn2Scaled, static_cast<long double>(1024 / ln2));
  EXPECT_EQ(engine::exp_tables::kCheapInvLn2Scaled, static_cast<double>(128 / ln2));
}

TEST(ExpExtended, SpecialArguments) {
  EXPECT_EQ(ExpExtended(0.0L), 1.0L);
  EXPECT_EQ(ExpExtended(-0.0L), 1.0L);
  EXPECT_EQ(ExpExtended(HUGE_VALL), HUGE_VALL);
  EXPECT_EQ(ExpExtended(-HUGE_VALL), 0.0L);
  EXPECT_EQ(ExpExtended(20000.0L), HUGE_VALL);
  EXPECT_EQ(ExpExtended(-20000.0L), 0.0L);
  EXPECT_TRUE(std::isnan(ExpExtended(std::nanl(""))));
  EXPECT_GT(ExpExtended(-11380.0L), 0.0L);  // subnormal, not flushed
}

TEST(ExpExtended, LeavesNoFaultFlagRaised) {
  std::feclearexcept(FE_ALL_EXCEPT);
  for (long double x : {20000.0L, 11356.6L, 11356.52L, -11400.0L, 1e30L, 0.5L}) {
    ExpExtended(x);
  }
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
}

TEST(ScaleByPowerOfTen, FactorsAreCorrectlyRounded) {
  // glibc's strtold rounds correctly; every power the scaling uses as a factor must agree.
  for (int k = 0; k < 32; ++k) {
    const std::string text = "1e" + std::to_string(k);
    EXPECT_EQ(engine::ScaleByPowerOfTen(1.0L, k), std::strtold(text.c_str(), nullptr)) << k;
  }
  for (int k = 32; k < 512; k += 32) {
    const std::string text = "1e" + std::to_string(k);
    EXPECT_EQ(engine::ScaleByPowerOfTen(1.0L, k), std::strtold(text.c_str(), nullptr)) << k;
  }
  for (int k = 512; k <= 4608; k += 512) {
    const std::string text = "1e" + std::to_string(k);
    EXPECT_EQ(engine::ScaleByPowerOfTen(1.0L, k), std::strtold(text.c_str(), nullptr)) << k;
  }
}

TEST(ScaleByPowerOfTen, AppliesTheFactorsInTurn) {
  // 10^45 as 10^13 then 10^32, each product rounded in turn.
  const long double expected = (3.0L * 1e13L) * 1e32L;
  EXPECT_EQ(engine::ScaleByPowerOfTen(3.0L, 45), expected);
  EXPECT_EQ(engine::ScaleByPowerOfTen(3.0L, -45), (3.0L / 1e13L) / 1e32L);
  EXPECT_EQ(engine::ScaleByPowerOfTen(0.0L, 10000), 0.0L);
}

TEST(StoreDouble, OverflowIsAnArithmeticError) {
  EXPECT_EQ(engine::StoreDouble(1e308L), 1e308);
  EXPECT_EQ(engine::StoreDouble(1e-400L), 0.0);
  EXPECT_EQ(engine::StoreDouble(HUGE_VALL), HUGE_VAL);  // already infinite: no new fault
  try {
    engine::StoreDouble(1e400L);
    FAIL() << "no overflow";
  } catch (const engine::ArithmeticError& e) {
    EXPECT_EQ(e.fault(), engine::ArithmeticFault::Overflow);
    EXPECT_STREQ(e.what(), "浮動小数点数のオーバーフロー");
  }
}

TEST(FaultWatch, NamesTheRaisedFault) {
  struct Case {
    int flag;
    const char* message;
  };
  for (const Case& c : {Case{FE_DIVBYZERO, "0 による浮動小数点数除算"},
                        Case{FE_INVALID, "不正な浮動小数点数演算命令"},
                        Case{FE_OVERFLOW, "浮動小数点数のオーバーフロー"}}) {
    const engine::FaultWatch watch;
    EXPECT_FALSE(watch.Raised());
    std::feraiseexcept(c.flag);
    EXPECT_TRUE(watch.Raised());
    try {
      watch.ThrowIfRaised();
      ADD_FAILURE() << "nothing thrown for " << c.message;
    } catch (const engine::ArithmeticError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_FALSE(watch.Raised());
  }
}

// Each fault made by an operation in the x87 unit and in SSE, which keep their flags apart,
// and the flags that are no fault (underflow, inexact) in both.
TEST(FaultWatch, SeesTheFaultsOfEitherUnitAndNoOthers) {
  volatile long double zeroExtended = 0;
  volatile long double hugeExtended = 1e4000L;
  volatile long double tinyExtended = 1e-4000L;
  volatile double zero = 0;
  volatile double huge = 1e300;
  volatile double tiny = 1e-300;
  volatile long double sinkExtended = 0;
  volatile double sink = 0;
  using Fault = engine::ArithmeticFault;
  struct Case {
    const char* name;
    std::function<void()> operation;
    std::optional<Fault> fault;
  };
  const Case cases[] = {
      {"x87 0/0", [&] { sinkExtended = zeroExtended / zeroExtended; }, Fault::InvalidOperation},
      {"x87 1/0", [&] { sinkExtended = 1 / zeroExtended; }, Fault::DivisionByZero},
      {"x87 overflow", [&] { sinkExtended = hugeExtended * hugeExtended; }, Fault::Overflow},
      {"x87 underflow", [&] { sinkExtended = tinyExtended * tinyExtended; }, std::nullopt},
      {"SSE 0/0", [&] { sink = zero / zero; }, Fault::InvalidOperation},
      {"SSE 1/0", [&] { sink = 1 / zero; }, Fault::DivisionByZero},
      {"SSE overflow", [&] { sink = huge * huge; }, Fault::Overflow},
      {"SSE underflow", [&] { sink = tiny * tiny; }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::FaultWatch watch;
    c.operation();
    EXPECT_EQ(watch.Raised(), c.fault.has_value());
    try {
      watch.ThrowIfRaised();
      EXPECT_FALSE(c.fault.has_value()) << "nothing thrown";
    } catch (const engine::ArithmeticError& e) {
      EXPECT_EQ(std::optional<Fault>(e.fault()), c.fault);
    }
    EXPECT_FALSE(watch.Raised());
    std::feclearexcept(FE_ALL_EXCEPT);
  }
}

}  // namespace
