// Reads a result or parameter file the way a C++ text stream read it on Windows: CR LF is
// one line end, "skip" is getline into a fixed buffer, "read" is operator>>. Every failed
// state becomes a MalformedFileError naming the file and the line.
//
// The reader takes bytes only as its reads need them and never looks past a read limit, so
// a huge or endless input costs no more than the layout it is read for. Nothing is decoded:
// the only text it interprets is numbers, which are ASCII and so the same in Shift-JIS.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "files/file_error.h"

class QIODevice;

namespace files {

class LegacyTextReader {
 public:
  // No limit beyond the end of the bytes.
  static constexpr qint64 kNoReadLimit = -1;

  // Reads bytes held in memory, at most readLimit of them.
  LegacyTextReader(QByteArrayView bytes, const QString& fileName, qint64 readLimit = kNoReadLimit);
  // Reads from the device a chunk at a time as the reads need it, at most readLimit bytes.
  // A device that fails to read throws FileOpenError.
  LegacyTextReader(QIODevice& device, const QString& fileName, qint64 readLimit);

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

  const QString& FileName() const { return fileName_; }
  // The number of the line holding the next character, counting from 1.
  int Line() const { return line_; }
  // How many bytes the reading has consumed.
  qint64 Offset() const { return discarded_ + pos_; }

  [[noreturn]] void Fail(MalformedFileError::Kind kind, int line) const;

 private:
  // True when at least count bytes from pos_ are at hand, reading more if need be; false at
  // the end of the input. Needing a byte past the read limit fails with ReadLimitReached.
  bool Has(qsizetype count) { return size_ - pos_ >= count || Fetch(count); }
  bool Fetch(qsizetype count);
  // The byte at pos_ + index, or a zero byte, which no number holds, at the end.
  char At(qsizetype index) { return pos_ + index < size_ ? data_[pos_ + index] : AtEnd(index); }
  char AtEnd(qsizetype index);
  // At for the scan of a number: the bytes at hand held in locals, which the compiler keeps
  // in registers, refreshed only when a byte lies past them.
  class Peek {
   public:
    explicit Peek(LegacyTextReader& reader) : reader_(reader) { Refresh(); }
    Q_ALWAYS_INLINE char operator()(qsizetype index) {
      if (index < size_) return data_[index];
      const char c = reader_.AtEnd(index);
      Refresh();
      return c;
    }

   private:
    void Refresh() {
      data_ = reader_.data_ + reader_.pos_;
      size_ = reader_.size_ - reader_.pos_;
    }
    LegacyTextReader& reader_;
    const char* data_ = nullptr;
    qsizetype size_ = 0;
  };
  // Moves past count bytes, of which only the last may be a line end.
  void Consume(qsizetype count) {
    if (count == 0) return;
    pos_ += count;
    atLineStart_ = data_[pos_ - 1] == '\n';
    line_ += atLineStart_ ? 1 : 0;
  }
  void SkipBlanks();
  [[noreturn]] void FailAtEnd() const;

  const char* data_;
  qsizetype size_;
  qsizetype pos_ = 0;
  QIODevice* device_ = nullptr;
  QByteArray buffer_;        // the device's bytes from the first one not yet consumed
  qint64 discarded_ = 0;     // bytes consumed and dropped from buffer_
  qint64 readLimit_;         // kNoReadLimit or the most bytes ever taken
  bool cutAtLimit_ = false;  // bytes in memory beyond the limit
  int line_ = 1;
  bool atLineStart_ = true;  // nothing consumed yet, or a line end last
  QString fileName_;
};

}  // namespace files
