// Tick label texts of the density axes.
#pragma once

#include <qcustomplot.h>

#include <QString>

namespace ui {

// "###,0.###": thousands separators, at least one integer digit, at most three decimals.
QString FormatThousands(double value);

// "#E+00": one-digit mantissa, signed exponent of at least two digits ("1E+16", "5E-03").
QString FormatScientific(double value);

// Exponent form with at least one decimal and an unsigned exponent: "2.0E22", "1.25E22",
// "-5.0E21", "1.0E-3"; 0 is "0".
QString FormatExponent(double value);

// Linear ticks labelled with FormatThousands.
class ThousandsTicker : public QCPAxisTicker {
 protected:
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                       int precision) override;
};

// Decade ticks labelled with FormatScientific.
class ScientificLogTicker : public QCPAxisTickerLog {
 protected:
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                       int precision) override;
};

// Linear ticks labelled with FormatExponent.
class ExponentTicker : public QCPAxisTicker {
 protected:
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                       int precision) override;
};

// Ticks at powers of ten, labelled with FormatScientific: every decade where the axis gives
// each label room, else every second or fifth one, with a sub-tick at each decade between.
class DecadeTicker : public QCPAxisTicker {
 public:
  explicit DecadeTicker(const QCPAxis& axis) : axis_(axis) {}

  // Decades from one labelled tick to the next for a range over so many pixels.
  static int DecadeStep(const QCPRange& range, int pixels);

 protected:
  double getTickStep(const QCPRange& range) override;
  QVector<double> createTickVector(double tickStep, const QCPRange& range) override;
  QVector<double> createSubTickVector(int subTickCount, const QVector<double>& ticks) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                       int precision) override;

 private:
  const QCPAxis& axis_;
};

}  // namespace ui
