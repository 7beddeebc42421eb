#include "files/pane_text.h"

#include "files/file_io.h"
#include "files/shift_jis.h"

namespace files {

QByteArray EncodePaneText(const QStringList& lines) {
  return EncodeShiftJis(lines.join(QStringLiteral("\r\n")));
}

void WritePaneText(const FileName& fileName, const QStringList& lines,
                   NonRegularTargets nonRegular) {
  WriteFileAtomically(
      fileName, EncodeForFile(fileName.text(), [&] { return EncodePaneText(lines); }), nonRegular);
}

}  // namespace files
