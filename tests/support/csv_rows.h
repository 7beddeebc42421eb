// Checks that a CSV of the chart data carries the numbers of the result rows of the same run.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace csv_rows {

inline std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    parts.push_back(part);
  }
  return parts;
}

// Whether a row's density field, 15 significant digits rounded half up, can stand for the
// double: within half a unit of its 15th digit, give or take the rounding through 18 digits
// that the field's text goes by and the rounding of the field read back as a double.
inline bool RowDigitsOf(double value, const std::string& field) {
  const double row = std::strtod(field.c_str(), nullptr);
  if (row == 0) {
    return value == 0;
  }
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(row))) - 14);
  return std::fabs(value - row) <= 0.5001 * unit + std::fabs(row) * 0x1p-52;
}

// Every CSV line carries the numbers of the row of the same temperature: the same T, the
// Fermi level that prints as the row's ten decimals, densities that round to its digits.
inline void ExpectCsvHoldsTheRows(const std::string& csv, const std::string& rows) {
  const std::vector<std::string> csvLines = Split(csv, '\n');
  const std::vector<std::string> rowLines = Split(rows, '\n');
  ASSERT_EQ(csvLines.size(), rowLines.size());
  EXPECT_EQ(csvLines[0], "T (K),1000/T,Ef (eV),n (m^-3),p (m^-3)");
  for (std::size_t i = 1; i < csvLines.size(); ++i) {
    const std::vector<std::string> cells = Split(csvLines[i], ',');
    const std::vector<std::string> fields = Split(rowLines[i], ' ');
    ASSERT_EQ(cells.size(), 5u) << csvLines[i];
    ASSERT_EQ(fields.size(), 4u) << rowLines[i];
    EXPECT_EQ(cells[0], fields[0]) << i;
    char ef[64];
    const double value = std::strtod(cells[2].c_str(), nullptr);
    const auto end = std::to_chars(ef, ef + sizeof ef, value, std::chars_format::fixed, 10).ptr;
    EXPECT_EQ(std::string(ef, end), fields[1]) << i;
    EXPECT_TRUE(RowDigitsOf(std::strtod(cells[3].c_str(), nullptr), fields[2]))
        << cells[3] << " " << fields[2];
    EXPECT_TRUE(RowDigitsOf(std::strtod(cells[4].c_str(), nullptr), fields[3]))
        << cells[4] << " " << fields[3];
  }
}

}  // namespace csv_rows
