// Opening a file to read and the atomic replace of a file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <memory>

#include "files/file_error.h"

namespace files {

// Writes the bytes to a temporary file in the target's folder, syncs it and renames it over
// the target, so a failed or interrupted write leaves the previous file whole. A writable
// target in a folder where no file can be created is written in place instead, after the
// space for it has been reserved. Throws FileCreateError ("ファイル %s を作成できません")
// when the file cannot be created, FileWriteError naming the cause for a later failure.
void WriteFileAtomically(const QString& fileName, QByteArrayView bytes);

// What the readers do with a name that is not a regular file (a FIFO, a device).
enum class NonRegularFiles {
  Refuse,  // the window: such a file would block it or never end
  Read,    // the command line: a pipe is a file there, and the readers stop by themselves
};

// The file opened for reading, unbuffered. Throws FileOpenError ("ファイル %s は開けません"),
// also for a file that is not regular when such files are refused; that test does not wait
// for a FIFO's writer.
std::unique_ptr<QFile> OpenForReading(const QString& fileName, NonRegularFiles nonRegular);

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
