#include "files/csv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Csv, CellsKeepEveryDigitOfTheDouble) {
  const struct {
    files::CsvPoint point;
    const char* cells;
  } cases[] = {
      {{100, 1.0123456789, 1e16, 0}, "10.0,100,1.0123456789,1e+16,0"},
      {{1000 / 700.0000000000906, 0.5, 9.96855152148878e21, 4.9406564584124654e-324},
       "700.0,1.4285714285712436,0.5,9.96855152148878e+21,5e-324"},
      {{1000 / 10.1, 0.1, 0.30000000000000004, 2.5e-7},
       "10.1,99.00990099009901,0.1,0.30000000000000004,2.5e-07"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files::CsvCells(c.point), c.cells);
  }
}

TEST(Csv, RunsStandInColumnGroupsAndAShorterOneLeavesItsCellsEmpty) {
  const std::vector<files::CsvRun> runs{
      {"", {{100, 1, 2, 3}, {50, 4, 5, 6}}},
      {"kept1", {{100, 7, 8, 9}}},
  };
  EXPECT_EQ(files::ChartDataCsv(runs),
            "T (K),1000/T,Ef (eV),n (m^-3),p (m^-3),"
            "kept1 T (K),kept1 1000/T,kept1 Ef (eV),kept1 n (m^-3),kept1 p (m^-3)\n"
            "10.0,100,1,2,3,10.0,100,7,8,9\n"
            "20.0,50,4,5,6,,,,,\n");
}

TEST(Csv, NoPointsGiveTheHeaderAlone) {
  EXPECT_EQ(files::ChartDataCsv({{"", {}}}), "T (K),1000/T,Ef (eV),n (m^-3),p (m^-3)\n");
}

}  // namespace
