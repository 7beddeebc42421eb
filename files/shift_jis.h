// Shift-JIS (code page 932) through glibc iconv, strict: nothing is ever substituted. The
// readers of numbers need no decoding, as numbers are ASCII; a material's own text does.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <optional>
#include <string>

namespace files {

// The text in code page 932. A character the code page cannot hold throws
// UnencodableTextError with the number of its line (lines end at '\n'); nothing is
// substituted.
QByteArray EncodeShiftJis(QStringView text);

// Code page 932 bytes as UTF-8; nothing when a byte sequence is not code page 932, with
// badOffset (if given) set to where it begins.
std::optional<std::string> DecodeShiftJis(QByteArrayView bytes, qsizetype* badOffset = nullptr);

}  // namespace files
