#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace files {
namespace {

// The cause of a failed call in words. The causes a save meets in practice are said in
// Japanese like the rest of the program; any other is said as the system states it.
QString Reason(int error) {
  switch (error) {
    case ENOSPC:
      return QStringLiteral("ディスクの空き容量が足りません");
    case EDQUOT:
      return QStringLiteral("ディスク使用量の上限を超えました");
    case EFBIG:
      return QStringLiteral("ファイルが大きすぎます");
    case EROFS:
      return QStringLiteral("読み取り専用のファイルシステムです");
    case EACCES:
    case EPERM:
      return QStringLiteral("アクセスが許可されていません");
    case EIO:
      return QStringLiteral("入出力エラーが発生しました");
    default:
      return QString::fromLocal8Bit(std::strerror(error));
  }
}

// An existing regular file in a folder this process may not create files in: no temporary
// file can be made beside it, so the only way to replace it is to write it in place.
bool OnlyInPlace(const QString& fileName) {
  const QFileInfo info(fileName);
  if (!info.isFile()) return false;
  const QByteArray folder = QFile::encodeName(QFileInfo(info.canonicalFilePath()).absolutePath());
  return faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0;
}

void WriteInPlace(const QString& fileName, QByteArrayView bytes) {
  // Not truncated on opening: the old bytes stay until the new ones have their space.
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw FileCreateError(fileName);
  const auto fail = [&](int error) {
    ::close(fd);
    throw FileWriteError(fileName, Reason(error));
  };
  // Reserving the space first makes a full disk or a size limit fail before anything of the
  // old file is overwritten. File systems that cannot reserve are written all the same.
  if (!bytes.isEmpty() && ::fallocate(fd, 0, 0, bytes.size()) != 0 && errno != EOPNOTSUPP) {
    fail(errno);
  }
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                               static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : EIO);
    done += n;
  }
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) fail(errno);
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) throw FileWriteError(fileName, Reason(errno));
}

// A rename is durable once the folder that holds the entry is synced; until then a power cut
// soon after a save can bring the old file back. Best effort: the new file is in place, so a
// folder that cannot be synced fails nothing.
void SyncFolderOf(const QString& fileName) {
  const QByteArray folder =
      QFile::encodeName(QFileInfo(QFileInfo(fileName).canonicalFilePath()).absolutePath());
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    static_cast<void>(::fsync(fd));
    ::close(fd);
  }
}

void WriteThroughTemporaryFile(const QString& fileName, QByteArrayView bytes) {
  QSaveFile file(fileName);
  // Unbuffered, so that every write reaches the file system here and its failure is seen:
  // the flush inside commit() can fail and still rename the file over the target.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw FileCreateError(fileName);
  // Cancelled, the temporary file is removed when `file` goes out of scope.
  const auto fail = [&](int error) {
    file.cancelWriting();
    throw FileWriteError(fileName, error != 0 ? Reason(error) : file.errorString());
  };
  for (qsizetype done = 0; done < bytes.size();) {
    // A short write is followed by another, whose failure carries the cause; unbuffered, the
    // failed write is the last call that set errno.
    errno = 0;
    const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
    if (n <= 0) fail(errno);
    done += n;
  }
  // commit() syncs too, but does not say whether that worked.
  if (::fsync(file.handle()) != 0) fail(errno);
  if (!file.commit()) throw FileWriteError(fileName, file.errorString());
  SyncFolderOf(fileName);
}

}  // namespace

void WriteFileAtomically(const QString& fileName, QByteArrayView bytes) {
  if (OnlyInPlace(fileName)) {
    WriteInPlace(fileName, bytes);
  } else {
    WriteThroughTemporaryFile(fileName, bytes);
  }
}

std::unique_ptr<QFile> OpenForReading(const QString& fileName, NonRegularFiles nonRegular) {
  const bool regularOnly = nonRegular == NonRegularFiles::Refuse;
  // Without O_NONBLOCK, opening a FIFO waits for a writer before its type can be tested.
  const int fd = ::open(QFile::encodeName(fileName).constData(),
                        O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
  if (fd < 0) throw FileOpenError(fileName);
  struct stat status {};
  if (regularOnly && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
                      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
    ::close(fd);
    throw FileOpenError(fileName);
  }
  auto file = std::make_unique<QFile>();
  if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw FileOpenError(fileName);
  }
  return file;
}

}  // namespace files
