#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "files/parameter_file.h"
#include "files/result_file.h"
#include "support/csv_rows.h"
#include "support/test_data.h"

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs carrier-sweep with the arguments (already quoted for the shell), after the shell
// text of before.
Outcome Sweep(const std::string& arguments, const std::string& before = "") {
  QTemporaryDir dir;
  const std::string errFile = QDir(dir.path()).filePath("err").toStdString();
  const std::string command =
      before + std::string(CARRIER_SWEEP) + " " + arguments + " 2>" + errFile;
  Outcome o;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    o.out.append(buffer, n);
  }
  const int status = pclose(pipe);
  o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  o.err.assign(std::istreambuf_iterator<char>(err), {});
  return o;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t CountLines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CarrierSweep, DefaultRunPrintsTheReferenceRows) {
  const Outcome o = Sweep("");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.out, test_support::ReadTestData("default_run_rows.txt"));
  EXPECT_EQ(o.err, "電子 n型\n");
}

TEST(CarrierSweep, CsvGivesTheNumbersOfTheRows) {
  for (const char* arguments : {"", "--type 6 --from 100 --to 200", "--type 4"}) {
    const Outcome rows = Sweep(arguments);
    const Outcome csv = Sweep(std::string("--format csv ") + arguments);
    ASSERT_EQ(csv.exitCode, 0) << arguments;
    EXPECT_EQ(csv.err, rows.err) << arguments;
    csv_rows::ExpectCsvHoldsTheRows(csv.out, rows.out);
  }
  EXPECT_EQ(CountLines(Sweep("--format csv").out), 6902u);
  EXPECT_EQ(Sweep("--format rows").out, Sweep("").out);
}

TEST(CarrierSweep, OptionsReplaceThePresetTexts) {
  const Outcome preset = Sweep("--type 2 --from 300 --to 300");
  const Outcome changed = Sweep("--type 2 --na1 2e16 --from 300 --to 300");
  ASSERT_EQ(preset.exitCode, 0);
  ASSERT_EQ(changed.exitCode, 0);
  EXPECT_EQ(CountLines(preset.out), 2u);
  EXPECT_NE(preset.out, changed.out);
  EXPECT_EQ(changed.err, "正孔 p型\n");  // 2e16 acceptors outnumber 1e16 donors
}

TEST(CarrierSweep, ResultFileOpensAsTheWindowSavedIt) {
  QTemporaryDir dir;
  const std::string kek = QDir(dir.path()).filePath("run.kek").toStdString();
  const Outcome o = Sweep("--type 6 -o '" + kek + "'");
  ASSERT_EQ(o.exitCode, 0);

  const std::string bytes = ReadText(kek);
  const std::string block = "\r\n0\r\n0\r\n0\r\n0\r\n45\r\n1E16\r\n0\r\n0\r\n6";
  ASSERT_GT(bytes.size(), block.size());
  EXPECT_EQ(bytes.substr(bytes.size() - block.size()), block);
  const files::ResultFile file = files::ReadResultFile(QString::fromStdString(kek));
  EXPECT_EQ(file.rows.size(), 6900u);
  EXPECT_EQ(file.parameters, (files::ParameterValues{{{{0, 0}, {0, 0}, {45, 1e16}, {0, 0}}}, 6}));
}

TEST(CarrierSweep, ParameterFileRecomputesAsTheLoad) {
  // Acceptor-only values: the same rows as the acceptor-only preset.
  const std::string ke9 = test_support::TestDataPath("acceptor_only.ke9");
  const Outcome fromFile = Sweep("'" + ke9 + "'");
  const Outcome fromPreset = Sweep("--type 6");
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  EXPECT_EQ(fromFile.out, fromPreset.out);
  EXPECT_EQ(fromFile.err, "正孔 p型\n");
}

TEST(CarrierSweep, MaterialComesFromTheOptionOrTheParameterFileAndGoesToTheResultFile) {
  const Outcome silicon = Sweep("--material si");
  EXPECT_EQ(silicon.out, test_support::ReadTestData("default_run_rows.txt"));
  const Outcome germanium = Sweep("--material GE");
  ASSERT_EQ(germanium.exitCode, 0) << germanium.err;
  EXPECT_EQ(CountLines(germanium.out), 6902u);
  EXPECT_NE(germanium.out, silicon.out);

  QTemporaryDir dir;
  const std::string ke9 = QDir(dir.path()).filePath("ge.ke9").toStdString();
  std::ofstream(ke9, std::ios::binary) << "39\r\n1E16\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\nGe\r\n";
  const Outcome fromFile = Sweep("'" + ke9 + "'");
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  EXPECT_EQ(fromFile.out, germanium.out);

  const std::string kek = QDir(dir.path()).filePath("gaas.kek").toStdString();
  ASSERT_EQ(Sweep("--material gaas --type 6 -o '" + kek + "'").exitCode, 0);
  const std::string bytes = ReadText(kek);
  const std::string tail = "\r\n45\r\n1E16\r\n0\r\n0\r\n6\r\nGaAs";
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
  EXPECT_EQ(files::ReadResultFile(QString::fromStdString(kek)).parameters.Material,
            engine::GalliumArsenide);
}

TEST(CarrierSweep, FailuresAndTheirExitCodes) {
  const struct {
    const char* arguments;
    int exitCode;
    const char* message;  // a part of standard error
  } cases[] = {
      {"--ed1 -1", 2, "△ＥＤ１は０以上の値です"},
      {"--ed1 39meV", 2, "'39meV' は浮動小数点数ではありません"},
      {"--from 0", 2, "絶対温度は正の数字です"},
      {"--nd1 1e400", 3, "浮動小数点数のオーバーフロー"},
      {"--type 7", 1, "usage"},
      {"--material inp", 1, "--material takes si, ge or gaas"},
      {"--material ge params.ke9", 1, "its own values, type and material"},
      {"--format tsv", 1, "--format takes rows or csv"},
      {"--bogus", 1, "usage"},
      {"/no/such/file.ke9", 2, "ファイル /no/such/file.ke9 は開けません"},
      {"/dev/zero", 2, "ファイル /dev/zero の 1 行目で数値が読めません"},
      {"-o /no/such/folder/run.kek --to 10", 4,
       "ファイル /no/such/folder/run.kek を作成できません"},
  };
  for (const auto& c : cases) {
    const Outcome o = Sweep(c.arguments);
    EXPECT_EQ(o.exitCode, c.exitCode) << c.arguments;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.arguments << ": " << o.err;
  }
}

// An endless stream as the parameter file: the tool stops reading after the ninth value.
TEST(CarrierSweep, ParameterFileFromAnEndlessPipe) {
  const Outcome o = Sweep("--from 700 --to 700 /dev/stdin", "yes 39 | ");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(CountLines(o.out), 2u);
}

// A result file that does not fit under the file-size limit (a full disk fails the same
// way): exit status 4, the cause named, the old file byte for byte, no temporary file.
TEST(CarrierSweep, FailedResultFileWriteKeepsTheOldFile) {
  QTemporaryDir dir;
  const std::string kek = QDir(dir.path()).filePath("old.kek").toStdString();
  {
    std::ofstream old(kek, std::ios::binary);
    old << "old\r\n";
  }
  const Outcome o = Sweep("--from 699 --to 700 -o '" + kek + "'", "ulimit -f 1; trap '' XFSZ; ");
  EXPECT_EQ(o.exitCode, 4);
  EXPECT_NE(o.err.find("ファイル " + kek + " に書き込めません: ファイルが大きすぎます"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(ReadText(kek), "old\r\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.kek"});
}

TEST(CarrierSweep, ArithmeticErrorKeepsTheRowsSoFar) {
  const Outcome o = Sweep("--type 6 --ea1 680000");
  EXPECT_EQ(o.exitCode, 3);
  EXPECT_GT(CountLines(o.out), 100u);
  EXPECT_EQ(o.err, "浮動小数点数のオーバーフロー\n");
}

// A range from 2^50 K on would repeat its row for ever: refused before any row, from the
// options and with a parameter file alike, and no result file.
TEST(CarrierSweep, RangeThatWouldNotEndIsRefusedBeforeAnyRow) {
  QTemporaryDir dir;
  const std::string kek = QDir(dir.path()).filePath("run.kek").toStdString();
  const std::string ke9 = test_support::TestDataPath("acceptor_only.ke9");
  for (const std::string& arguments :
       {std::string("--from 1e16 --to 1e16 -o '" + kek + "'"), "--to 1e16 '" + ke9 + "'"}) {
    const Outcome o = Sweep(arguments);
    EXPECT_EQ(o.exitCode, 2) << arguments;
    EXPECT_EQ(CountLines(o.out), 1u) << arguments;  // the header
    EXPECT_NE(o.err.find("温度が大きすぎて0.1K刻みで計算できません"), std::string::npos)
        << arguments << ": " << o.err;
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(kek)));
}

}  // namespace
