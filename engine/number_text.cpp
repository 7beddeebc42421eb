#include "engine/number_text.h"

#include <emmintrin.h>  // SSE2, which the engine needs anyway

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/arithmetic.h"
#include "engine/float_environment.h"

namespace engine {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// floor(log10(a)) + 1 for a finite a > 0, exactly: 10^(E-1) <= a < 10^E.
int DecimalExponent(long double a) {
  const long double l = log10l(a);
  const long double f = floorl(l);
  const long double frac = l - f;
  if (frac > 1e-9L && frac < 1.0L - 1e-9L) {
    return static_cast<int>(f) + 1;
  }
  // Next to a power of ten: let the exact decimal conversion decide.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.30Le", a);
  const char* e = buffer;
  while (*e != 'e') {
    ++e;
  }
  return std::atoi(e + 1) + 1;
}

__extension__ using UInt128 = unsigned __int128;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of n ending just before end, two at a time; returns where they start.
char* WriteDigitsBackwards(char* end, std::uint64_t n) {
  while (n >= 100) {
    const auto pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    *--end = kDigitPairs[pair + 1];
    *--end = kDigitPairs[pair];
  }
  if (n >= 10) {
    *--end = kDigitPairs[n * 2 + 1];
    *--end = kDigitPairs[n * 2];
  } else {
    *--end = static_cast<char>('0' + n);
  }
  return end;
}

// The decimal digits of n, 1 for 0.
int DigitCount(std::uint64_t n) {
  static constexpr std::uint64_t kPowers[] = {1,
                                              10,
                                              100,
                                              1000,
                                              10000,
                                              100000,
                                              1000000,
                                              10000000,
                                              100000000,
                                              1000000000,
                                              10000000000,
                                              100000000000,
                                              1000000000000,
                                              10000000000000,
                                              100000000000000,
                                              1000000000000000,
                                              10000000000000000,
                                              100000000000000000,
                                              1000000000000000000,
                                              10000000000000000000ULL};
  // floor(log10(2^(w-1))) + 1 by 1233/4096 for log10(2), one short below the next power.
  const int w = std::bit_width(n | 1);
  const int estimate = ((w - 1) * 1233 >> 12) + 1;
  return estimate + (estimate < 20 && n >= kPowers[estimate] ? 1 : 0);
}

// The decimal digits of n (< 10^8) in the bytes of the result, the first digit in the lowest
// byte: both halves of 4 digits at once, split into pairs and the pairs into digits, each
// division by 100 or 10 a multiplication and shift that is exact in this range.
[[gnu::always_inline]] inline std::uint64_t EightDigitValues(std::uint32_t n) {
  const std::uint64_t merged = (n / 10000) | (static_cast<std::uint64_t>(n % 10000) << 32);
  const std::uint64_t hundreds = ((merged * 10486) >> 20) & ((0x7FULL << 32) | 0x7FULL);
  const std::uint64_t pairs = (merged - hundreds * 100) << 16 | hundreds;
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  return (pairs - tens * 10) << 8 | tens;
}

constexpr std::uint64_t kZeros = 0x3030303030303030ULL;

// The same as 8 ASCII digits.
[[gnu::always_inline]] inline std::uint64_t EightDigits(std::uint32_t n) {
  return EightDigitValues(n) + kZeros;
}

// Writes the bytes of v from out on, as many as it holds.
void Store(char* out, std::uint64_t v) { std::memcpy(out, &v, sizeof v); }

// The two digits of n (< 100) from out on.
void StorePair(char* out, std::uint64_t n) { std::memcpy(out, kDigitPairs + n * 2, 2); }

// The decimal digits of n from out on, without leading zeros; returns their end. Short
// numbers from the table of pairs, those below 10^8 from one register of eight, shifted past
// its leading zeros. Up to 8 bytes beyond the end may be overwritten.
[[gnu::always_inline]] inline char* WriteWhole(char* out, std::uint64_t n) {
  if (n < 100) {
    // "0n" for n < 10: its second byte alone.
    std::memcpy(out, kDigitPairs + n * 2 + (n < 10 ? 1 : 0), 2);
    return out + (n < 10 ? 1 : 2);
  }
  if (n < 10000) {
    const std::uint64_t hundreds = n / 100;
    std::memcpy(out, kDigitPairs + hundreds * 2 + (hundreds < 10 ? 1 : 0), 2);
    out += hundreds < 10 ? 1 : 2;
    StorePair(out, n - hundreds * 100);
    return out + 2;
  }
  const int count = DigitCount(n);
  if (n < 100000000) {
    Store(out, EightDigits(static_cast<std::uint32_t>(n)) >> (8 * (8 - count)));
    return out + count;
  }
  WriteDigitsBackwards(out + count, n);
  return out + count;
}

// The longest text WriteFixed writes: DBL_MAX has 309 digits before the point.
constexpr std::size_t kFixedRoom = 400;

// "%.*f": the exact binary value rounded to `decimals` places, ties to even. Below 2^52 and
// 2^62 / 10^decimals this is done in integers: a = m 2^-s with m < 2^53 and s > 0, so
// a 10^d = m 10^d 2^-s, and m 10^d < 2^87 fits 128 bits. Writes at most kFixedRoom
// characters from out (the integers' stores of 8 bytes stay within it); returns their end.
// The places are a constant of each call, so that every division is by a constant. Either
// way gives the same text.
template <int decimals>
char* WriteFixed(char* out, double value) {
  static_assert(decimals == 1 || decimals == 10);
  constexpr std::uint64_t kScale = decimals == 1 ? 10 : 10000000000;
  constexpr double kLimit = std::min(0x1p52, 0x1p62 / static_cast<double>(kScale));
  const double magnitude = std::fabs(value);
  if (magnitude >= 0x1p-60 && magnitude < kLimit) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const std::uint64_t significand = (bits & 0x000FFFFFFFFFFFFFULL) | (1ULL << 52);
    const int shift = 1075 - static_cast<int>(bits >> 52);  // magnitude = significand 2^-shift
    // The scaled value m 10^d to one bit below the unit, q = 2 r + h with r its whole part
    // and h the half, and whether anything lies below that bit: r rounds up when h is set
    // and either the rest is not zero or r is odd, and (q + 1) / 2 is r + 1 exactly then. q
    // is at most 2 a 10^d < 2^64 - 2, so q + 1 does not overflow. 10^d is 2^d times an odd
    // number, so m 10^d ends in d more zero bits than m: the rest is zero exactly when they
    // reach the bit below the half.
    const bool sticky = std::countr_zero(significand) + decimals < shift - 1;
    std::uint64_t q = 0;
    if constexpr (decimals == 1) {
      // 10 m < 2^57 fits 64 bits, and a shift of 63 already leaves nothing of it.
      q = (significand * kScale) >> std::min(shift - 1, 63);
    } else {
      q = static_cast<std::uint64_t>(static_cast<UInt128>(significand) * kScale >> (shift - 1));
    }
    const std::uint64_t rounded = (q + (((q >> 1) | (sticky ? 1 : 0)) & 1)) >> 1;
    const std::uint64_t whole = rounded / kScale;
    const std::uint64_t places = rounded - whole * kScale;
    char* p = out;
    *p = '-';
    p += std::signbit(value) ? 1 : 0;
    p = WriteWhole(p, whole);
    *p++ = '.';
    if constexpr (decimals == 1) {
      *p++ = static_cast<char>('0' + places);
    } else {
      // Two places from the table and eight from a register, leading zeros and all.
      const std::uint64_t first = places / 100000000;
      StorePair(p, first);
      Store(p + 2, EightDigits(static_cast<std::uint32_t>(places - first * 100000000)));
      p += 10;
    }
    return p;
  }
  return std::to_chars(out, out + kFixedRoom, value, std::chars_format::fixed, decimals).ptr;
}

}  // namespace

namespace {

// A full-width digit, letter or sign (U+FF01 to U+FF5E) or the ideographic space: in the
// window's proportional face "４５" looks like "45", so the refusal says what it saw.
bool HasFullWidthForm(std::string_view text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if ((byte(0) & 0xF0) != 0xE0 || (byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80) {
      continue;
    }
    const unsigned code = ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    if ((code >= 0xFF01 && code <= 0xFF5E) || code == 0x3000) {
      return true;
    }
  }
  return false;
}

std::string NotANumberMessage(std::string_view text) {
  std::string message = "'" + std::string(text) + "' は浮動小数点数ではありません";
  if (HasFullWidthForm(text)) {
    message += "\n全角の数字・記号・空白が含まれています。半角で入力してください";
  }
  return message;
}

}  // namespace

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error(NotANumberMessage(text)), text_(text) {}

long double ParseDecimal(std::string_view text) {
  const FloatEnvironment environment;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') {
    ++i;
  }
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long double mantissa = 0.0L;
  int fractionDigits = 0;
  bool anyMantissa = false;
  while (i < n && IsDigit(text[i])) {
    mantissa = mantissa * 10 + (text[i] - '0');
    anyMantissa = true;
    ++i;
  }
  if (i < n && text[i] == '.') {
    anyMantissa = true;
    ++i;
    while (i < n && IsDigit(text[i])) {
      mantissa = mantissa * 10 + (text[i] - '0');
      ++fractionDigits;
      ++i;
    }
  }
  if (!anyMantissa) {
    throw ConversionError(text);
  }
  int exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    while (i < n && IsDigit(text[i]) && exponent < 500) {
      exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negativeExponent) {
      exponent = -exponent;
    }
  }
  while (i < n && text[i] == ' ') {
    ++i;
  }
  if (i != n || std::isinf(mantissa)) {
    throw ConversionError(text);
  }
  long double value = ScaleByPowerOfTen(mantissa, exponent - fractionDigits);
  if (std::isinf(value)) {
    throw ConversionError(text);
  }
  return negative ? -value : value;
}

double ParseDecimalToDouble(std::string_view text) {
  const FloatEnvironment environment;
  return StoreDouble(ParseDecimal(text));
}

namespace {

// E = floor(log10(a)) + 1 for a finite a > 0, and a 10^(18 - E) rounded to an integer. With
// 2^(b-1) <= a < 2^b and k = floor((b - 1) log10(2)), 10^k <= a < 10^(k+2): E is k + 1 or
// k + 2, and the scaled value tells which, except right at the power of ten.
int DecimalExponentAndDigits(double magnitude, long double& scaled) {
  const long double a = magnitude;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  int binary = static_cast<int>(bits >> 52) - 1022;
  if ((bits >> 52) == 0) {
    std::frexp(magnitude, &binary);  // subnormal
  }
  // For a double, (b - 1) log10(2) is an integer only at 0 and never within 4e-4 of one.
  const double estimate = (binary - 1) * 0.30102999566398120;
  const int k = static_cast<int>(estimate) - (estimate < 0 ? 1 : 0);
  // Three correctly rounded factors and products leave the scaled value within a few
  // units of 2^-64 of its size, less than 1 at 10^18.
  constexpr long double kTop = 1e18L;
  constexpr long double kSlack = 16;
  for (int e = k + 1; e <= k + 2; ++e) {
    scaled = rintl(ScaleByPowerOfTen(a, 18 - e));
    if (scaled < kTop - kSlack) {
      return e;  // a < 10^e for certain
    }
    if (scaled <= kTop + kSlack) {
      break;  // right at 10^e
    }
  }
  const int e = DecimalExponent(a);
  scaled = rintl(ScaleByPowerOfTen(a, 18 - e));
  return e;
}

// The 16 bytes of "0" and the 15 digits of n (10^14 <= n < 10^15), in the order they are
// written, and how many of the 15 are left without the trailing zeros. The digits' values
// end in as many zero bytes as n ends in zeros; its first digit is not 0, so they stop there.
UInt128 SixteenDigits(std::uint64_t n, std::size_t& significant) {
  const auto high = static_cast<std::uint32_t>(n / 100000000);  // 7 digits and a "0"
  const auto low = static_cast<std::uint32_t>(n % 100000000);
  // The two halves side by side in the 64-bit lanes, split as EightDigitValues splits one:
  // into 4 digits by 2^45 / 10^4 rounded up, exact below 10^8; the 4 digits in the 16-bit
  // lanes into pairs by (x 5243) >> 19, exact below 43699; the pairs into digits by
  // (y 6554) >> 16, exact below 16389. The lanes that hold nothing stay 0.
  const __m128i halves = _mm_set_epi64x(low, high);
  const __m128i fours = _mm_srli_epi64(_mm_mul_epu32(halves, _mm_set1_epi64x(0xD1B71759)), 45);
  const __m128i lastFours = _mm_sub_epi32(halves, _mm_mul_epu32(fours, _mm_set1_epi64x(10000)));
  const __m128i quads = _mm_or_si128(fours, _mm_slli_epi64(lastFours, 32));
  const __m128i firstPairs = _mm_srli_epi16(_mm_mulhi_epu16(quads, _mm_set1_epi16(5243)), 3);
  const __m128i lastPairs = _mm_sub_epi16(quads, _mm_mullo_epi16(firstPairs, _mm_set1_epi16(100)));
  const __m128i pairs = _mm_or_si128(firstPairs, _mm_slli_epi32(lastPairs, 16));
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  const __m128i units = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
  const __m128i values = _mm_or_si128(tens, _mm_slli_epi16(units, 8));
  // A set bit for each digit that is not 0: the trailing zeros are the clear bits at the top.
  const auto nonZero =
      static_cast<std::uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(values, _mm_setzero_si128())));
  significant = static_cast<std::size_t>(15 - (std::countl_zero(nonZero << 16)));
  const __m128i text = _mm_add_epi8(values, _mm_set1_epi8('0'));
  const auto first = static_cast<std::uint64_t>(_mm_cvtsi128_si64(text));
  const auto last = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(text, text)));
  return static_cast<UInt128>(last) << 64 | first;
}

// Writes the bytes of v from out on, as many as it holds.
void Store(char* out, UInt128 v) { std::memcpy(out, &v, sizeof v); }

// A decimal exponent's digits (n < 1000) from out on; returns their end.
char* WriteExponent(char* out, unsigned n) {
  if (n < 10) {
    *out = static_cast<char>('0' + n);
    return out + 1;
  }
  if (n < 100) {
    StorePair(out, n);
    return out + 2;
  }
  *out = static_cast<char>('0' + n / 100);
  StorePair(out + 1, n % 100);
  return out + 3;
}

// The first 15 significant digits as the extended scaling gives them: a 10^(18 - E) rounded
// to an integer, rounded on to 15 digits by its 16th digit alone.
void FifteenDigitsExtended(double magnitude, std::uint64_t& digits15, int& e) {
  long double scaled = 0;
  e = DecimalExponentAndDigits(magnitude, scaled);
  if (scaled >= 1e18L) {
    scaled /= 10;
    ++e;
  }
  const auto n = static_cast<std::uint64_t>(scaled);
  digits15 = n / 1000;
  if ((n / 100) % 10 >= 5) {
    ++digits15;
    if (digits15 == 1000000000000000ULL) {
      digits15 = 100000000000000ULL;
      ++e;
    }
  }
}

// 10^p as P 2^b with P in [2^127, 2^128), rounded down, for p from kLowestPower on: from 1 by
// exact multiplications and divisions by 10 of the integer, each rounded down, so that P
// falls short by under one unit for each step from 10^0, 2^-118 of it at most.
constexpr int kLowestPower = -300;
constexpr int kHighestPower = 340;
struct PowerOfTen {
  UInt128 p;
  int b;
};
struct PowerTable {
  PowerOfTen entry[kHighestPower - kLowestPower + 1];
};
constexpr UInt128 kTopBit = static_cast<UInt128>(1) << 127;

constexpr PowerTable MakePowerTable() {
  PowerTable t{};
  const PowerOfTen one{kTopBit, -127};
  t.entry[-kLowestPower] = one;
  PowerOfTen x = one;
  for (int p = 1; p <= kHighestPower; ++p) {
    if (x.p < kTopBit / 5 * 8) {  // 1.25 P < 2^128: P 10/8
      x = {x.p + (x.p >> 2), x.b + 3};
    } else {  // P 10/16
      x = {(x.p >> 3) * 5 + ((x.p & 7) * 5 >> 3), x.b + 4};
    }
    t.entry[p - kLowestPower] = x;
  }
  x = one;
  for (int p = -1; p >= kLowestPower; --p) {
    const UInt128 fifth = x.p / 5;
    const UInt128 rest = x.p % 5;
    if (x.p >= kTopBit / 4 * 5) {  // 0.8 P >= 2^127: P 8/10
      x = {fifth * 4 + rest * 4 / 5, x.b - 3};
    } else {  // P 16/10
      x = {fifth * 8 + rest * 8 / 5, x.b - 4};
    }
    t.entry[p - kLowestPower] = x;
  }
  return t;
}
constexpr PowerTable kPowersOfTen = MakePowerTable();

// The same digits by exact integer arithmetic, for a normal or subnormal magnitude; false when
// the value lies so near a rounding boundary of the extended scaling that only it can say.
//
// y = a 10^(15 - E) is formed from a = m 2^q and the table's P 2^b as T 2^-s with T the
// product m P short of its low 64 bits: y - 2^-62 < T 2^-s <= y for y < 2^50. E starts from
// the binary exponent, at most the true one, and is raised when y reaches 10^15. The extended
// scaling's integer n lies within 1.5 of 1000 y, so its 16th digit is 5 or more exactly when
// the fraction of y is 1/2 or more, unless that fraction lies within 0.0015 of 1/2: those go
// to the extended scaling. Next to a whole y both give the same digits (9 rounding up, 0
// not), and a y that rounds up to 10^15 becomes 10^14 with E + 1 in both.
bool FifteenDigitsExact(double magnitude, std::uint64_t& digits15, int& e) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int field = static_cast<int>(bits >> 52);
  std::uint64_t m = bits & 0x000FFFFFFFFFFFFFULL;
  int q = field - 1075;
  if (field == 0) {
    const int shift = std::countl_zero(m) - 11;  // m has its top bit at 52 after the shift
    m <<= shift;
    q = -1074 - shift;
  } else {
    m |= 1ULL << 52;
  }
  const int binary = q + 52;          // 2^binary <= a < 2^(binary + 1)
  e = ((binary * 315653) >> 20) + 1;  // floor(binary log10(2)) + 1 for |binary| <= 2620
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int power = 15 - e;
    if (power < kLowestPower || power > kHighestPower) {
      return false;
    }
    const PowerOfTen& ten = kPowersOfTen.entry[power - kLowestPower];
    const auto high = static_cast<std::uint64_t>(ten.p >> 64);
    const auto low = static_cast<std::uint64_t>(ten.p);
    const UInt128 t = static_cast<UInt128>(m) * high + ((static_cast<UInt128>(m) * low) >> 64);
    const int s = -(64 + q + ten.b);
    if (s < 54 || s > 120) {
      return false;
    }
    const auto whole = static_cast<std::uint64_t>(t >> s);
    if (whole >= 1000000000000000ULL) {
      ++e;
      continue;
    }
    if (whole < 100000000000000ULL) {
      return false;
    }
    const auto fraction = static_cast<std::uint64_t>(t << (128 - s) >> 64);  // 2^-64 units
    constexpr std::uint64_t kHalf = 1ULL << 63;
    constexpr std::uint64_t kDoubt = 1ULL << 56;  // 0.0039
    if (fraction - (kHalf - kDoubt) < 2 * kDoubt) {
      return false;
    }
    digits15 = whole + (fraction >= kHalf ? 1 : 0);
    if (digits15 == 1000000000000000ULL) {
      digits15 = 100000000000000ULL;
      ++e;
    }
    return true;
  }
  return false;
}

// Room for what WriteGeneral writes: "-0.000" and 15 digits, or a sign, 15 digits, a point
// and "E-324", with the bytes beyond the end that the 16-byte stores of digits may touch.
constexpr std::size_t kGeneralRoom = 48;

// The text of value from its 15 digits and decimal exponent, from out on; returns its end.
// The digits are stored 16 bytes at a time, never read back, and the end set after them:
// the digits past the last significant one are zeros, the whole part's included.
char* WriteDigits(char* out, double value, std::uint64_t digits15, int e) {
  std::size_t size = 0;
  const UInt128 d = SixteenDigits(digits15, size);  // byte 0 is "0", byte k + 1 the digit k
  char* p = out;
  *p = '-';
  p += value < 0 ? 1 : 0;
  if (e > 15 || e < -3) {
    *p++ = static_cast<char>(d >> 8);
    if (size > 1) {
      *p++ = '.';
      Store(p, d >> 16);
      p += size - 1;
    }
    *p++ = 'E';
    if (e - 1 < 0) {
      *p++ = '-';
    }
    p = WriteExponent(p, static_cast<unsigned>(e - 1 < 0 ? 1 - e : e - 1));
  } else if (e > 0) {
    const auto intDigits = static_cast<std::size_t>(e);
    Store(p, d >> 8);
    if (size <= intDigits) {
      p += intDigits;
    } else {
      Store(p + intDigits + 1, d >> (8 * (intDigits + 1)));
      p[intDigits] = '.';
      p += size + 1;
    }
  } else {
    std::memcpy(p, "0.000", 5);
    p += 2 - e;
    Store(p, d >> 8);
    p += size;
  }
  return p;
}

// The text of 0, NAN or an infinity; null for a finite non-zero value.
const char* SpecialText(double value) {
  if (value == 0) {
    return "0";
  }
  if (std::isnan(value)) {
    return "NAN";
  }
  if (std::isinf(value)) {
    return value > 0 ? "INF" : "-INF";
  }
  return nullptr;
}

// The text of 0, NAN or an infinity from out on; returns its end.
[[gnu::noinline]] char* WriteZeroOrNonFinite(char* out, double value) {
  const char* special = SpecialText(value);
  const std::size_t size = std::strlen(special);
  std::memcpy(out, special, size);
  return out + size;
}

// The text of a finite magnitude other than 0 from the digits of the extended scaling.
[[gnu::noinline]] char* WriteGeneralFromExtended(char* out, double value) {
  std::uint64_t digits15 = 0;
  int e = 0;
  FifteenDigitsExtended(std::fabs(value), digits15, e);
  return WriteDigits(out, value, digits15, e);
}

// General number text from out on, at most kGeneralRoom characters; returns its end. The
// rare texts are written apart, so that the usual path calls nothing and keeps its values
// in registers.
template <bool kExtendedOnly = false>
char* WriteGeneral(char* out, double value) {
  const double magnitude = std::fabs(value);
  std::uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  // 0 wraps round to the top and the infinities and NANs lie at or above it: one test.
  if (bits - 1 >= 0x7FF0000000000000ULL - 1) [[unlikely]] {
    return WriteZeroOrNonFinite(out, value);
  }
  if constexpr (!kExtendedOnly) {
    std::uint64_t digits15 = 0;
    int e = 0;
    if (FifteenDigitsExact(magnitude, digits15, e)) [[likely]] {
      return WriteDigits(out, value, digits15, e);
    }
  }
  return WriteGeneralFromExtended(out, value);
}

}  // namespace

void AppendGeneral(std::string& out, double value) {
  char buffer[kGeneralRoom];
  out.append(buffer, WriteGeneral(buffer, value));
}

void AppendGeneralExtended(std::string& out, double value) {
  char buffer[kGeneralRoom];
  out.append(buffer, WriteGeneral<true>(buffer, value));
}

std::string FormatGeneral(double value) {
  const FloatEnvironment environment;
  std::string out;
  AppendGeneral(out, value);
  return out;
}

static_assert(kResultRowRoom >= 2 * kFixedRoom + 2 * kGeneralRoom + 3);

std::size_t WriteResultRow(const CalcState& state, char* row) {
  char* p = WriteFixed<1>(row, state.Temp);
  *p++ = ' ';
  p = WriteFixed<10>(p, state.Ef);
  *p++ = ' ';
  p = WriteGeneral(p, state.Nt);
  *p++ = ' ';
  p = WriteGeneral(p, state.Pt);
  return static_cast<std::size_t>(p - row);
}

void WriteResultRow(const CalcState& state, std::string& row) {
  // Written in one buffer and handed over at once.
  char buffer[kResultRowRoom];
  row.assign(buffer, WriteResultRow(state, buffer));
}

std::string FormatResultRow(const CalcState& state) {
  const FloatEnvironment environment;
  std::string row;
  row.reserve(80);
  WriteResultRow(state, row);
  return row;
}

}  // namespace engine
