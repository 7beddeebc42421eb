// A result pane's lines as plain Shift-JIS text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "files/file_io.h"

namespace files {

// A pane's whole text in Shift-JIS: the lines joined by CR LF, no line end after the last.
// Throws UnencodableTextError naming the first line that Shift-JIS cannot hold.
QByteArray EncodePaneText(const QStringList& lines);

// Writes EncodePaneText of the lines, replacing the file atomically: the NT result file
// from the memo pane and the text export of the memo pane. Throws UnencodableTextError
// (nothing written), FileCreateError, FileWriteError.
void WritePaneText(const FileName& fileName, const QStringList& lines,
                   NonRegularTargets nonRegular = NonRegularTargets::Refuse);

}  // namespace files
