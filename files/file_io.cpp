#include "files/file_io.h"

#include <QFile>
#include <QSaveFile>

namespace files {

void WriteFileAtomically(const QString& fileName, QByteArrayView bytes) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) throw FileCreateError(fileName);
  if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    throw FileWriteError(fileName, reason);
  }
  if (!file.commit()) throw FileWriteError(fileName, file.errorString());
}

QByteArray ReadWholeFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) throw FileOpenError(fileName);
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) throw FileOpenError(fileName);
  return bytes;
}

}  // namespace files
