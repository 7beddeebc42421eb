// Small texts through the line reader, each step checked against the C library's reading of
// the same characters, and the parameter file reader checked against those steps. The first
// byte chooses what the rest is read as:
//   0: the rows of a result file: the header skipped, then rows of a skip and four numbers;
//   1: a parameter file: eight numbers each with the rest of its line, then an integer;
//   2: lines skipped through a buffer of 1 to 64 characters (the byte's upper six bits);
//   3: numbers, each bit of the byte's upper six choosing a decimal or an integer.
#include <locale.h>

#include <QByteArrayView>
#include <QString>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "files/file_error.h"
#include "files/legacy_text_reader.h"
#include "files/parameter_file.h"

namespace {

using files::LegacyTextReader;
using files::MalformedFileError;
using Kind = MalformedFileError::Kind;

constexpr std::string_view kBlanks = " \t\n\v\f\r";
const QString kFileName = QStringLiteral("fuzz");

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where a reading failed, as the reader reports it.
struct Failure {
  Kind kind;
  int line;
  friend bool operator==(const Failure&, const Failure&) = default;
};

// The reader with every step checked against a model of what it must do. A step that fails
// returns nothing and leaves its failure; the reader is not used after it.
class CheckedReader {
 public:
  explicit CheckedReader(std::string_view text)
      : text_(text), reader_(QByteArrayView(text.data(), std::ssize(text)), kFileName) {}

  bool SkipLine(int bufferSize, Kind tooLong) {
    const std::size_t start = Offset();
    // getline's outcome: the line's characters before its line end (CR LF or LF) must fit
    // the buffer with its terminating zero.
    const std::size_t lf = text_.find('\n', start);
    std::size_t length = (lf == std::string_view::npos ? text_.size() : lf) - start;
    if (lf != std::string_view::npos && length > 0 && text_[lf - 1] == '\r') --length;
    std::optional<Kind> expected;
    if (start == text_.size()) {
      expected = Kind::UnexpectedEnd;
    } else if (length >= static_cast<std::size_t>(bufferSize)) {
      expected = tooLong;
    }
    if (!Step(expected, [&] { reader_.SkipLine(bufferSize, tooLong); })) return false;
    const std::size_t end = lf == std::string_view::npos ? text_.size() : lf + 1;
    if (Offset() != end) std::abort();
    return true;
  }

  std::optional<double> ReadDouble() {
    const std::size_t first = FirstNonBlank();
    double value = 0;
    const std::optional<Kind> expected = ExpectedEnd(first);
    if (!Step(expected, [&] { value = reader_.ReadDouble(); })) {
      if (!expected) {
        // Refused: the C library finds no decimal number here either, or one beyond a double.
        const auto [parsed, consumed] = Strtod(text_.substr(first));
        const char last = consumed > 0 ? text_[first + consumed - 1] : ' ';
        const bool decimal = IsDigit(last) || last == '.';
        if (failure_->kind == Kind::NotANumber && decimal && IsDecimalStart(first)) std::abort();
        if (failure_->kind == Kind::NumberOutOfRange && !std::isinf(parsed)) std::abort();
        if (failure_->kind != Kind::NotANumber && failure_->kind != Kind::NumberOutOfRange) {
          std::abort();
        }
      }
      return std::nullopt;
    }
    // Taken: a decimal token that the C library reads whole to the same double, and that
    // does not stop before a digit.
    const std::string_view token = text_.substr(first, Offset() - first);
    if (token.empty() || token.find_first_not_of("0123456789+-.eE") != token.npos) std::abort();
    if (Offset() < text_.size() && IsDigit(text_[Offset()])) std::abort();
    const auto [parsed, consumed] = Strtod(token);
    if (parsed != value || !std::isfinite(value)) std::abort();
    // An exponent mark without digits is taken but adds nothing to the value.
    const std::string_view rest = token.substr(consumed);
    const bool mark = !rest.empty() && (rest[0] == 'e' || rest[0] == 'E');
    if (!rest.empty() &&
        !(mark && (rest.size() == 1 || rest.substr(1) == "+" || rest.substr(1) == "-"))) {
      std::abort();
    }
    return value;
  }

  std::optional<std::int32_t> ReadUnsigned() {
    const std::size_t first = FirstNonBlank();
    std::size_t digits = first;
    if (first < text_.size() && (text_[first] == '+' || text_[first] == '-')) ++digits;
    std::size_t end = digits;
    while (end < text_.size() && IsDigit(text_[end])) ++end;
    std::optional<Kind> expected = ExpectedEnd(first);
    unsigned long long magnitude = 0;
    if (!expected && end == digits) expected = Kind::NotANumber;
    if (!expected) {
      errno = 0;
      magnitude =
          std::strtoull(std::string(text_.substr(digits, end - digits)).c_str(), nullptr, 10);
      if (errno == ERANGE || magnitude > 0xFFFFFFFFull) expected = Kind::NumberOutOfRange;
    }
    std::int32_t value = 0;
    if (!Step(expected, [&] { value = reader_.ReadUnsigned(); })) return std::nullopt;
    // The field keeps the low 32 bits of the unsigned conversion, negated for a minus sign.
    std::uint32_t wanted = static_cast<std::uint32_t>(magnitude);
    if (text_[first] == '-') wanted = 0u - wanted;
    if (static_cast<std::uint32_t>(value) != wanted || Offset() != end) std::abort();
    return value;
  }

  std::size_t Offset() const { return static_cast<std::size_t>(reader_.Offset()); }
  const std::optional<Failure>& failure() const { return failure_; }

 private:
  std::size_t FirstNonBlank() const {
    const std::size_t first = text_.find_first_not_of(kBlanks, Offset());
    return first == std::string_view::npos ? text_.size() : first;
  }

  std::optional<Kind> ExpectedEnd(std::size_t first) const {
    if (first == text_.size()) return Kind::UnexpectedEnd;
    return std::nullopt;
  }

  bool IsDecimalStart(std::size_t first) const {
    std::size_t p = first;
    if (text_[p] == '+' || text_[p] == '-') ++p;
    return p < text_.size() && (IsDigit(text_[p]) || text_[p] == '.');
  }

  // strtod in the C locale: the value and how many characters it read.
  static std::pair<double, std::size_t> Strtod(std::string_view text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text);
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, c);
    return {value, static_cast<std::size_t>(end - copy.c_str())};
  }

  // Runs one step of the reader. An expected failure must come, and be the one expected;
  // without one, the step may still fail, for its caller to judge.
  template <typename Action>
  bool Step(std::optional<Kind> expected, Action action) {
    try {
      action();
    } catch (const MalformedFileError& e) {
      if (expected && e.kind() != *expected) std::abort();
      failure_ = Failure{e.kind(), e.line()};
      return false;
    }
    if (expected) std::abort();
    return true;
  }

  std::string_view text_;
  LegacyTextReader reader_;
  std::optional<Failure> failure_;
};

// The result file's rows as the reader steps go. (The whole result file reader sets up all
// its rows first, which would cost more than the small texts here; its own target mutates
// whole files.)
void ReadRows(CheckedReader& reader) {
  if (!reader.SkipLine(500, Kind::LineTooLong)) return;
  while (reader.SkipLine(500, Kind::LineTooLong)) {
    for (int i = 0; i < 4; ++i) {
      if (!reader.ReadDouble()) return;
    }
  }
}

std::optional<files::ParameterValues> ReadBlock(CheckedReader& reader) {
  files::ParameterValues v;
  for (files::SpeciesValues& species : v.species) {
    for (double* value : {&species.energy, &species.concentration}) {
      const std::optional<double> read = reader.ReadDouble();
      if (!read || !reader.SkipLine(50, Kind::RestTooLong)) return std::nullopt;
      *value = *read;
    }
  }
  const std::optional<std::int32_t> condition = reader.ReadUnsigned();
  if (!condition) return std::nullopt;
  v.ConditionType = engine::ConditionTypeValue{*condition};
  return v;
}

// The parameter file reader must fail exactly where its steps fail, or read what they read.
void CompareBlock(QByteArrayView bytes, CheckedReader& reader) {
  const std::optional<files::ParameterValues> stepped = ReadBlock(reader);
  try {
    files::ParameterValues parsed = files::ParseParameterFile(bytes, kFileName);
    // The lines after the block may name a material (or carry one of the user's own) and a
    // carrier model; the parameter-file target checks those.
    if (stepped) {
      parsed.Material = stepped->Material;
      parsed.Model = stepped->Model;
    }
    if (!stepped || !(parsed == *stepped)) std::abort();
  } catch (const MalformedFileError& e) {
    if (stepped && (e.kind() == Kind::UnknownMaterial || e.kind() == Kind::UnknownModel ||
                    e.kind() == Kind::BadUserMaterial)) {
      return;
    }
    if (stepped || reader.failure() != Failure{e.kind(), e.line()}) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Room for two lines longer than the result file's buffer and no more: longer texts only
  // repeat what shorter ones show, more slowly.
  if (size == 0 || size > 1024) return 0;
  const unsigned mode = data[0] & 3u;
  const unsigned bits = data[0] >> 2;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const QByteArrayView bytes(text.data(), std::ssize(text));
  CheckedReader reader(text);
  switch (mode) {
    case 0:
      ReadRows(reader);
      break;
    case 1:
      CompareBlock(bytes, reader);
      break;
    case 2:
      while (reader.SkipLine(static_cast<int>(bits) + 1, Kind::LineTooLong)) {
      }
      break;
    case 3:
      for (unsigned i = 0;; i = (i + 1) % 6) {
        const bool read =
            bits >> i & 1u ? reader.ReadUnsigned().has_value() : reader.ReadDouble().has_value();
        if (!read) break;
      }
  }
  return 0;
}
