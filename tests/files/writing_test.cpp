// Saving: the pane's text in Shift-JIS, and the atomic replace that keeps the old file
// whole when a save fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "engine/sweep.h"
#include "files/file_error.h"
#include "files/file_io.h"
#include "files/pane_text.h"
#include "files/parameter_file.h"
#include "files/result_file.h"
#include "files/rich_text.h"
#include "support/file_fixtures.h"
#include "support/file_size_limit.h"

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
  EXPECT_EQ(ReadAll(Path("run.kek")), test_support::TestData("short_run.kek"));
}

TEST_F(Writing, DefaultRunWritesTheBytesItWasReadFrom) {
  const QByteArray bytes = test_support::DefaultRunResultFile({test_support::StartupBlock()});
  QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
  lines[0] = QString::fromUtf8(engine::kResultHeaderLine);
  EXPECT_EQ(lines.size(), 6911);
  files::WritePaneText(Path("run.kek"), lines);
  EXPECT_EQ(ReadAll(Path("run.kek")), bytes);
}

TEST_F(Writing, ParameterFileEndsEveryLineWithCrLf) {
  files::WriteParameterFile(Path("p.ke9"), {"0", "0", "0", "0", "45", "1E16", "0", "0", "6"});
  EXPECT_EQ(ReadAll(Path("p.ke9")), test_support::TestData("acceptor_only.ke9"));
}

TEST_F(Writing, SaveReplacesAnExistingFile) {
  WriteOld(Path("run.kek"));
  files::WritePaneText(Path("run.kek"), kShortRun);
  EXPECT_EQ(ReadAll(Path("run.kek")), test_support::TestData("short_run.kek"));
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

// A write that fails, on a small file in the flush before the rename as on a large one
// half-way, leaves the previous file whole, no temporary file behind, and names the cause.
TEST_F(Writing, FailedWriteKeepsThePreviousFileAndNamesTheCause) {
  const QString path = Path("run.kek");
  struct Writer {
    const char* what;
    std::function<void()> write;
  };
  const Writer writers[] = {
      {"pane text", [&] { files::WritePaneText(path, kShortRun); }},
      {"parameter file", [&] { files::WriteParameterFile(path, kShortRun); }},
      {"rich text", [&] { files::WriteRichText(path, kShortRun); }},
      {"1 MiB", [&] { files::WriteFileAtomically(path, QByteArray(1 << 20, 'x')); }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.what);
    WriteOld(path);
    QString message;
    {
      const test_support::FileSizeLimit limit(64);
      try {
        w.write();
      } catch (const files::FileWriteError& e) {
        message = e.message();
      }
    }
    EXPECT_EQ(message.toStdString(),
              QStringLiteral("ファイル %1 に書き込めません: ファイルが大きすぎます")
                  .arg(path)
                  .toStdString());
    EXPECT_EQ(ReadAll(path), "old\r\n");
    ExpectOnlyFiles({"run.kek"});
  }
}

// A save in a folder that allows it replaces the file by a new one: another name for the
// old file keeps the old bytes.
TEST_F(Writing, AWritableFolderIsNeverWrittenInPlace) {
  WriteOld(Path("run.kek"));
  ASSERT_EQ(::link(QFile::encodeName(Path("run.kek")), QFile::encodeName(Path("link.kek"))), 0);
  files::WritePaneText(Path("run.kek"), kShortRun);
  EXPECT_EQ(ReadAll(Path("run.kek")), test_support::TestData("short_run.kek"));
  EXPECT_EQ(ReadAll(Path("link.kek")), "old\r\n");
}

// Runs the action in a child process; as root, the child runs as nobody, so that folder
// permissions bite. The child's exit status.
int RunUnprivileged(const std::function<int()>& action) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    _exit(action());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum Outcome { kWritten, kCreateError, kWriteError, kOtherError, kUnreachable = 99 };

int Save(const QString& path, const QByteArray& bytes) {
  if (::access(QFile::encodeName(QFileInfo(path).absolutePath()), X_OK) != 0) return kUnreachable;
  try {
    files::WriteFileAtomically(path, bytes);
    return kWritten;
  } catch (const files::FileCreateError&) {
    return kCreateError;
  } catch (const files::FileWriteError&) {
    return kWriteError;
  } catch (...) {
    return kOtherError;
  }
}

// A file the user may write in a folder where no temporary file can be made is written in
// place, and a failure there still keeps the old bytes.
TEST_F(Writing, WritableFileInAReadOnlyFolderIsWrittenInPlace) {
  const QString path = Path("run.kek");
  const QString locked = Path("locked.kek");
  WriteOld(path);
  WriteOld(locked);
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther));
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadOther));
  const auto folder = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(dir_.path(), folder));
  struct Unlock {
    QString path;
    ~Unlock() {
      QFile::setPermissions(
          path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
  } unlock{dir_.path()};

  const QByteArray longer = QByteArray(2000, 'n');
  const int first = RunUnprivileged([&] { return Save(path, longer); });
  if (first == kUnreachable) GTEST_SKIP() << "the temporary folder is closed to nobody";
  EXPECT_EQ(first, kWritten);
  EXPECT_EQ(ReadAll(path), longer);
  EXPECT_EQ(RunUnprivileged([&] { return Save(path, "short"); }), kWritten);
  EXPECT_EQ(ReadAll(path), "short");

  EXPECT_EQ(RunUnprivileged([&] {
              const test_support::FileSizeLimit limit(64);
              return Save(path, longer);
            }),
            kWriteError);
  EXPECT_EQ(ReadAll(path), "short");

  EXPECT_EQ(RunUnprivileged([&] { return Save(locked, longer); }), kCreateError);
  EXPECT_EQ(ReadAll(locked), "old\r\n");
  EXPECT_EQ(RunUnprivileged([&] { return Save(Path("new.kek"), longer); }), kCreateError);
  ExpectOnlyFiles({"locked.kek", "run.kek"});
}

}  // namespace
