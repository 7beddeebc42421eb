#include "files/legacy_text_reader.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "files/shift_jis.h"

namespace files {
namespace {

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

LegacyTextReader::LegacyTextReader(QByteArrayView bytes, const QString& fileName)
    : data_(bytes.data()), size_(bytes.size()), fileName_(fileName) {}

int LegacyTextReader::LineAt(qsizetype offset) const {
  return 1 + static_cast<int>(std::count(data_, data_ + offset, '\n'));
}

void LegacyTextReader::Fail(MalformedFileError::Kind kind, qsizetype offset) const {
  throw MalformedFileError(kind, fileName_, LineAt(offset));
}

void LegacyTextReader::FailAtEnd() const {
  // Report how many lines the file has; a final line end opens no new line.
  int lines = LineAt(size_);
  if (size_ == 0 || data_[size_ - 1] == '\n') --lines;
  throw MalformedFileError(MalformedFileError::Kind::UnexpectedEnd, fileName_, lines);
}

void LegacyTextReader::CheckShiftJisSoFar() const {
  DecodeShiftJis(QByteArrayView(data_, pos_), fileName_);
}

void LegacyTextReader::SkipLine(int bufferSize, MalformedFileError::Kind tooLong) {
  // The order of the tests is getline's: end of file, line end, then a full buffer.
  const qsizetype start = pos_;
  for (int stored = 0;; ++stored, ++pos_) {
    if (pos_ == size_) {
      if (stored == 0) FailAtEnd();
      return;
    }
    const char c = data_[pos_];
    if (c == '\n' || (c == '\r' && pos_ + 1 < size_ && data_[pos_ + 1] == '\n')) {
      pos_ += c == '\n' ? 1 : 2;
      return;
    }
    if (stored == bufferSize - 1) Fail(tooLong, start);
  }
}

std::optional<std::string> LegacyTextReader::TakeLine(int maxChars) {
  if (pos_ == size_) return std::nullopt;
  std::string line;
  for (; pos_ < size_; ++pos_) {
    const char c = data_[pos_];
    if (c == '\n' || (c == '\r' && pos_ + 1 < size_ && data_[pos_ + 1] == '\n')) {
      pos_ += c == '\n' ? 1 : 2;
      break;
    }
    if (std::ssize(line) > maxChars) break;
    line += c;
  }
  return line;
}

void LegacyTextReader::SkipBlanks() {
  while (pos_ < size_ && IsBlank(data_[pos_])) ++pos_;
  if (pos_ == size_) FailAtEnd();
}

double LegacyTextReader::ReadDouble() {
  SkipBlanks();
  const qsizetype start = pos_;
  qsizetype p = pos_;
  if (data_[p] == '+' || data_[p] == '-') ++p;
  const qsizetype mantissa = p;
  while (p < size_ && IsDigit(data_[p])) ++p;
  qsizetype digits = p - mantissa;
  if (p < size_ && data_[p] == '.') {
    const qsizetype fraction = ++p;
    while (p < size_ && IsDigit(data_[p])) ++p;
    digits += p - fraction;
  }
  if (digits == 0) Fail(MalformedFileError::Kind::NotANumber, start);
  qsizetype end = p;
  if (p < size_ && (data_[p] == 'e' || data_[p] == 'E')) {
    ++p;
    if (p < size_ && (data_[p] == '+' || data_[p] == '-')) ++p;
    const qsizetype exponent = p;
    while (p < size_ && IsDigit(data_[p])) ++p;
    // A mark without digits is consumed but leaves the mantissa's value.
    if (p > exponent) end = p;
  }
  pos_ = p;

  // from_chars takes no plus sign and ignores the locale.
  const char* first = data_ + (data_[start] == '+' ? start + 1 : start);
  const char* last = data_ + end;
  double value = 0;
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    if (Overflows(first, last)) Fail(MalformedFileError::Kind::NumberOutOfRange, start);
    value = *first == '-' ? -0.0 : 0.0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    Fail(MalformedFileError::Kind::NotANumber, start);
  }
  return value;
}

std::int32_t LegacyTextReader::ReadUnsigned() {
  SkipBlanks();
  const qsizetype start = pos_;
  qsizetype p = pos_;
  const bool negative = data_[p] == '-';
  if (data_[p] == '+' || data_[p] == '-') ++p;
  const qsizetype digits = p;
  while (p < size_ && IsDigit(data_[p])) ++p;
  if (p == digits) Fail(MalformedFileError::Kind::NotANumber, start);
  pos_ = p;
  std::uint64_t magnitude = 0;
  const auto result = std::from_chars(data_ + digits, data_ + p, magnitude);
  if (result.ec != std::errc() || magnitude > 0xFFFFFFFFu) {
    Fail(MalformedFileError::Kind::NumberOutOfRange, start);
  }
  auto value = static_cast<std::uint32_t>(magnitude);
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace files
