// Saving: the pane's text in Shift-JIS, and the atomic replace that keeps the old file
// whole when a save fails.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
  // The file open to everyone and the folder closed to new files: a save by another user can
  // only write it in place. The folder is opened again when the guard goes.
  struct FolderReopener {
    QString path;
    ~FolderReopener() {
      QFile::setPermissions(
          path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
  };
  [[nodiscard]] FolderReopener OnlyInPlaceFor(const QString& path) const {
    EXPECT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther));
    EXPECT_TRUE(QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                       QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther));
    return {dir_.path()};
  }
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

TEST_F(Writing, FileThatCannotBeCreatedGivesTheCreateMessageAndTheCause) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
  const std::pair<QString, QString> cases[] = {
      {Path("no such folder/run.kek"), QStringLiteral("保存先のフォルダがありません")},
      {Path("folder"), QStringLiteral("フォルダです")},
  };
  for (const auto& [path, cause] : cases) {
    try {
      files::WritePaneText(path, kShortRun);
      ADD_FAILURE() << "written";
    } catch (const files::FileCreateError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("ファイル %1 を作成できません: %2").arg(path, cause));
    }
  }
  ExpectOnlyFiles({});
}

mode_t TypeOf(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// A device node or a FIFO is never replaced by a regular file: the window refuses it at once
// (a FIFO without a reader would block it), the command line writes to it as a stream.
TEST_F(Writing, TargetThatIsNotARegularFileIsRefusedOrWrittenAsAStream) {
  const QString fifo = Path("fifo");
  const QString device = Path("null");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // A copy of /dev/null: as root the save could replace it, as nobody could not.
  const bool haveDevice =
      ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  for (const QString& path : {fifo, device}) {
    if (path == device && !haveDevice) continue;
    SCOPED_TRACE(path.toStdString());
    try {
      files::WritePaneText(path, kShortRun);
      ADD_FAILURE() << "written";
    } catch (const files::FileCreateError& e) {
      EXPECT_EQ(
          e.message(),
          QStringLiteral("ファイル %1 を作成できません: 通常のファイルではありません").arg(path));
    }
  }
  if (haveDevice) {
    files::WritePaneText(device, kShortRun, files::NonRegularTargets::Stream);
  }
  std::future<QByteArray> received = std::async(std::launch::async, [&] { return ReadAll(fifo); });
  files::WritePaneText(fifo, kShortRun, files::NonRegularTargets::Stream);
  EXPECT_EQ(received.get(), test_support::TestData("short_run.kek"));

  EXPECT_EQ(TypeOf(fifo), static_cast<mode_t>(S_IFIFO));
  if (haveDevice) {
    EXPECT_EQ(TypeOf(device), static_cast<mode_t>(S_IFCHR));
  }
  ExpectOnlyFiles({});
}

// The new file takes the old one's place with its mode, and as root with its owner and group
// too; a new name gets what the umask allows; a link stays a link to the replaced file.
TEST_F(Writing, ReplacedFileKeepsItsModeOwnerAndLinks) {
  const mode_t savedMask = ::umask(022);
  const QString path = Path("run.kek");
  WriteOld(path);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0440), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
  }
  ASSERT_EQ(::symlink("run.kek", QFile::encodeName(Path("link.kek")).constData()), 0);
  ASSERT_EQ(::symlink("new.kek", QFile::encodeName(Path("dangling.kek")).constData()), 0);

  files::WritePaneText(Path("link.kek"), kShortRun);
  files::WritePaneText(Path("dangling.kek"), kShortRun);
  ::umask(savedMask);

  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0440u);
  if (root) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
  EXPECT_EQ(ReadAll(path), test_support::TestData("short_run.kek"));
  ASSERT_EQ(::stat(QFile::encodeName(Path("new.kek")).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  EXPECT_EQ(ReadAll(Path("new.kek")), test_support::TestData("short_run.kek"));
  EXPECT_EQ(TypeOf(Path("link.kek")), static_cast<mode_t>(S_IFLNK));
  EXPECT_EQ(TypeOf(Path("dangling.kek")), static_cast<mode_t>(S_IFLNK));
  ExpectOnlyFiles({"dangling.kek", "link.kek", "new.kek", "run.kek"});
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

// Runs the action in a child process, as nobody when asked and run as root, so that folder
// permissions bite. The child's exit status, or 128 + the signal that ended it.
int RunInChild(const std::function<int()>& action, bool unprivileged) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    _exit(action());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status)     ? WEXITSTATUS(status)
         : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                               : -1;
}

int RunUnprivileged(const std::function<int()>& action) { return RunInChild(action, true); }

// Runs the actions in child processes as RunUnprivileged does, all let go at the same moment
// once every child is ready. Their exit statuses, in order.
std::vector<int> RunUnprivilegedAtOnce(const std::vector<std::function<int()>>& actions) {
  int start[2];
  if (::pipe(start) != 0) return std::vector<int>(actions.size(), -1);
  std::vector<pid_t> children;
  for (const auto& action : actions) {
    const pid_t pid = fork();
    if (pid == 0) {
      ::close(start[1]);
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
      char c;
      static_cast<void>(::read(start[0], &c, 1));  // returns when the parent closes its end
      _exit(action());
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  std::vector<int> outcomes;
  for (const pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    outcomes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return outcomes;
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
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadOther));
  const FolderReopener reopen = OnlyInPlaceFor(path);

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

// Saves of one file in place, all started at once, take turns: the file ends as one of them
// wrote it, whole. Each writes its own length, so interleaved saves show as a file cut
// short, padded with zeros or holding two saves' bytes.
TEST_F(Writing, ConcurrentInPlaceSavesTakeTurns) {
  const QString path = Path("run.kek");
  WriteOld(path);
  const FolderReopener reopen = OnlyInPlaceFor(path);
  if (RunUnprivileged([&] { return Save(path, "old\r\n"); }) == kUnreachable) {
    GTEST_SKIP() << "the temporary folder is closed to nobody";
  }

  constexpr int kSaves = 21;
  std::vector<QByteArray> contents;
  for (int i = 0; i < kSaves; ++i) contents.push_back(QByteArray(400'000 - i * 4099, 'a' + i));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::function<int()>> saves;
    for (const QByteArray& bytes : contents) saves.push_back([&] { return Save(path, bytes); });
    for (const int outcome : RunUnprivilegedAtOnce(saves)) EXPECT_EQ(outcome, kWritten);
    const QByteArray result = ReadAll(path);
    EXPECT_NE(std::find(contents.begin(), contents.end(), result), contents.end())
        << result.size() << " bytes, ending in " << result.right(8).toHex().toStdString();
  }
  ExpectOnlyFiles({"run.kek"});
}

// A save of the five bytes WriteOld wrote has begun: a second name in the folder, or the
// file at another size.
bool SaveShows(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat status {};
  if (::stat(name.constData(), &status) != 0 || status.st_size != 5) return true;
  DIR* folder = ::opendir(QFile::encodeName(QFileInfo(path).path()).constData());
  if (folder == nullptr) return false;
  int entries = 0;
  while (const dirent* entry = ::readdir(folder)) entries += entry->d_name[0] != '.';
  ::closedir(folder);
  return entries != 1;
}

// A signal that ends the process, sent while a save is under way, waits for the save to end:
// the file is the new one, whole, with no temporary file beside it, and then the signal ends
// the process as it would have. The signal goes out as soon as the save shows in the folder
// (a temporary file, or the file grown to its new size in place).
TEST_F(Writing, SignalThatEndsTheProcessWaitsUntilTheSaveIsOver) {
  const QString path = Path("run.kek");
  const QByteArray bytes(16 << 20, 'n');
  const auto saveAndSignal = [&](int signal) {
    return [&, signal] {
      std::thread sender([&, signal] {
        while (!SaveShows(path)) {
        }
        ::kill(::getpid(), signal);
      });
      const int outcome = Save(path, bytes);
      sender.join();
      return outcome;
    };
  };
  for (const bool inPlace : {false, true}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(inPlace ? "in place, " : "through a temporary file, ") +
                   strsignal(signal));
      for (const QString& name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden)) {
        QFile::remove(dir_.filePath(name));
      }
      WriteOld(path);
      int outcome = 0;
      if (inPlace) {
        const FolderReopener reopen = OnlyInPlaceFor(path);
        outcome = RunUnprivileged(saveAndSignal(signal));
      } else {
        outcome = RunInChild(saveAndSignal(signal), false);
      }
      if (outcome == kUnreachable) GTEST_SKIP() << "the temporary folder is closed to nobody";
      EXPECT_EQ(outcome, 128 + signal);
      const QByteArray saved = ReadAll(path);
      EXPECT_TRUE(saved == bytes) << saved.size() << " bytes, " << saved.count('\0')
                                  << " of them zero";
      ExpectOnlyFiles({"run.kek"});
    }
  }
}

// The causes a save meets on files that cannot be replaced, in words: a file of the system
// that takes no writes, a folder that exists but takes no new files, a loop of links.
TEST_F(Writing, CausesOfFailedSavesAreNamed) {
  ASSERT_EQ(::symlink("loop.kek", QFile::encodeName(Path("loop.kek")).constData()), 0);
  const bool root = geteuid() == 0;
  const QString denied = QStringLiteral("アクセスが許可されていません");
  const std::pair<QString, QString> cases[] = {
      // As root the temporary file beside it cannot be made, though /proc exists.
      {QStringLiteral("/proc/version"),
       QStringLiteral("ファイル /proc/version を作成できません: %1")
           .arg(root ? QStringLiteral("このフォルダには新しいファイルを作成できません") : denied)},
      {QStringLiteral("/proc/self/status"),
       root ? QStringLiteral("ファイル /proc/self/status に書き込めません: "
                             "このファイルは書き込みを受け付けません")
            : QStringLiteral("ファイル /proc/self/status を作成できません: %1").arg(denied)},
      {Path("loop.kek"),
       QStringLiteral("ファイル %1 を作成できません: シンボリックリンクが循環しているか、"
                      "たどる数が多すぎます")
           .arg(Path("loop.kek"))},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path.toStdString());
    try {
      files::WriteFileAtomically(path, "x");
      ADD_FAILURE() << "written";
    } catch (const files::FileError& e) {
      EXPECT_EQ(e.message().toStdString(), message.toStdString());
    }
  }
}

}  // namespace
