#include "engine/arithmetic.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/exp_tables.h"
#include "engine/float_environment.h"
#include "engine/quad.h"

namespace engine {
namespace {

constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The fault flags raised in either unit, as fetestexcept(kFaultFlags) gives them (the x87
// status word and MXCSR keep them in the same bits) without the call into the library.
int RaisedFaultFlags() {
  static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08);
  std::uint16_t status = 0;
  std::uint32_t mxcsr = 0;
  asm volatile("fnstsw %0" : "=a"(status) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
  return static_cast<int>((status | mxcsr) & kFaultFlags);
}

const char* FaultMessage(ArithmeticFault fault) {
  switch (fault) {
    case ArithmeticFault::InvalidOperation:
      return "不正な浮動小数点数演算命令";
    case ArithmeticFault::DivisionByZero:
      return "0 による浮動小数点数除算";
    case ArithmeticFault::Overflow:
      return "浮動小数点数のオーバーフロー";
  }
  return "";
}

// ---- exponential ---------------------------------------------------------------------------
//
// exp(x) = 2^m * 2^(j/1024) * exp(r) with |r| <= ln2/2048. The table entries and exp(r) are
// carried as unevaluated sums of two extended values, which leaves the result within about
// 2^-83 of the truth (relative); when that is too close to a rounding boundary of the 64-bit
// significand to decide, the quadruple-precision path decides instead (about one call in a
// thousand in a sweep).
//
// The error of hi + lo before the scaling, absolute, |hi| < 2.001 and u = 2^-64:
//   k: |x 1024/ln2 - k| <= 1/2 + 2^-39, so |r| < 2^-11.52 and |k| < 2^24.
//   r: a = x - k part1 exact; b = k part2 + k part3 within 2^-89; rHead + rRest within
//      2^-88 of a - b, the rounded r within 2^-75.4. The parts' sum is within 2^-100 of
//      ln2/1024 (the tables' test): k times that, 2^-86.5 more.
//   series: the missing r^7/5040 under 2^-92; r's rounding through the derivative r,
//      2^-86.9; the evaluation under 4.5 u of poly < 2^-24, 2^-85.9.
//   products: head rHead exact; t.hi for head + mid on rRest + poly (< 2^-23.5) off by
//      lo + 2^-96, 2^-87.5; the roundings of rRest + poly, of its product with t.hi and of
//      rest, each 2^-86.5; mid (1 + rHead) within 2^-95.
// The terms of r and the series twice (2^(j/1024) < 2) and the products: under 2^-83, far
// inside kErrorBound. hi + lo is exactPart + rest exactly (Fast2Sum, |rest| < |exactPart|).

constexpr int kTableBits = 10;
constexpr int kTableSize = 1 << kTableBits;

// The tables, made once in quadruple precision (scripts/make_exp_tables.cpp) rather than at
// every start of a process.
using ExpEntry = exp_tables::ExtendedEntry;
static_assert(std::size(exp_tables::kExtended) == kTableSize);

// Beyond these the result is 0 or +infinity for certain; between them and the fast range the
// result is subnormal or near the overflow threshold, and the slow path rounds it.
constexpr long double kFastLow = -11355.0L;
constexpr long double kFastHigh = 11356.0L;
constexpr long double kZeroBelow = -11410.0L;
constexpr long double kInfinityAbove = 11357.0L;

// The series' coefficients, rounded to extended at compile time: under -frounding-math an
// inexact quotient of literals is otherwise divided again at every call, four divisions in
// the chain of each exponential.
constexpr long double kSixth = 1.0L / 6;
constexpr long double kTwentyFourth = 1.0L / 24;
constexpr long double k120th = 1.0L / 120;
constexpr long double k720th = 1.0L / 720;

// 2^m for m within the normal exponent range, built from its bits.
inline long double PowerOfTwo(int m) {
  struct Bits {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
  } bits{0x8000000000000000ULL, static_cast<std::uint16_t>(m + 16383)};
  long double result = 0.0L;
  std::memcpy(&result, &bits, 10);
  return result;
}

bool FastExp(long double x, long double& result) {
  // Adding 1.5 * 2^63 rounds to an integer (nearest even) that then stands in the low bits
  // of the significand; rintl and a conversion to int would cost more than the rest.
  constexpr long double kRoundingShift = 0x3p62L;
  const long double shifted = x * exp_tables::kInvLn2Scaled + kRoundingShift;
  const long double kReal = shifted - kRoundingShift;
  std::uint64_t significand = 0;
  std::memcpy(&significand, &shifted, sizeof significand);
  const auto k = static_cast<std::int32_t>(static_cast<std::uint32_t>(significand));
  const int j = k & (kTableSize - 1);
  const int m = (k - j) / kTableSize;
  const ExpEntry& t = exp_tables::kExtended[j];

  // r = x - k ln2/1024 = rHead + rRest, rHead on the grid of 2^-31 so that its product with
  // the table's 32-bit head is exact. x - k*part1 is exact (Sterbenz), k*part1 and k*part2
  // are exact; adding 1.5 * 2^32 rounds to the grid.
  constexpr long double kHeadShift = 0x3p31L;
  const long double a = x - kReal * exp_tables::kLn2Part1;
  const long double b = kReal * exp_tables::kLn2Part2 + kReal * exp_tables::kLn2Part3;
  const long double r = a - b;
  const long double rHead = (a + kHeadShift) - kHeadShift;
  const long double rRest = (a - rHead) - b;

  // exp(r) - 1 - r, Estrin's order for a shorter chain.
  const long double r2 = r * r;
  const long double poly =
      r2 * (0.5L + r * kSixth) + (r2 * r2) * ((kTwentyFourth + r * k120th) + r2 * k720th);

  // 2^(j/1024) exp(r) = (head + mid)(1 + rHead + rRest + poly): head + head*rHead is exact,
  // and t.hi stands in for head + mid where it multiplies only the small terms.
  const long double mid = t.hiTail + t.lo;
  const long double exactPart = t.hiHead + t.hiHead * rHead;
  const long double rest = t.hi * (rRest + poly) + (mid + mid * rHead);
  const long double hi = exactPart + rest;
  const long double lo = rest - (hi - exactPart);

  // hi is the nearest extended value to hi + lo. The rounding of the true value is hi unless
  // the true value lies beyond the half-way point to a neighbour; decide only when lo keeps
  // clear of it by more than the error bound. Below a power of two the half-way point is
  // nearer, so those few cases go to the slow path.
  constexpr long double kErrorBound = 0x1p-76L;  // absolute, for hi below 2.01
  const long double halfUlp = hi >= 2.0L ? 0x1p-63L : (hi >= 1.0L ? 0x1p-64L : 0x1p-65L);
  if (fabsl(lo) > halfUlp - kErrorBound || hi == 1.0L || hi == 2.0L) {
    return false;
  }
  result = hi * PowerOfTwo(m);
  return true;
}

}  // namespace

ArithmeticError::ArithmeticError(ArithmeticFault fault)
    : std::runtime_error(FaultMessage(fault)), fault_(fault) {}

std::string TemperatureText(double temperature) {
  char text[400];  // DBL_MAX has 309 digits before the point
  std::snprintf(text, sizeof text, "%.1f", temperature);
  return text;
}

ArithmeticError ArithmeticError::AtTemperature(double temperature) const {
  return temperature_ ? *this : ArithmeticError(fault_, temperature);
}

ArithmeticError::ArithmeticError(ArithmeticFault fault, double temperature)
    : std::runtime_error(std::string(FaultMessage(fault)) + "（温度 " +
                         TemperatureText(temperature) + " K）"),
      fault_(fault),
      temperature_(temperature) {}

double StoreDouble(long double value) {
  const auto stored = static_cast<double>(value);
  if (std::isinf(stored) && std::isfinite(value)) {
    throw ArithmeticError(ArithmeticFault::Overflow);
  }
  return stored;
}

FaultWatch::FaultWatch() {
  // Clearing costs far more than looking, and the flags are nearly always clear.
  if (RaisedFaultFlags() != 0) {
    std::feclearexcept(kFaultFlags);
  }
}

bool FaultWatch::Raised() const { return RaisedFaultFlags() != 0; }

void FaultWatch::ThrowIfRaised() const { ThrowIfFaultRaised(); }

void ThrowIfFaultRaised() {
  const int raised = RaisedFaultFlags();
  if (raised == 0) {
    return;
  }
  std::feclearexcept(kFaultFlags);
  // An infinity or a NaN made by the first fault raises nothing further of these kinds,
  // except an invalid operation on it, so the other kinds take precedence.
  if (raised & FE_DIVBYZERO) {
    throw ArithmeticError(ArithmeticFault::DivisionByZero);
  }
  if (raised & FE_OVERFLOW) {
    throw ArithmeticError(ArithmeticFault::Overflow);
  }
  throw ArithmeticError(ArithmeticFault::InvalidOperation);
}

long double ExpExtendedReference(long double x) {
  if (std::isnan(x)) {
    return x;
  }
  std::fexcept_t saved;
  std::fegetexceptflag(&saved, FE_ALL_EXCEPT);
  const auto result = static_cast<long double>(expq(static_cast<__float128>(x)));
  std::fesetexceptflag(&saved, FE_ALL_EXCEPT);
  return result;
}

long double ExpExtended(long double x) {
  if (x > kFastLow && x < kFastHigh) {
    long double result;
    if (FastExp(x, result)) {
      return result;
    }
    return ExpExtendedReference(x);
  }
  if (std::isnan(x)) {
    return x;
  }
  if (x < kZeroBelow) {
    return 0.0L;
  }
  if (x > kInfinityAbove) {
    return HUGE_VALL;
  }
  return ExpExtendedReference(x);
}

// ---- powers of ten -------------------------------------------------------------------------

namespace {

// Correctly rounded extended constants (the compiler rounds decimal literals correctly).
constexpr long double kPow10Small[32] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,
                                         1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
                                         1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L,
                                         1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L};
constexpr long double kPow10Medium[16] = {1e0L,   1e32L,  1e64L,  1e96L,  1e128L, 1e160L,
                                          1e192L, 1e224L, 1e256L, 1e288L, 1e320L, 1e352L,
                                          1e384L, 1e416L, 1e448L, 1e480L};
constexpr long double kPow10Large[10] = {1e0L,    1e512L,  1e1024L, 1e1536L, 1e2048L,
                                         1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L};

}  // namespace

long double ScaleByPowerOfTen(long double value, int exponent) {
  if (value == 0.0L) {
    return value;
  }
  const unsigned m =
      exponent < 0 ? 0U - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
  const long double small = kPow10Small[m % 32];
  const long double medium = kPow10Medium[(m / 32) % 16];
  const unsigned largeIndex = m / 512;
  // Past 10^4608 every finite non-zero value leaves the extended range anyway.
  const long double large = largeIndex < 10 ? kPow10Large[largeIndex] : HUGE_VALL;
  // A factor of 1 changes nothing and is left out: the chain of x87 divisions is what a
  // row's number text waits for.
  long double result = value;
  if (exponent >= 0) {
    result *= small;
    if (m >= 32) {
      result = result * medium * large;
    }
    return result;
  }
  result /= small;
  if (m >= 32) {
    result = result / medium / large;
  }
  return result;
}

}  // namespace engine
