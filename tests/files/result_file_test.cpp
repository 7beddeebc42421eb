// The NT result file: the fixed reading rule on a default-run file, its lenient parts and
// its refusals, and the replay of the rows into a sink.
#include "files/result_file.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "engine/sweep.h"
#include "files/file_error.h"
#include "support/file_fixtures.h"
#include "support/recording_sink.h"

namespace {

using files::MalformedFileError;
using files::ParameterValues;
using files::ParseResultFile;
using files::ResultFileScope;
using Kind = MalformedFileError::Kind;
using enum engine::ConditionTypeValue;

const QString kName = QStringLiteral("run.kek");
const ParameterValues kStartup{{{{39, 1e16}, {0, 0}, {0, 0}, {0, 0}}}, DonorOnly};

// A result file of a header, the given row lines and the start-up block.
QByteArray FileWithRows(const QList<QByteArray>& rows) {
  QList<QByteArray> lines{"header"};
  lines += rows;
  lines += test_support::StartupBlock().split('\n');
  return lines.join("\r\n");
}

// 6901 rows "T 1 2 3" at 10.0 K, 10.1 K, ... (the first is passed over by the rule).
QList<QByteArray> SimpleRows() {
  QList<QByteArray> rows;
  for (int i = 0; i < 6901; ++i) rows.append(QByteArray::number(10 + i / 10.0, 'f', 1) + " 1 2 3");
  return rows;
}

TEST(ResultFile, DefaultRunFileReads6900RowsAndTheBlock) {
  const auto file =
      ParseResultFile(test_support::DefaultRunResultFile({test_support::StartupBlock()}), kName);
  ASSERT_EQ(file.rows.size(), 6900u);
  EXPECT_EQ(file.rows.front().Temp, 10.1);
  EXPECT_EQ(file.rows.front().Nt, 5571550565734.68);
  EXPECT_EQ(file.rows.back().Temp, 700.0);
  EXPECT_EQ(file.rows.back().Ef, 0.4860840706);
  EXPECT_EQ(file.rows.back().Nt, 2.15753629423922e22);
  EXPECT_EQ(file.rows.back().Pt, 1.15834488736016e22);
  EXPECT_EQ(file.parameters, kStartup);
}

TEST(ResultFile, ReplayGivesTheReferenceRowsFrom10_1KAndTheJudgement) {
  const auto file =
      ParseResultFile(test_support::DefaultRunResultFile({test_support::StartupBlock()}), kName);
  engine::CalcState state;
  test_support::RecordingSink sink;
  files::ReplayResultRows(file.rows, state, sink);

  const QStringList reference = test_support::ReferenceRows();
  ASSERT_EQ(sink.rows.size(), 6900u);
  for (size_t i = 0; i < sink.rows.size(); ++i) {
    ASSERT_EQ(QString::fromStdString(sink.rows[i]), reference[static_cast<qsizetype>(i) + 1])
        << "row " << i;
  }
  ASSERT_EQ(sink.points.size(), 6900u);
  EXPECT_EQ(sink.points.front().x, static_cast<double>(1000.0L / 10.1L));
  EXPECT_EQ(sink.points.back().x, static_cast<double>(1000.0L / 700.0L));
  EXPECT_EQ(sink.points.back().nt, 2.15753629423922e22);
  EXPECT_EQ(sink.judgements, std::vector<bool>{true});
  EXPECT_EQ(sink.completions, 0);
  EXPECT_EQ(state.Iteration, 6901);
  EXPECT_EQ(state.Temp, 700.0);
  EXPECT_EQ(state.InvTemp, static_cast<double>(1000.0L / 700.0L));
}

// A host thread rounding toward zero, on the x87 and in SSE; its environment is back after.
class RoundingTowardZero {
 public:
  RoundingTowardZero() {
    std::fegetenv(&saved_);
    std::fesetround(FE_TOWARDZERO);
  }
  ~RoundingTowardZero() { std::fesetenv(&saved_); }
  RoundingTowardZero(const RoundingTowardZero&) = delete;
  RoundingTowardZero& operator=(const RoundingTowardZero&) = delete;

 private:
  std::fenv_t saved_;
};

// The numbers and 1000/T are rounded as in the engine's environment, whatever the caller's
// thread holds: 1000/300 = 0x1.aaaaaaaaaaaaa|aaa...p+1, up to ...b to nearest, ...a toward
// zero; Pt is the subnormal 3.3E-310, 15 digits of which the row gives. The replay lists the
// row as it stands in the file, and the caller keeps its rounding.
TEST(ResultFile, ReadAndReplayRoundToNearestWhateverTheCallersThreadRoundsWith) {
  QList<QByteArray> rows = SimpleRows();
  const QByteArray line = "300.0 0.1000000000 1E16 3.30000000000002E-310";
  rows[2900] = line;  // the rule's row 2899
  files::ResultFile file;
  test_support::RecordingSink sink;
  int callersRounding = 0;
  {
    const RoundingTowardZero foreign;
    file = ParseResultFile(FileWithRows(rows), kName);
    engine::CalcState state;
    files::ReplayResultRows(std::span(file.rows).subspan(2899, 1), state, sink);
    callersRounding = std::fegetround();
  }
  const files::ResultRow& row = file.rows[2899];
  EXPECT_EQ(row.InvTemp, 0x1.aaaaaaaaaaaabp+1);
  EXPECT_EQ(row.Ef, 0.1);
  EXPECT_EQ(row.Nt, 1e16);
  EXPECT_EQ(row.Pt, 3.3e-310);
  EXPECT_EQ(sink.rows, std::vector<std::string>{line.toStdString()});
  EXPECT_EQ(callersRounding, FE_TOWARDZERO);
}

TEST(ResultFile, TwoSavesGiveTwoBlocksAndTheFirstIsRead) {
  const QByteArray second = "0\n0\n0\n0\n45\n1E16\n0\n0\n6";
  const auto file = ParseResultFile(
      test_support::DefaultRunResultFile({test_support::StartupBlock(), second}), kName);
  EXPECT_EQ(file.parameters, kStartup);
}

TEST(ResultFile, RowsOnlyReadsNoBlock) {
  const auto bytes = test_support::DefaultRunResultFile({});
  const auto file = ParseResultFile(bytes, kName, ResultFileScope::RowsOnly);
  EXPECT_EQ(file.rows.size(), 6900u);
  EXPECT_EQ(file.parameters, ParameterValues{});
  EXPECT_THROW(ParseResultFile(bytes, kName), MalformedFileError);
}

TEST(ResultFile, SpacesBeforeNumbersAndTextAfterThemAreRead) {
  QList<QByteArray> rows = SimpleRows();
  rows[1] = "  10.1\t 1.5   2E3 4 K and more";
  QList<QByteArray> lines{"header"};
  lines += rows;
  lines += {"  39 meV", "1E16 cm-3 \x83h\x83i\x81[", "0", "0", "0", "0", "0", "0 x", "   1 end"};
  const auto file = ParseResultFile(lines.join("\r\n"), kName);
  EXPECT_EQ(file.rows[0].Temp, 10.1);
  EXPECT_EQ(file.rows[0].Ef, 1.5);
  EXPECT_EQ(file.rows[0].Nt, 2000);
  EXPECT_EQ(file.rows[0].Pt, 4);
  EXPECT_EQ(file.parameters, kStartup);
}

// Only numbers are interpreted, and they are ASCII: a UTF-8 header, a first row of stray
// bytes and text after the numbers in no code page at all leave the file readable.
TEST(ResultFile, TextTheRuleThrowsAwayNeedNotBeShiftJis) {
  QList<QByteArray> lines{engine::kResultHeaderLine, "\x81\xff\xfe\x80"};
  lines += test_support::DefaultRunResultFile({test_support::StartupBlock()}).split('\n').mid(2);
  lines[2].insert(lines[2].size() - 1, " \x81");                // after the 10.1 K row
  lines[6901].insert(lines[6901].size() - 1, " \xe2\x84\x83");  // after the 700.0 K row
  lines[6903] = "1E16 cm\xe2\x81\xbb\xc2\xb3\r";
  const auto file = ParseResultFile(lines.join('\n'), kName);
  EXPECT_EQ(file.rows.front().Temp, 10.1);
  EXPECT_EQ(file.rows.front().Pt, 0);
  EXPECT_EQ(file.rows.back().Pt, 1.15834488736016e22);
  EXPECT_EQ(file.parameters, kStartup);
}

TEST(ResultFile, LineOf499CharactersIsSkippedWhole) {
  QList<QByteArray> rows = SimpleRows();
  rows[0] = QByteArray(499, 'x');
  const auto file = ParseResultFile(FileWithRows(rows), kName);
  EXPECT_EQ(file.rows[0].Temp, 10.1);
}

TEST(ResultFile, MalformedFilesAreRefusedNamingFileAndLine) {
  struct Case {
    const char* what;
    QByteArray bytes;
    Kind kind;
    int line;
  };
  QList<QByteArray> withText = SimpleRows();
  withText[99] = "19.9 1 n/a 3";  // line 101
  QList<QByteArray> zeroTemp = SimpleRows();
  zeroTemp[4999] = "0.0 1 2 3";  // line 5001
  QList<QByteArray> tinyTemp = SimpleRows();
  tinyTemp[6] = "1e-320 1 2 3";  // line 8
  QList<QByteArray> longFirstRow = SimpleRows();
  longFirstRow[0] = QByteArray(500, 'x');  // line 2, passed over whole by the first skip
  QList<QByteArray> longRest = SimpleRows();
  longRest[6900] += QByteArray(500, ' ');  // line 6902: the rest after its numbers
  QList<QByteArray> shortFile{"header"};
  shortFile += SimpleRows().mid(0, 6000);
  const Case cases[] = {
      {"empty", "", Kind::UnexpectedEnd, 0},
      {"header only", test_support::TestData("result_header_line.sjis"), Kind::UnexpectedEnd, 1},
      {"6000 rows", shortFile.join("\r\n"), Kind::UnexpectedEnd, 6001},
      {"block cut short", test_support::DefaultRunResultFile({"39\n1E16\n0"}), Kind::UnexpectedEnd,
       6905},
      {"text for a density", FileWithRows(withText), Kind::NotANumber, 101},
      {"text for a block value",
       test_support::DefaultRunResultFile({"39\nND1\n0\n0\n0\n0\n0\n0\n1"}), Kind::NotANumber,
       6904},
      {"row at 0 K", FileWithRows(zeroTemp), Kind::ZeroTemperature, 5001},
      {"row at 1e-320 K", FileWithRows(tinyTemp), Kind::TemperatureTooSmall, 8},
      {"first row of 500 characters", FileWithRows(longFirstRow), Kind::LineTooLong, 2},
      {"rest of the last row of 500 characters", FileWithRows(longRest), Kind::LineTooLong, 6902},
      {"header of 500 characters", QByteArray(500, '%') + "\r\n", Kind::LineTooLong, 1},
      {"a file saved from the rich pane", "{\\rtf1\\ansi\\ansicpg932\r\n}\r\n", Kind::UnexpectedEnd,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseResultFile(c.bytes, kName);
      ADD_FAILURE() << "read";
    } catch (const MalformedFileError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(e.message().indexOf(kName), -1) << e.what();
    }
  }
}

TEST(ResultFile, ToolLinesAreHeaderRowsAndBlock) {
  engine::CalcState state;
  files::ApplyParameters(kStartup, state);
  const std::vector<std::string> rows{"10.0 1 2 3", "10.1 1 2 3"};
  EXPECT_EQ(files::ResultFileLines(rows, files::ParameterBlock(state)),
            (QStringList{QString::fromUtf8(engine::kResultHeaderLine), "10.0 1 2 3", "10.1 1 2 3",
                         "39", "1E16", "0", "0", "0", "0", "0", "0", "1"}));
}

}  // namespace
