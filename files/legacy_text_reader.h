// Reads a result or parameter file the way a C++ text stream read it on Windows: CR LF is
// one line end, "skip" is getline into a fixed buffer, "read" is operator>>. Every failed
// state becomes a MalformedFileError naming the file and the line.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "files/file_error.h"

namespace files {

class LegacyTextReader {
 public:
  LegacyTextReader(QByteArrayView bytes, const QString& fileName);

  // Discards characters up to and including the next line end, through a buffer of
  // bufferSize characters with its terminating zero: a line with bufferSize - 1 characters
  // or more before its line end fails with tooLong. At the end of the file with nothing
  // left to discard it fails with UnexpectedEnd.
  void SkipLine(int bufferSize, MalformedFileError::Kind tooLong);

  // The rest of the current line without its line end, and the reading moves past that line
  // end; nothing at the end of the file. A rest of more than maxChars characters comes back
  // cut to maxChars + 1 of them, and the reading stops there.
  std::optional<std::string> TakeLine(int maxChars);

  // Passes over blanks and line ends, then reads one decimal number: optional sign, digits
  // with an optional point, optional exponent. An exponent mark without digits ends the
  // number before it. The value is the correctly rounded double; an underflow gives 0 or a
  // subnormal, an overflow fails.
  double ReadDouble();

  // Passes over blanks and line ends, then reads an unsigned decimal integer; a minus sign
  // wraps the value modulo 2^32 as an unsigned conversion does. Returned as the 32-bit
  // signed field it is stored in.
  std::int32_t ReadUnsigned();

  // The number of the line holding the next character, counting from 1.
  int LineAt(qsizetype offset) const;
  qsizetype Offset() const { return pos_; }

  // Checks that everything read so far is Shift-JIS text.
  void CheckShiftJisSoFar() const;

  [[noreturn]] void Fail(MalformedFileError::Kind kind, qsizetype offset) const;

 private:
  void SkipBlanks();
  [[noreturn]] void FailAtEnd() const;

  const char* data_;
  qsizetype size_;
  qsizetype pos_ = 0;
  QString fileName_;
};

}  // namespace files
