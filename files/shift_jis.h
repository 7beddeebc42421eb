// Shift-JIS (code page 932) through glibc iconv, strict: nothing is ever substituted. The
// readers need no decoding: the numbers and names they take are ASCII.
#pragma once

#include <QByteArray>
#include <QStringView>

namespace files {

// The text in code page 932. A character the code page cannot hold throws
// UnencodableTextError with the number of its line (lines end at '\n'); nothing is
// substituted.
QByteArray EncodeShiftJis(QStringView text);

}  // namespace files
