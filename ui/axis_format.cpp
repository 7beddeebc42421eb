#include "ui/axis_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace ui {

namespace {

// printf's "%.Nf" and "%.Ne" spelled with the C locale's point whatever the process locale.
std::string Chars(double value, std::chars_format format, int precision) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision).ptr;
  return {buffer, end};
}

// Fixed notation of |value| with at most three decimals and trailing zeros removed.
std::string FixedDigits(double magnitude) {
  if (magnitude < 1e12) {
    return Chars(magnitude, std::chars_format::fixed, 3);
  }
  // Beyond 15 significant digits a double carries no decimal information; writing its
  // binary expansion would show noise such as 19999999999999998951424 for 2e22.
  const std::string text = Chars(magnitude, std::chars_format::scientific, 14);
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
  std::string text = Chars(value, std::chars_format::scientific, 0);
  text[text.find('e')] = 'E';
  return QString::fromStdString(text);
}

QString FormatExponent(double value) {
  if (!std::isfinite(value)) {
    return QString::number(value);
  }
  if (value == 0) {
    return QStringLiteral("0");
  }
  // 15 significant digits hide the noise of a tick computed as a multiple of its step.
  const std::string text = Chars(value, std::chars_format::scientific, 14);
  const std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  while (mantissa.back() == '0' && mantissa[mantissa.size() - 2] != '.') {
    mantissa.pop_back();
  }
  return QString::fromStdString(mantissa + 'E' + std::to_string(std::stoi(text.substr(e + 1))));
}

QString ThousandsTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  return FormatThousands(tick);
}

QString ScientificLogTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  return FormatScientific(tick);
}

QString ExponentTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  return FormatExponent(tick);
}

int DecadeTicker::DecadeStep(const QCPRange& range, int pixels) {
  constexpr double kPixelsPerLabel = 16;  // a 12 px label and a gap
  const double decades = std::log10(range.upper / range.lower);
  if (!(decades > 0) || pixels <= 0) {
    return 1;
  }
  const double needed = decades * kPixelsPerLabel / pixels;
  for (const int step : {1, 2, 5, 10, 20, 50, 100}) {
    if (needed <= step) {
      return step;
    }
  }
  return 200;
}

double DecadeTicker::getTickStep(const QCPRange& range) {
  const bool vertical = axis_.orientation() == Qt::Vertical;
  int pixels = vertical ? axis_.axisRect()->height() : axis_.axisRect()->width();
  if (pixels <= 0) {
    // Not laid out yet: a chart sets up its ticks before its layout when first drawn. Most
    // of the chart's own extent is the plot.
    const QCustomPlot& chart = *axis_.parentPlot();
    pixels = (vertical ? chart.height() : chart.width()) * 3 / 4;
  }
  return DecadeStep(range, pixels);
}

QVector<double> DecadeTicker::createTickVector(double tickStep, const QCPRange& range) {
  QVector<double> ticks;
  if (!(range.lower > 0) || !(range.upper > range.lower)) {
    return ticks;
  }
  const int step = static_cast<int>(tickStep);
  // From the labelled decade at or below the range to the one at or above it.
  const int first = static_cast<int>(std::floor(std::floor(std::log10(range.lower)) / step)) * step;
  const int last = static_cast<int>(std::ceil(std::ceil(std::log10(range.upper)) / step)) * step;
  for (int decade = first; decade <= last; decade += step) {
    ticks.append(std::pow(10.0, decade));
  }
  return ticks;
}

QVector<double> DecadeTicker::createSubTickVector(int, const QVector<double>& ticks) {
  QVector<double> subTicks;
  for (int i = 0; i + 1 < ticks.size(); ++i) {
    const int from = static_cast<int>(std::lround(std::log10(ticks[i])));
    const int to = static_cast<int>(std::lround(std::log10(ticks[i + 1])));
    if (to - from == 1) {
      for (int m = 2; m <= 9; ++m) {
        subTicks.append(m * ticks[i]);
      }
    } else {
      for (int decade = from + 1; decade < to; ++decade) {
        subTicks.append(std::pow(10.0, decade));
      }
    }
  }
  return subTicks;
}

QString DecadeTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  return FormatScientific(tick);
}

}  // namespace ui
