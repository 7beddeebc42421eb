// A small Rich Text Format writer for the rich-text pane: code page 932, one paragraph per
// line, Japanese characters as the \'hh escapes of their Shift-JIS bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace files {

// The pane's font: a Japanese proportional gothic face, 12 px at 96 dpi.
struct RichTextFont {
  QString family = QStringLiteral("IPAPGothic");
  int halfPoints = 18;
};

// The document: \ansicpg932, a font table with the font (Shift-JIS character set 128), each
// line one paragraph ending in \par. Throws UnencodableTextError naming the first line that
// Shift-JIS cannot hold.
QByteArray RichTextDocument(const QStringList& lines, const RichTextFont& font = {});

// Writes RichTextDocument of the lines, replacing the file atomically. Throws
// UnencodableTextError (nothing written), FileCreateError, FileWriteError.
void WriteRichText(const QString& fileName, const QStringList& lines,
                   const RichTextFont& font = {});

}  // namespace files
