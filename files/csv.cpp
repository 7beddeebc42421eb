#include "files/csv.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace files {
namespace {

// The shortest text that reads back as the value, or fixed notation with so many decimals.
void Append(std::string& out, double value, int decimals = -1) {
  char buffer[400];
  const auto result = decimals < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value)
                                   : std::to_chars(buffer, buffer + sizeof buffer, value,
                                                   std::chars_format::fixed, decimals);
  out.append(buffer, result.ptr);
}

}  // namespace

std::string CsvHeader(const std::string& prefix) {
  std::string header;
  for (const char* column : {"T (K)", "1000/T", "Ef (eV)", "n (m^-3)", "p (m^-3)"}) {
    if (!header.empty()) {
      header += ',';
    }
    header += prefix.empty() ? std::string(column) : prefix + ' ' + column;
  }
  return header;
}

std::string CsvCells(const CsvPoint& point) {
  std::string cells;
  // A chart keeps 1000/T, not T. 1000 over it lies within a few units in the last place of
  // T, so at 0.1 K it prints as the row does.
  Append(cells, 1000 / point.invTemp, 1);
  for (const double value : {point.invTemp, point.ef, point.nt, point.pt}) {
    cells += ',';
    Append(cells, value);
  }
  return cells;
}

std::string ChartDataCsv(const std::vector<CsvRun>& runs) {
  std::string text;
  std::size_t rows = 0;
  for (const CsvRun& run : runs) {
    text += text.empty() ? "" : ",";
    text += CsvHeader(run.name);
    rows = std::max(rows, run.points.size());
  }
  text += '\n';
  for (std::size_t i = 0; i < rows; ++i) {
    bool first = true;
    for (const CsvRun& run : runs) {
      if (!first) {
        text += ',';
      }
      first = false;
      text += i < run.points.size() ? CsvCells(run.points[i]) : std::string(",,,,");
    }
    text += '\n';
  }
  return text;
}

}  // namespace files
