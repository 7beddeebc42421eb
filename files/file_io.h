// Whole-file reading and the atomic replace of a file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "files/file_error.h"

namespace files {

// Writes the bytes to a temporary file in the target's folder and renames it over the
// target, so a failed or interrupted write leaves the previous file whole.
// Throws FileCreateError ("ファイル %s を作成できません") when the file cannot be created,
// FileWriteError for a later failure.
void WriteFileAtomically(const QString& fileName, QByteArrayView bytes);

// The whole content of a file. Throws FileOpenError ("ファイル %s は開けません").
QByteArray ReadWholeFile(const QString& fileName);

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
