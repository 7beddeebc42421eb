#include "files/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace files {
namespace {

QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Why the temporary file beside the target cannot be made. ENOENT means a missing folder,
// except in a folder that exists but takes no new files, as /proc.
QString TemporaryFileReason(int error, const QByteArray& target) {
  struct stat folder {};
  switch (error) {
    case ENOENT:
      return ::stat(FolderOf(target).constData(), &folder) == 0 && S_ISDIR(folder.st_mode)
                 ? QStringLiteral("このフォルダには新しいファイルを作成できません")
                 : QStringLiteral("保存先のフォルダがありません");
    case EINVAL:
      return QStringLiteral("このファイルシステムでは使えない名前です");
    default:
      return DescribeSystemError(error);
  }
}

// Why writing to an existing file or an open descriptor failed: EINVAL there is a file of
// the system (/proc, /sys) that refuses what is written, EBADF a descriptor open only for
// reading or not at all.
QString WriteReason(int error) {
  switch (error) {
    case EINVAL:
      return QStringLiteral("このファイルは書き込みを受け付けません");
    case EBADF:
      return QStringLiteral("書き込み用に開かれたファイル記述子ではありません");
    default:
      return DescribeSystemError(error);
  }
}

// The name a save replaces: a symbolic link is followed to the file it names, so the link
// stays a link; one that names no file yet has that file created.
QByteArray ResolvedTarget(const QByteArray& name, bool exists) {
  if (exists) {
    char* real = ::realpath(name.constData(), nullptr);
    if (real != nullptr) {
      QByteArray path(real);
      std::free(real);
      return path;
    }
  }
  QByteArray path = name;
  for (int depth = 0; depth < 40; ++depth) {
    QByteArray link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.constData(), link.data(), static_cast<size_t>(link.size()));
    if (n < 0 || n >= link.size()) break;
    link.truncate(n);
    path = link.startsWith('/') ? link : FolderOf(path) + '/' + link;
  }
  return path;
}

// The signals that end a process at someone's request, held while a save replaces a file:
// one that comes meanwhile is recorded and delivered when the save is over, so the process
// ends as the signal says with the old file or the new one, never a file half written or a
// temporary file left behind. Blocking them in the saving thread would not do: the system
// hands a signal to any thread that does not block it, and the window has several. The
// handler is the process's while any save holds it; an ignored signal stays ignored.
// SIGKILL cannot be held.
class EndSignalsHeld {
 public:
  EndSignalsHeld() {
    const std::lock_guard lock(mutex_);
    if (holders_++ > 0) return;
    struct sigaction hold {};
    hold.sa_handler = Record;
    hold.sa_flags = SA_RESTART;
    sigemptyset(&hold.sa_mask);
    for (const int signal : kSignals) sigaddset(&hold.sa_mask, signal);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      installed_[i] =
          ::sigaction(kSignals[i], nullptr, &previous_[i]) == 0 &&
          ((previous_[i].sa_flags & SA_SIGINFO) != 0 || previous_[i].sa_handler != SIG_IGN) &&
          ::sigaction(kSignals[i], &hold, nullptr) == 0;
    }
  }
  ~EndSignalsHeld() {
    std::array<bool, kSignals.size()> deliver{};
    {
      const std::lock_guard lock(mutex_);
      if (--holders_ > 0) return;
      for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
        deliver[i] = arrived_[i] != 0;
        arrived_[i] = 0;
      }
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (deliver[i]) ::raise(kSignals[i]);
    }
  }
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  static constexpr std::array<int, 4> kSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

  static void Record(int signal) {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (kSignals[i] == signal) arrived_[i] = 1;
    }
  }

  static inline std::mutex mutex_;
  static inline int holders_ = 0;
  static inline std::array<struct sigaction, kSignals.size()> previous_{};
  static inline std::array<bool, kSignals.size()> installed_{};
  static inline std::array<volatile std::sig_atomic_t, kSignals.size()> arrived_{};
};

// Every byte, or the cause of the write that failed; a short write is followed by another,
// whose failure carries the cause. A descriptor the caller left non-blocking is waited for.
int WriteAll(int fd, QByteArrayView bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      static_cast<void>(::poll(&ready, 1, -1));
      continue;
    }
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += n;
  }
  return 0;
}

// An existing regular file in a folder this process may not create files in: no temporary
// file can be made beside it, so the only way to replace it is to write it in place.
bool OnlyInPlace(const QByteArray& target) {
  return faccessat(AT_FDCWD, FolderOf(target).constData(), W_OK | X_OK, AT_EACCESS) != 0;
}

void WriteInPlace(const QString& fileName, const QByteArray& target, QByteArrayView bytes) {
  // Not truncated on opening: the old bytes stay until the new ones have their space.
  const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw FileCreateError(fileName, DescribeSystemError(errno));
  const auto fail = [&](int error) {
    ::close(fd);
    throw FileWriteError(fileName, WriteReason(error));
  };
  // Two saves at once would interleave their reservations, writes and truncations, leaving
  // a file cut short or padded with zeros: they take turns. Where the file system has no
  // locks, the save goes on as it did before there were any.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  // From the reservation to the truncation the file is neither the old one nor the new one.
  const EndSignalsHeld held;
  // Reserving the space first makes a full disk or a size limit fail before anything of the
  // old file is overwritten. File systems that cannot reserve are written all the same.
  if (!bytes.isEmpty() && ::fallocate(fd, 0, 0, bytes.size()) != 0 && errno != EOPNOTSUPP) {
    fail(errno);
  }
  if (const int error = WriteAll(fd, bytes)) fail(error);
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) fail(errno);
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) throw FileWriteError(fileName, DescribeSystemError(errno));
}

// A device or a FIFO the caller wants written: opened as it is, neither created nor
// truncated, and not synced, which such files refuse. Signals are not held: a FIFO without a
// reader waits, and is left by ending the process.
void WriteAsStream(const QString& fileName, const QByteArray& target, QByteArrayView bytes) {
  const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw FileCreateError(fileName, DescribeSystemError(errno));
  if (const int error = WriteAll(fd, bytes)) {
    ::close(fd);
    throw FileWriteError(fileName, WriteReason(error));
  }
  if (::close(fd) != 0) throw FileWriteError(fileName, DescribeSystemError(errno));
}

// The descriptor a name of an open stream stands for, or -1. Opening such a name anew would
// reach the file behind the descriptor, not the descriptor: its offset and its appending.
int OpenStreamNamed(const QByteArray& name) {
  const std::pair<const char*, int> standard[] = {
      {"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
  for (const auto& [path, fd] : standard) {
    if (name == path) return fd;
  }
  const QByteArray folders[] = {QByteArrayLiteral("/dev/fd/"), QByteArrayLiteral("/proc/self/fd/"),
                                QByteArrayLiteral("/proc/thread-self/fd/"),
                                "/proc/" + QByteArray::number(::getpid()) + "/fd/"};
  for (const QByteArray& folder : folders) {
    if (!name.startsWith(folder)) continue;
    const QByteArray number = name.mid(folder.size());
    // As the system spells them: decimal, no sign, no leading zero.
    const bool decimal =
        !number.isEmpty() && number.size() <= 9 &&
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        (number.size() == 1 || number[0] != '0');
    return decimal ? number.toInt() : -1;
  }
  return -1;
}

// A rename is durable once the folder that holds the entry is synced; until then a power cut
// soon after a save can bring the old file back. Best effort: the new file is in place, so a
// folder that cannot be synced fails nothing.
void SyncFolderOf(const QByteArray& target) {
  const int fd = ::open(FolderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    static_cast<void>(::fsync(fd));
    ::close(fd);
  }
}

// A new, unique name beside the target, opened for writing; -1 with errno set when none can
// be created.
int CreateTemporaryFile(const QByteArray& target, mode_t mode, QByteArray& name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + '.';
    for (int i = 0; i < 6; ++i) name += kLetters[QRandomGenerator::global()->bounded(62)];
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void WriteThroughTemporaryFile(const QString& fileName, const QByteArray& target,
                               const struct stat* old, QByteArrayView bytes) {
  // From its creation to the rename, the temporary file must not be left behind.
  const EndSignalsHeld held;
  // Created with the old file's permissions, so the bytes are never more open to others
  // while they are written than they were before; the umask may only take bits away.
  QByteArray temporary;
  int fd = CreateTemporaryFile(target, old != nullptr ? (old->st_mode & 0777) : 0666, temporary);
  if (fd < 0) throw FileCreateError(fileName, TemporaryFileReason(errno, target));
  const auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.constData());
    throw FileWriteError(fileName, DescribeSystemError(error));
  };
  if (old != nullptr) {
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits. A
    // process that may not give the file away may still keep its group. Both are best
    // effort, as on file systems without owners.
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
      static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), old->st_gid));
    }
    static_cast<void>(::fchmod(fd, old->st_mode & 07777));
  }
  if (const int error = WriteAll(fd, bytes)) fail(error);
  if (::fsync(fd) != 0) fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail(errno);
  if (::rename(temporary.constData(), target.constData()) != 0) fail(errno);
  SyncFolderOf(target);
}

// A pipe or a device read as a stream: each read returns what has arrived. QFile's own read
// waits until the whole request is filled or the writer closes.
class StreamFile : public QFile {
 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    for (;;) {
      const ssize_t n = ::read(handle(), data, static_cast<size_t>(maxSize));
      if (n >= 0 || errno != EINTR) return n;
    }
  }
};

}  // namespace

FileName::FileName(const QString& text) : native_(QFile::encodeName(text)), text_(text) {}

FileName::FileName(QByteArray native, QString text)
    : native_(std::move(native)), text_(std::move(text)) {}

FileName FileName::FromNative(const QByteArray& native) {
  return FileName(native, QFile::decodeName(native));
}

void WriteFileAtomically(const FileName& fileName, QByteArrayView bytes,
                         NonRegularTargets nonRegular) {
  const QString& shown = fileName.text();
  if (nonRegular == NonRegularTargets::Stream) {
    if (const int fd = OpenStreamNamed(fileName.native()); fd >= 0) {
      // Written where the descriptor stands, after what the caller wrote there.
      if (const int error = WriteAll(fd, bytes)) throw FileWriteError(shown, WriteReason(error));
      return;
    }
  }
  // stat() follows every link, /proc's links to pipes and terminals too.
  struct stat status {};
  const bool exists = ::stat(fileName.native().constData(), &status) == 0;
  if (!exists && errno != ENOENT) throw FileCreateError(shown, DescribeSystemError(errno));
  const QByteArray target = exists && !S_ISREG(status.st_mode)
                                ? fileName.native()
                                : ResolvedTarget(fileName.native(), exists);
  if (!exists) {
    WriteThroughTemporaryFile(shown, target, nullptr, bytes);
  } else if (S_ISDIR(status.st_mode)) {
    throw FileCreateError(shown, DescribeSystemError(EISDIR));
  } else if (!S_ISREG(status.st_mode)) {
    // Replacing a device node or a FIFO by a regular file would break whatever uses it.
    if (nonRegular == NonRegularTargets::Refuse) throw FileCreateError(shown, NotARegularFile());
    WriteAsStream(shown, target, bytes);
  } else if (OnlyInPlace(target)) {
    WriteInPlace(shown, target, bytes);
  } else {
    WriteThroughTemporaryFile(shown, target, &status, bytes);
  }
}

std::unique_ptr<QFile> OpenForReading(const FileName& fileName, NonRegularFiles nonRegular) {
  const bool regularOnly = nonRegular == NonRegularFiles::Refuse;
  // Without O_NONBLOCK, opening a FIFO waits for a writer before its type can be tested.
  const int fd =
      ::open(fileName.native().constData(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
  if (fd < 0) throw FileOpenError(fileName.text(), DescribeSystemError(errno));
  const auto fail = [&](const QString& reason) {
    ::close(fd);
    throw FileOpenError(fileName.text(), reason);
  };
  struct stat status {};
  if (::fstat(fd, &status) != 0) fail(DescribeSystemError(errno));
  if (S_ISDIR(status.st_mode)) fail(DescribeSystemError(EISDIR));
  const bool regular = S_ISREG(status.st_mode);
  if (regularOnly && !regular) fail(NotARegularFile());
  if (regularOnly && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    fail(DescribeSystemError(errno));
  }
  std::unique_ptr<QFile> file;
  if (regular) {
    file = std::make_unique<QFile>();
  } else {
    file = std::make_unique<StreamFile>();
  }
  if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    fail(file->errorString());
  }
  return file;
}

bool AppendRead(QIODevice& device, const QString& fileName, QByteArray& buffer, qint64 room) {
  const qsizetype held = buffer.size();
  buffer.resize(held + static_cast<qsizetype>(room));
  errno = 0;
  const qint64 got = device.read(buffer.data() + held, room);
  const int error = errno;
  buffer.resize(held + static_cast<qsizetype>(std::max<qint64>(got, 0)));
  if (got < 0) {
    throw FileOpenError(fileName, error != 0 ? DescribeSystemError(error) : device.errorString());
  }
  return got > 0;
}

}  // namespace files
