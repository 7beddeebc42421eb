// Shift-JIS (code page 932) through glibc iconv, strict in both directions.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace files {

// The text in code page 932. A character the code page cannot hold throws
// UnencodableTextError with the number of its line (lines end at '\n'); nothing is
// substituted.
QByteArray EncodeShiftJis(QStringView text);

// The text of code-page-932 bytes. Bytes that are not Shift-JIS throw MalformedFileError
// (InvalidShiftJis) naming fileName and the line of the first such byte.
QString DecodeShiftJis(QByteArrayView bytes, const QString& fileName = {});

}  // namespace files
