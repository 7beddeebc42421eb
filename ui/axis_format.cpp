#include "ui/axis_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ui {

namespace {

// Fixed notation of |value| with at most three decimals and trailing zeros removed.
std::string FixedDigits(double magnitude) {
  char buffer[400];
  if (magnitude < 1e12) {
    std::snprintf(buffer, sizeof buffer, "%.3f", magnitude);
    return buffer;
  }
  // Beyond 15 significant digits a double carries no decimal information; writing its
  // binary expansion would show noise such as 19999999999999998951424 for 2e22.
  std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
  const std::string text(buffer);
  const std::size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);  // 15 digits
  const int integerDigits = exponent + 1;
  if (integerDigits >= static_cast<int>(digits.size())) {
    return digits + std::string(static_cast<std::size_t>(integerDigits) - digits.size(), '0');
  }
  return digits.substr(0, static_cast<std::size_t>(integerDigits)) + '.' +
         digits.substr(static_cast<std::size_t>(integerDigits));
}

}  // namespace

QString FormatThousands(double value) {
  if (!std::isfinite(value)) {
    return QString::number(value);
  }
  std::string fixed = FixedDigits(std::fabs(value));
  const std::size_t point = fixed.find('.');
  std::string integer = fixed.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : fixed.substr(point + 1);
  if (fraction.size() > 3) {
    fraction.resize(3);  // only reached above 1e12, where these digits are beyond precision
  }
  while (!fraction.empty() && fraction.back() == '0') {
    fraction.pop_back();
  }
  std::string grouped;
  const std::size_t n = integer.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) {
      grouped += ',';
    }
    grouped += integer[i];
  }
  const bool zero = grouped == "0" && fraction.empty();
  std::string result = (value < 0 && !zero ? "-" : "") + grouped;
  if (!fraction.empty()) {
    result += '.' + fraction;
  }
  return QString::fromStdString(result);
}

QString FormatScientific(double value) {
  if (!std::isfinite(value)) {
    return QString::number(value);
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0E", value);
  return QString::fromLatin1(buffer);
}

QString ThousandsTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  return FormatThousands(tick);
}

QString ScientificLogTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  return FormatScientific(tick);
}

}  // namespace ui
