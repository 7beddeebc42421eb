// A material file of the user's own: Shift-JIS text of "key = value" lines, as
// engine::ParseUserMaterial reads them.
#pragma once

#include <QByteArrayView>
#include <QString>

#include "engine/user_material.h"
#include "files/file_io.h"

namespace files {

// Larger than any material's text; a larger file is refused rather than read on.
inline constexpr qint64 kMaxMaterialFileBytes = 64 * 1024;

// The material of the bytes. Throws MaterialFileError naming the file, the line and the key.
engine::UserMaterial ParseMaterialFile(QByteArrayView bytes, const QString& fileName);

// The material of the file; also FileOpenError when it cannot be read.
engine::UserMaterial ReadMaterialFile(const FileName& name, NonRegularFiles nonRegular);

}  // namespace files
