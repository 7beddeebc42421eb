// Tick label texts of the density axes.
#include "ui/axis_format.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatThousands, GroupsThousandsAndKeepsAtMostThreeDecimals) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.5, "0.5"},
      {999, "999"},
      {1000, "1,000"},
      {1234.5678, "1,234.568"},
      {-1500.25, "-1,500.25"},
      {0.0004, "0"},
      {999.9996, "1,000"},
      {123456789012.5, "123,456,789,012.5"},
      {1e22, "10,000,000,000,000,000,000,000"},
      {2e22, "20,000,000,000,000,000,000,000"},
      {2.15753629423922e22, "21,575,362,942,392,200,000,000"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(ui::FormatThousands(value).toStdString(), text) << value;
  }
}

TEST(FormatScientific, HasOneDigitMantissaAndASignedTwoDigitExponent) {
  const std::pair<double, const char*> cases[] = {
      {1e16, "1E+16"}, {1e-3, "1E-03"},   {1, "1E+00"},     {0, "0E+00"},
      {26, "3E+01"},   {1e100, "1E+100"}, {-4e5, "-4E+05"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(ui::FormatScientific(value).toStdString(), text) << value;
  }
}

TEST(ScientificLogTicker, LabelsDecadesInScientificNotation) {
  ui::ScientificLogTicker ticker;
  QVector<double> ticks;
  QVector<QString> labels;
  ticker.generate(QCPRange(1e10, 1e14), QLocale::c(), QLatin1Char('g'), 6, ticks, nullptr, &labels);
  EXPECT_TRUE(labels.contains(QStringLiteral("1E+10")));
  EXPECT_TRUE(labels.contains(QStringLiteral("1E+12")));
  for (const QString& label : labels) EXPECT_TRUE(label.startsWith(u'1')) << label.toStdString();
}

}  // namespace
