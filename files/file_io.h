// Opening a file to read and the atomic replace of a file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <memory>

#include "files/file_error.h"

namespace files {

// A file's name: the bytes the system calls get, and the text messages show. A name from the
// command line keeps its bytes where they are not UTF-8: a QString cannot carry them, and a
// name turned into one and back would name another file.
class FileName {
 public:
  // A name the window chose: its bytes are its UTF-8.
  FileName(const QString& text);
  // A name as the system gives it (an argument of the command line); the text shows a byte
  // that is not UTF-8 as U+FFFD.
  static FileName FromNative(const QByteArray& native);

  const QByteArray& native() const { return native_; }
  const QString& text() const { return text_; }

 private:
  FileName(QByteArray native, QString text);

  QByteArray native_;
  QString text_;
};

// What the readers do with a name that is not a regular file (a FIFO, a device).
enum class NonRegularFiles {
  Refuse,  // the window: such a file would block it or never end
  Read,    // the command line: a pipe is a file there, and the readers stop by themselves
};

// What a save does with an existing name that is not a regular file.
enum class NonRegularTargets {
  Refuse,  // the window: a device node must never be replaced, a FIFO would block it
  // The command line: written to in order, as `-o /dev/stdout` is in other tools. The names
  // of descriptors the caller opened (/dev/stdout, /dev/stderr, /dev/stdin, /dev/fd/N,
  // /proc/self/fd/N, /proc/<this process>/fd/N) are written through the open descriptor,
  // appending where it appends, whatever file lies behind it.
  Stream,
};

// Writes the bytes to a temporary file beside the target, syncs it and renames it over the
// target, so a failed or interrupted write leaves the previous file whole; the new file
// keeps the old one's mode, and its owner and group where the process may set them. A
// symbolic link is followed: the file it names is replaced. A writable target in a folder
// where no file can be created is written in place instead, under a lock so that such saves
// take turns, after the space for it has been reserved. SIGHUP, SIGINT, SIGQUIT and SIGTERM
// wait while the old file is being replaced and end the process once it is, so that only
// the old file or the new one can remain. An existing target that is not a regular file is
// refused, or written to as a stream when the caller asks for that. Throws FileCreateError
// ("ファイル %s を作成できません" and the cause) when the file cannot be created or is refused,
// FileWriteError naming the cause for a later failure.
void WriteFileAtomically(const FileName& fileName, QByteArrayView bytes,
                         NonRegularTargets nonRegular = NonRegularTargets::Refuse);

// The file opened for reading, unbuffered. Throws FileOpenError ("ファイル %s は開けません" and
// the cause), also for a file that is not regular when such files are refused; that test
// does not wait for a FIFO's writer. A read from a pipe or a device returns what has
// arrived, so a reader that has its values stops without waiting for the writer to close.
std::unique_ptr<QFile> OpenForReading(const FileName& fileName, NonRegularFiles nonRegular);

// Appends to buffer what one read of at most room bytes gives; false at the end of the
// input. A failed read throws FileOpenError naming its cause.
bool AppendRead(QIODevice& device, const QString& fileName, QByteArray& buffer, qint64 room);

// The encoder's bytes; its UnencodableTextError is rethrown naming the file.
template <typename Encoder>
QByteArray EncodeForFile(const QString& fileName, Encoder encode) {
  try {
    return encode();
  } catch (const UnencodableTextError& e) {
    throw UnencodableTextError(e.line(), e.character(), fileName);
  }
}

}  // namespace files
