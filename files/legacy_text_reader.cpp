#include "files/legacy_text_reader.h"

#include <locale.h>

#include <QIODevice>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "files/file_io.h"

namespace files {
namespace {

// A device is read this much at a time: at most this much past the last value is taken.
constexpr qint64 kChunk = 16 * 1024;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decides between overflow and underflow once from_chars has said "out of range".
bool Overflows(const char* first, const char* last) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  const std::string token(first, last);
  return std::isinf(strtod_l(token.c_str(), nullptr, cLocale));
}

}  // namespace

LegacyTextReader::LegacyTextReader(QByteArrayView bytes, const QString& fileName, qint64 readLimit)
    : data_(bytes.data()), size_(bytes.size()), readLimit_(readLimit), fileName_(fileName) {
  if (readLimit_ != kNoReadLimit && size_ > readLimit_) {
    size_ = static_cast<qsizetype>(readLimit_);
    cutAtLimit_ = true;
  }
}

LegacyTextReader::LegacyTextReader(QIODevice& device, const QString& fileName, qint64 readLimit)
    : data_(nullptr), size_(0), device_(&device), readLimit_(readLimit), fileName_(fileName) {}

void LegacyTextReader::Fail(MalformedFileError::Kind kind, int line) const {
  throw MalformedFileError(kind, fileName_, line);
}

void LegacyTextReader::FailAtEnd() const {
  // Report how many lines the file has; a final line end opens no new line.
  throw MalformedFileError(MalformedFileError::Kind::UnexpectedEnd, fileName_,
                           atLineStart_ ? line_ - 1 : line_);
}

bool LegacyTextReader::Fetch(qsizetype count) {
  if (device_ == nullptr) {
    if (cutAtLimit_) Fail(MalformedFileError::Kind::ReadLimitReached, line_);
    return false;
  }
  // Only the bytes not yet consumed are kept: a number being read, a line end looked at.
  discarded_ += pos_;
  buffer_.remove(0, pos_);
  pos_ = 0;
  while (buffer_.size() < count) {
    qint64 room = kChunk;
    if (readLimit_ != kNoReadLimit) {
      room = std::min(room, readLimit_ - discarded_ - buffer_.size());
      if (room <= 0) Fail(MalformedFileError::Kind::ReadLimitReached, line_);
    }
    if (!AppendRead(*device_, fileName_, buffer_, room)) break;
  }
  data_ = buffer_.constData();
  size_ = buffer_.size();
  return size_ >= count;
}

char LegacyTextReader::AtEnd(qsizetype index) {
  return Has(index + 1) ? data_[pos_ + index] : '\0';
}

void LegacyTextReader::SkipLine(int bufferSize, MalformedFileError::Kind tooLong) {
  // The order of the tests is getline's: end of file, line end, then a full buffer.
  const int line = line_;
  for (qsizetype stored = 0;; ++stored) {
    if (!Has(stored + 1)) {
      if (stored == 0) FailAtEnd();
      Consume(stored);
      return;
    }
    const char c = data_[pos_ + stored];
    if (c == '\n') {
      Consume(stored + 1);
      return;
    }
    if (c == '\r' && At(stored + 1) == '\n') {
      Consume(stored + 2);
      return;
    }
    if (stored == bufferSize - 1) Fail(tooLong, line);
  }
}

std::optional<std::string> LegacyTextReader::TakeLine(int maxChars) {
  if (!Has(1)) return std::nullopt;
  std::string line;
  qsizetype n = 0;
  while (Has(n + 1)) {
    const char c = data_[pos_ + n];
    if (c == '\n') {
      Consume(n + 1);
      return line;
    }
    if (c == '\r' && At(n + 1) == '\n') {
      Consume(n + 2);
      return line;
    }
    if (std::ssize(line) > maxChars) break;
    line += c;
    ++n;
  }
  Consume(n);
  return line;
}

void LegacyTextReader::SkipBlanks() {
  for (;;) {
    if (!Has(1)) FailAtEnd();
    if (!IsBlank(data_[pos_])) return;
    Consume(1);
  }
}

double LegacyTextReader::ReadDouble() {
  SkipBlanks();
  const int line = line_;
  Peek at(*this);
  qsizetype p = 0;
  if (at(p) == '+' || at(p) == '-') ++p;
  const qsizetype mantissa = p;
  while (IsDigit(at(p))) ++p;
  qsizetype digits = p - mantissa;
  if (at(p) == '.') {
    const qsizetype fraction = ++p;
    while (IsDigit(at(p))) ++p;
    digits += p - fraction;
  }
  if (digits == 0) Fail(MalformedFileError::Kind::NotANumber, line);
  qsizetype end = p;
  if (at(p) == 'e' || at(p) == 'E') {
    ++p;
    if (at(p) == '+' || at(p) == '-') ++p;
    const qsizetype exponent = p;
    while (IsDigit(at(p))) ++p;
    // A mark without digits is consumed but leaves the mantissa's value.
    if (p > exponent) end = p;
  }

  // from_chars takes no plus sign and ignores the locale.
  const char* first = data_ + pos_ + (data_[pos_] == '+' ? 1 : 0);
  const char* last = data_ + pos_ + end;
  double value = 0;
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    if (Overflows(first, last)) Fail(MalformedFileError::Kind::NumberOutOfRange, line);
    value = *first == '-' ? -0.0 : 0.0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    Fail(MalformedFileError::Kind::NotANumber, line);
  }
  Consume(p);
  return value;
}

std::int32_t LegacyTextReader::ReadUnsigned() {
  SkipBlanks();
  const int line = line_;
  Peek at(*this);
  qsizetype p = 0;
  const bool negative = at(p) == '-';
  if (at(p) == '+' || at(p) == '-') ++p;
  const qsizetype digits = p;
  while (IsDigit(at(p))) ++p;
  if (p == digits) Fail(MalformedFileError::Kind::NotANumber, line);
  std::uint64_t magnitude = 0;
  const auto result = std::from_chars(data_ + pos_ + digits, data_ + pos_ + p, magnitude);
  if (result.ec != std::errc() || magnitude > 0xFFFFFFFFu) {
    Fail(MalformedFileError::Kind::NumberOutOfRange, line);
  }
  Consume(p);
  auto value = static_cast<std::uint32_t>(magnitude);
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace files
