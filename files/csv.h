// The chart data as CSV for other programs: UTF-8 (plain ASCII), comma-separated, one header
// line, then one line per temperature. Columns of a run: T (K) as the result rows print it,
// 1000/T, Ef (eV), n and p (m^-3); every number but T is the shortest text that reads back
// as the same double. Several runs stand side by side in column groups, each group's
// header names prefixed with its run's name; a shorter group leaves its cells empty.
#pragma once

#include <string>
#include <vector>

namespace files {

// One temperature of a run, as a chart plots it.
struct CsvPoint {
  double invTemp = 0;  // 1000/T
  double ef = 0;       // eV
  double nt = 0;       // m^-3
  double pt = 0;       // m^-3
};

struct CsvRun {
  std::string name;  // prefix of the group's column names; empty for none
  std::vector<CsvPoint> points;
};

// "T (K),1000/T,Ef (eV),n (m^-3),p (m^-3)" for a run named prefix, without a line end.
std::string CsvHeader(const std::string& prefix = {});

// One point's five cells, without a line end.
std::string CsvCells(const CsvPoint& point);

// The whole text; every line, the last too, ends with "\n".
std::string ChartDataCsv(const std::vector<CsvRun>& runs);

}  // namespace files
