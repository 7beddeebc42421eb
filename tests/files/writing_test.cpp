// Saving: the pane's text in Shift-JIS, and the atomic replace that keeps the old file
// whole when a save fails.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

#include "engine/sweep.h"
#include "files/file_error.h"
#include "files/file_io.h"
#include "files/pane_text.h"
#include "files/parameter_file.h"
#include "files/result_file.h"
#include "files/rich_text.h"
#include "test_data.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

const QStringList kShortRun{QString::fromUtf8(engine::kResultHeaderLine),
                            "10.0 1.1488974131 4420509295560.34 0",
                            "10.1 1.1488741528 5571550565734.68 0",
                            "39",
                            "1E16",
                            "0",
                            "0",
                            "0",
                            "0",
                            "0",
                            "0",
                            "1"};

class Writing : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  void WriteOld(const QString& path) const { files::WriteFileAtomically(path, "old\r\n"); }
  // Only the named files are left in the folder: no temporary file stays behind.
  void ExpectOnlyFiles(const QStringList& names) const {
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
  }

  QTemporaryDir dir_;
};

TEST_F(Writing, MemoPaneIsWrittenAsShiftJisLinesJoinedByCrLf) {
  files::WritePaneText(Path("run.kek"), kShortRun);
  EXPECT_EQ(ReadAll(Path("run.kek")), files_test::TestData("short_run.kek"));
}

TEST_F(Writing, DefaultRunWritesTheBytesItWasReadFrom) {
  const QByteArray bytes = files_test::DefaultRunResultFile({files_test::StartupBlock()});
  QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
  lines[0] = QString::fromUtf8(engine::kResultHeaderLine);
  EXPECT_EQ(lines.size(), 6911);
  files::WritePaneText(Path("run.kek"), lines);
  EXPECT_EQ(ReadAll(Path("run.kek")), bytes);
}

TEST_F(Writing, ParameterFileEndsEveryLineWithCrLf) {
  files::WriteParameterFile(Path("p.ke9"), {"0", "0", "0", "0", "45", "1E16", "0", "0", "6"});
  EXPECT_EQ(ReadAll(Path("p.ke9")), files_test::TestData("acceptor_only.ke9"));
}

TEST_F(Writing, SaveReplacesAnExistingFile) {
  WriteOld(Path("run.kek"));
  files::WritePaneText(Path("run.kek"), kShortRun);
  EXPECT_EQ(ReadAll(Path("run.kek")), files_test::TestData("short_run.kek"));
  ExpectOnlyFiles({"run.kek"});
}

TEST_F(Writing, TextShiftJisCannotHoldWritesNothingAndNamesTheLine) {
  WriteOld(Path("run.kek"));
  QStringList lines = kShortRun;
  lines[2] += QStringLiteral(" café");
  struct Writer {
    const char* what;
    std::function<void()> write;
  };
  const QString path = Path("run.kek");
  const Writer writers[] = {
      {"pane", [&] { files::WritePaneText(path, lines); }},
      {"parameters", [&] { files::WriteParameterFile(path, lines); }},
      {"rich text", [&] { files::WriteRichText(path, lines); }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.what);
    try {
      w.write();
      ADD_FAILURE() << "written";
    } catch (const files::UnencodableTextError& e) {
      EXPECT_EQ(e.line(), 3);
      EXPECT_EQ(e.character(), U'é');
      EXPECT_NE(e.message().indexOf(path), -1) << e.what();
    }
    EXPECT_EQ(ReadAll(path), "old\r\n");
  }
  ExpectOnlyFiles({"run.kek"});
}

TEST_F(Writing, FileThatCannotBeCreatedGivesTheCreateMessage) {
  const QString path = Path("no such folder/run.kek");
  try {
    files::WritePaneText(path, kShortRun);
    ADD_FAILURE() << "written";
  } catch (const files::FileCreateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("ファイル %1 を作成できません").arg(path));
  }
}

// A write that fails half-way (the file-size limit stands in for a full disk) leaves the
// previous file whole and no temporary file behind.
TEST_F(Writing, FailedWriteKeepsThePreviousFile) {
  WriteOld(Path("run.kek"));
  const QByteArray big(1 << 20, 'x');
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool failed = false;
  try {
    files::WriteFileAtomically(Path("run.kek"), big);
  } catch (const files::FileError&) {
    failed = true;
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_TRUE(failed);
  EXPECT_EQ(ReadAll(Path("run.kek")), "old\r\n");
  ExpectOnlyFiles({"run.kek"});
}

}  // namespace
