#include "engine/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/arithmetic.h"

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

}  // namespace

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' は浮動小数点数ではありません"), text_(text) {}

long double ParseDecimal(std::string_view text) {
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

double ParseDecimalToDouble(std::string_view text) { return StoreDouble(ParseDecimal(text)); }

std::string FormatGeneral(double value) {
  if (value == 0) {
    return "0";
  }
  if (std::isnan(value)) {
    return "NAN";
  }
  if (std::isinf(value)) {
    return value > 0 ? "INF" : "-INF";
  }
  const long double magnitude = fabsl(static_cast<long double>(value));
  int e = DecimalExponent(magnitude);
  long double scaled = rintl(ScaleByPowerOfTen(magnitude, 18 - e));
  if (scaled >= 1e18L) {
    scaled /= 10;
    ++e;
  }
  const auto n = static_cast<std::uint64_t>(scaled);
  // The 16th digit alone decides the rounding to 15 digits.
  std::uint64_t digits15 = n / 1000;
  if ((n / 100) % 10 >= 5) {
    ++digits15;
    if (digits15 == 1000000000000000ULL) {
      digits15 = 100000000000000ULL;
      ++e;
    }
  }
  char digitBuffer[24];
  std::snprintf(digitBuffer, sizeof digitBuffer, "%015llu",
                static_cast<unsigned long long>(digits15));
  std::string d(digitBuffer);
  while (d.size() > 1 && d.back() == '0') {
    d.pop_back();
  }

  std::string out;
  if (value < 0) {
    out += '-';
  }
  if (e > 15 || e < -3) {
    out += d[0];
    if (d.size() > 1) {
      out += '.';
      out.append(d, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(e - 1);
  } else if (e > 0) {
    const auto intDigits = static_cast<std::size_t>(e);
    if (d.size() <= intDigits) {
      out += d;
      out.append(intDigits - d.size(), '0');
    } else {
      out.append(d, 0, intDigits);
      out += '.';
      out.append(d, intDigits, std::string::npos);
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-e), '0');
    out += d;
  }
  return out;
}

}  // namespace engine
