#include "engine/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/float_environment.h"

namespace {

using engine::FormatGeneral;
using engine::ParseDecimal;

TEST(FormatGeneral, WorkedExamples) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1e22, "1E22"},
      {1.5e22, "1.5E22"},
      {9.96855152148878e21, "9.96855152148878E21"},
      {1e15, "1E15"},
      {999999999999999.0, "999999999999999"},
      {123.456, "123.456"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {1e-5, "1E-5"},
      {-2.5e-7, "-2.5E-7"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {12345678901.234568, "12345678901.2346"},
      {1e-300, "1E-300"},
      {1.00712850564553e-4, "0.000100712850564553"},
      {9.6470286487046e-5, "9.6470286487046E-5"},
      {1.00101696447613e15, "1.00101696447613E15"},
      {9.88131291682493e-324, "9.88131291682493E-324"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {4420509295560.339, "4420509295560.34"},
      {3828560976.734501, "3828560976.7345"},
      {39.0, "39"},
      {1e16, "1E16"},
      {2e15, "2E15"},
      {100.0, "100"},
      {-45.0, "-45"},
      {1.5, "1.5"},
      {0.5, "0.5"},
      {-0.00012345, "-0.00012345"},
      {123456789012345.0, "123456789012345"},
      {12345678901234.5, "12345678901234.5"},
      {1.23456789012345, "1.23456789012345"},
      {-1.23456789012345e-5, "-1.23456789012345E-5"},
      {1.2e300, "1.2E300"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {HUGE_VAL, "INF"},
      {-HUGE_VAL, "-INF"},
      {std::nan(""), "NAN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatGeneral(c.value), c.text) << c.text;
  }
}

TEST(FormatGeneral, ExactDecimalExponentNextToPowersOfTen) {
  // A floating log10 puts these on the wrong side of the power of ten.
  for (int k = -300; k <= 300; k += 7) {
    const double p = std::stod("1e" + std::to_string(k));
    const double below = std::nextafter(p, 0.0);
    const std::string expected = k > 15 || k < -4 ? "1E" + std::to_string(k) : FormatGeneral(p);
    EXPECT_EQ(FormatGeneral(below), expected) << k;  // rounds up to the power itself
  }
  EXPECT_EQ(FormatGeneral(0.001), "0.001");
  EXPECT_EQ(FormatGeneral(1000.0), "1000");
}

TEST(FormatGeneral, CarryOutOfTheFirstDigit) {
  EXPECT_EQ(FormatGeneral(9.9999999999999995), "10");
  EXPECT_EQ(FormatGeneral(0.99999999999999995), "1");
  EXPECT_EQ(FormatGeneral(999999999999999.9), "1E15");
}

// The row's digits come from exact integer arithmetic, with the extended scaling deciding only
// next to its rounding boundaries: both must give the same text on every kind of value.
TEST(FormatGeneral, ExactDigitsAgreeWithTheExtendedScaling) {
  const engine::FloatEnvironment environment;
  std::mt19937_64 rng(20240611);
  std::vector<double> values;
  for (int i = 0; i < 100000; ++i) {  // every binade, subnormals included
    const std::uint64_t bits = rng();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) {
      values.push_back(v);
    }
  }
  std::uniform_real_distribution<double> decades(-30, 30);  // the densities of rows
  for (int i = 0; i < 100000; ++i) {
    values.push_back(std::pow(10.0, decades(rng)));
  }
  // 15 digits and then a 5: half-way at the 16th digit, and the doubles around it.
  std::uniform_int_distribution<long long> digits(100000000000000LL, 999999999999999LL);
  std::uniform_int_distribution<int> exponent(-320, 300);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = std::to_string(digits(rng)) + "5e" + std::to_string(exponent(rng));
    const double tie = std::strtod(text.c_str(), nullptr);  // stod refuses a subnormal
    double below = tie;
    double above = tie;
    for (int k = 0; k < 3; ++k) {
      values.push_back(below = std::nextafter(below, 0.0));
      values.push_back(above = std::nextafter(above, HUGE_VAL));
    }
    values.push_back(tie);
  }
  for (int k = -323; k <= 308; ++k) {  // powers of ten and their neighbours
    const double p = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
    for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)}) {
      values.push_back(v);
    }
  }
  std::size_t differing = 0;
  for (const double v : values) {
    std::string fast;
    std::string extended;
    engine::AppendGeneral(fast, v);
    engine::AppendGeneralExtended(extended, v);
    if (fast != extended && ++differing <= 10) {
      ADD_FAILURE() << std::hexfloat << v << ": " << fast << " against " << extended;
    }
  }
  EXPECT_EQ(differing, 0U);
}

// The C library's "%.15G" of the exact value, with the exponent written as the rows write it
// ("E21", "E-5" for "E+21", "E-05"), 0 and NAN without a sign; empty when the exact value lies
// within a hundredth of a unit of the 15th digit from a rounding boundary, where the extended
// scaling decides.
std::string PrintfGeneral(double v) {
  if (v == 0) {
    return "0";
  }
  if (std::isnan(v)) {
    return "NAN";
  }
  if (std::isfinite(v)) {
    char exact[64];
    std::snprintf(exact, sizeof exact, "%.24e", std::fabs(v));  // d.dddd...e+XX
    const std::string tail = std::string(exact).substr(16, 9);  // the 16th digit on
    if (std::abs(std::stol(tail) - 500000000) < 10000000) {
      return "";
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.15G", v);
  std::string out(text);
  const std::size_t e = out.find('E');
  if (e != std::string::npos) {
    const bool negative = out[e + 1] == '-';
    const std::string digits = std::to_string(std::stoi(out.substr(e + 2)));
    out = out.substr(0, e + 1) + (negative ? "-" : "") + digits;
  }
  return out;
}

// Every layout of the text: fixed with and without a fraction, below 1 with leading zeros, the
// exponent form on both sides, with every count of significant digits, against the C library.
TEST(FormatGeneral, AgreesWithPrintfAwayFromRoundingBoundaries) {
  const engine::FloatEnvironment environment;
  std::mt19937_64 rng(1879);
  std::vector<double> values = {0.0,
                                -0.0,
                                HUGE_VAL,
                                -HUGE_VAL,
                                std::nan(""),
                                -std::nan(""),
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                std::nextafter(std::numeric_limits<double>::min(), 0.0),
                                std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::max()};
  for (int i = 0; i < 50000; ++i) {  // every binade, subnormals included
    const std::uint64_t bits = rng();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  // Short decimals at every exponent the layouts switch at, so that the trailing zeros of
  // the 15 digits take every count, and their neighbours, which have none.
  std::uniform_int_distribution<long long> mantissa(1, 999999999999999LL);
  std::uniform_int_distribution<int> length(1, 15);
  for (int k = -30; k <= 30; ++k) {
    for (int i = 0; i < 200; ++i) {
      std::string digits = std::to_string(mantissa(rng));
      digits.resize(std::min<std::size_t>(digits.size(), length(rng)));
      const double v = std::strtod((digits + "e" + std::to_string(k)).c_str(), nullptr);
      for (const double w : {v, -v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL)}) {
        values.push_back(w);
      }
    }
  }
  for (int k = -323; k <= 308; ++k) {  // powers of ten and their neighbours
    const double p = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
    for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL), -p}) {
      values.push_back(v);
    }
  }
  std::size_t differing = 0;
  std::size_t compared = 0;
  for (const double v : values) {
    const std::string expected = PrintfGeneral(v);
    if (expected.empty()) {
      continue;
    }
    ++compared;
    std::string text;
    engine::AppendGeneral(text, v);
    if (text != expected && ++differing <= 10) {
      ADD_FAILURE() << std::hexfloat << v << ": " << text << " against " << expected;
    }
  }
  EXPECT_EQ(differing, 0U);
  EXPECT_GT(compared, values.size() * 9 / 10);  // the boundaries are rare
}

TEST(ParseDecimal, ReadsWhatTheFieldsAccept) {
  const struct {
    const char* text;
    long double value;
  } cases[] = {
      {"39", 39.0L},   {" 39 ", 39.0L}, {"   -1", -1.0L}, {"+2.5", 2.5L},
      {"1e16", 1e16L}, {"1E16", 1e16L}, {"2e15", 2e15L},  {".", 0.0L},
      {"1.", 1.0L},    {".5", 0.5L},    {"1e", 1.0L},     {"1e+", 1.0L},
      {"1e-3", 1e-3L}, {"0.1", 0.1L},   {"100", 100.0L},  {"1e0000000002", 100.0L},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
  }
  EXPECT_TRUE(std::signbit(ParseDecimal("-0")));
  // Mantissa digits accumulate, then the decimal exponent is applied once.
  EXPECT_EQ(ParseDecimal("0.001"), 1.0L / 1000.0L);
  EXPECT_EQ(ParseDecimal("1e400"), engine::ScaleByPowerOfTen(1.0L, 400));
}

TEST(ParseDecimal, RejectsWhatIsNotANumber) {
  for (const char* text :
       {"", " ", "abc", "設定なし", "1..2", "1.2.3", "39meV", "e5", "+", "-", "1 2", "\t39", "39\t",
        "1e5000", "1e-5000x", "0x10", "1,5", "--1", "1e++2"}) {
    try {
      ParseDecimal(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const engine::ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' は浮動小数点数ではありません");
    }
  }
}

// Full-width forms look like ASCII in the window's proportional face: the refusal shows the
// text as typed and says what it holds.
TEST(ParseDecimal, RefusesFullWidthFormsNamingThem) {
  for (const char* text : {"３９", "４５", "1ｅ16", "－5", "39　", "ＡＢＣ"}) {
    try {
      ParseDecimal(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const engine::ConversionError& e) {
      EXPECT_EQ(std::string(e.what()),
                "'" + std::string(text) +
                    "' は浮動小数点数ではありません\n"
                    "全角の数字・記号・空白が含まれています。半角で入力してください");
      EXPECT_EQ(e.text(), text);
    }
  }
}

TEST(ParseDecimal, TooLargeForExtendedIsAConversionErrorTooLargeForDoubleAnOverflow) {
  EXPECT_THROW(ParseDecimal("1" + std::string(4500, '0') + "e499"), engine::ConversionError);
  EXPECT_THROW(ParseDecimal(std::string(10000, '1')), engine::ConversionError);
  EXPECT_EQ(ParseDecimal("1e499"), engine::ScaleByPowerOfTen(1.0L, 499));
  EXPECT_EQ(engine::ParseDecimalToDouble("1e-400"), 0.0);
  try {
    engine::ParseDecimalToDouble("1e400");
    FAIL();
  } catch (const engine::ArithmeticError& e) {
    EXPECT_EQ(e.fault(), engine::ArithmeticFault::Overflow);
  }
}

}  // namespace
