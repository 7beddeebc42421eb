#include "files/material_file.h"

#include <algorithm>

#include "files/shift_jis.h"

namespace files {

engine::UserMaterial ParseMaterialFile(QByteArrayView bytes, const QString& fileName) {
  if (bytes.size() > kMaxMaterialFileBytes) {
    throw MaterialFileError(
        fileName, 0, {},
        QStringLiteral("が大きすぎます（%1 バイトまで）").arg(kMaxMaterialFileBytes));
  }
  qsizetype bad = 0;
  const std::optional<std::string> text = DecodeShiftJis(bytes, &bad);
  if (!text) {
    const int line = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + bad, '\n'));
    throw MaterialFileError(fileName, line, {}, QStringLiteral("Shift-JIS でない文字があります"));
  }
  try {
    return engine::ParseUserMaterial(*text);
  } catch (const engine::UserMaterialError& e) {
    throw MaterialFileError(fileName, e.line(), QString::fromStdString(e.key()),
                            QString::fromUtf8(e.what()));
  }
}

engine::UserMaterial ReadMaterialFile(const FileName& name, NonRegularFiles nonRegular) {
  const std::unique_ptr<QFile> file = OpenForReading(name, nonRegular);
  QByteArray bytes;
  // One byte past the limit tells a file that is too large from one that just fits.
  while (bytes.size() <= kMaxMaterialFileBytes) {
    const qint64 room = std::min<qint64>(qint64{1} << 16, kMaxMaterialFileBytes + 1 - bytes.size());
    if (!AppendRead(*file, name.text(), bytes, room)) break;
  }
  return ParseMaterialFile(bytes, name.text());
}

}  // namespace files
