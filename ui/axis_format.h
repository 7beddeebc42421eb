// Tick label texts of the density axes.
#pragma once

#include <qcustomplot.h>

#include <QString>

namespace ui {

// "###,0.###": thousands separators, at least one integer digit, at most three decimals.
QString FormatThousands(double value);

// "#E+00": one-digit mantissa, signed exponent of at least two digits ("1E+16", "5E-03").
QString FormatScientific(double value);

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

}  // namespace ui
