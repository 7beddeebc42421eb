#include "files/measured_data.h"

#include <QFile>
#include <charconv>
#include <cmath>
#include <optional>

namespace files {
namespace {

using Kind = MeasuredDataError::Kind;

// Far more than 10,000 points of full-length lines with their comments need; an endless or
// huge input is refused after this.
constexpr qint64 kMaxBytes = qint64{16} << 20;

// What a point line must look like, as the messages say it.
const QString kFormatRule = QStringLiteral(
    "区切りはファイル全体でコンマ、セミコロン、空白（タブ）のどれか一種類、小数点は「.」です");

QString Describe(Kind kind, const QString& fileName, int line) {
  const QString at = QStringLiteral("ファイル %1 の %2 行目").arg(fileName, QString::number(line));
  switch (kind) {
    case Kind::NotANumber:
      return at + QStringLiteral("で数値が読めません");
    case Kind::ColumnCount:
      return at +
             QStringLiteral("の列の数が違います（温度と密度、任意で不確かさ。どの行も同じ数です）");
    case Kind::MixedSeparators:
      return at + QStringLiteral("の区切りが最初の測定点の行と違うか、混在しています（%1）")
                      .arg(kFormatRule);
    case Kind::DecimalComma:
      return at + QStringLiteral("の数値の小数点がコンマです（%1）").arg(kFormatRule);
    case Kind::TemperatureNotPositive:
      return at + QStringLiteral("の温度が正の値ではありません");
    case Kind::DensityNotPositive:
      return at + QStringLiteral("の密度が正の値ではありません");
    case Kind::UncertaintyNotPositive:
      return at + QStringLiteral("の不確かさが正の値ではありません");
    case Kind::TooManyPoints:
      return at + QStringLiteral("で測定点が多すぎます（%1 点まで）").arg(kMaxMeasuredPoints);
    case Kind::LineTooLong:
      return at +
             QStringLiteral("が長すぎます（%1 文字まで）").arg(MeasuredDataError::kMaxLineLength);
    case Kind::TooLarge:
      return QStringLiteral("ファイル %1 が大きすぎます（%2 MB まで）")
          .arg(fileName, QString::number(kMaxBytes >> 20));
    case Kind::NoPoints:
      return QStringLiteral("ファイル %1 に測定点がありません").arg(fileName);
  }
  return at;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

enum class Separator { Comma, Semicolon, Blanks };

// The separator a file's first point line shows: a semicolon, else a comma, else blanks. A
// semicolon comes first: a decimal-comma file separates with it.
Separator SeparatorOf(QByteArrayView line) {
  if (line.contains(';')) return Separator::Semicolon;
  if (line.contains(',')) return Separator::Comma;
  return Separator::Blanks;
}

bool IsSeparatorOf(char c, Separator separator) {
  switch (separator) {
    case Separator::Comma:
      return c == ',';
    case Separator::Semicolon:
      return c == ';';
    case Separator::Blanks:
      return IsBlank(c);
  }
  return false;
}

// The separators of the other kinds, which a field of this file may not hold.
bool IsForeignSeparator(char c, Separator separator) {
  return (c == ',' || c == ';' || IsBlank(c)) && !IsSeparatorOf(c, separator);
}

QByteArrayView Trimmed(QByteArrayView text) {
  while (!text.isEmpty() && IsBlank(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && IsBlank(text.back())) text.chop(1);
  return text;
}

// The fields of a line: between runs of blanks, or between single commas (semicolons) with
// the blanks around them as padding; two in a row leave an empty field, which is no number.
std::vector<QByteArrayView> Fields(QByteArrayView line, Separator separator) {
  std::vector<QByteArrayView> fields;
  const QByteArrayView text = Trimmed(line);
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsSeparatorOf(text[i], separator)) continue;
    if (separator != Separator::Blanks || i > start) {
      fields.push_back(Trimmed(text.sliced(start, i - start)));
    }
    start = i + 1;
  }
  return fields;
}

// The finite number the whole field spells, in the C locale's notation.
std::optional<double> Number(QByteArrayView field) {
  if (field.startsWith('+')) field = field.sliced(1);
  double value = 0;
  const char* end = field.data() + field.size();
  const auto [ptr, ec] = std::from_chars(field.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Why a field is no number: numbers joined by another kind of separator (a comma between
// them, where the file separates otherwise, is a decimal comma), or no number at all.
Kind FaultOf(QByteArrayView field, Separator separator) {
  qsizetype start = 0;
  int pieces = 0;
  bool comma = false;
  bool afterBlank = false;
  for (qsizetype i = 0; i <= field.size(); ++i) {
    if (i < field.size() && !IsForeignSeparator(field[i], separator)) continue;
    const bool blank = i < field.size() && IsBlank(field[i]);
    comma |= i < field.size() && field[i] == ',';
    const QByteArrayView piece = field.sliced(start, i - start);
    start = i + 1;
    // Blanks around another separator pad it, as they would around the file's own.
    const bool padding = piece.isEmpty() && (blank || afterBlank);
    afterBlank = blank;
    if (padding) continue;
    if (!Number(piece)) return Kind::NotANumber;
    ++pieces;
  }
  if (pieces < 2) return Kind::NotANumber;
  return comma ? Kind::DecimalComma : Kind::MixedSeparators;
}

// Where a header may stand, a line that begins like a number is a point all the same.
bool BeginsLikeANumber(QByteArrayView line) {
  const QByteArrayView text = Trimmed(line);
  if (text.isEmpty()) return false;
  const char c = text.front();
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

MeasuredDataError::MeasuredDataError(Kind kind, const QString& fileName, int line)
    : FileError(Describe(kind, fileName, line)), kind_(kind), line_(line) {}

MeasuredData ParseMeasuredData(QByteArrayView bytes, const QString& fileName) {
  const auto fail = [&](Kind kind, int line) { throw MeasuredDataError(kind, fileName, line); };
  if (bytes.size() > kMaxBytes) fail(Kind::TooLarge, 0);
  MeasuredData data;
  std::optional<std::size_t> columns;
  std::optional<Separator> separator;  // of the first point line, for the whole file
  bool headerSeen = false;
  qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  for (int line = 1; pos < bytes.size(); ++line) {
    qsizetype end = bytes.indexOf('\n', pos);
    if (end < 0) end = bytes.size();
    QByteArrayView text = bytes.sliced(pos, end - pos);
    pos = end + 1;
    if (text.endsWith('\r')) text.chop(1);
    if (text.size() > MeasuredDataError::kMaxLineLength) fail(Kind::LineTooLong, line);
    const QByteArrayView trimmed = Trimmed(text);
    if (trimmed.isEmpty() || trimmed.startsWith('#')) continue;
    // Text before the first point is the header, once.
    if (data.points.empty() && !headerSeen && !BeginsLikeANumber(trimmed)) {
      headerSeen = true;
      continue;
    }
    if (!separator) separator = SeparatorOf(trimmed);

    std::vector<double> numbers;
    for (const QByteArrayView field : Fields(trimmed, *separator)) {
      const std::optional<double> value = Number(field);
      if (!value) fail(FaultOf(field, *separator), line);
      numbers.push_back(*value);
    }
    if ((numbers.size() != 2 && numbers.size() != 3) || (columns && *columns != numbers.size())) {
      fail(Kind::ColumnCount, line);
    }
    columns = numbers.size();
    if (!(numbers[0] > 0)) fail(Kind::TemperatureNotPositive, line);
    if (!(numbers[1] > 0)) fail(Kind::DensityNotPositive, line);
    if (numbers.size() == 3 && !(numbers[2] > 0)) fail(Kind::UncertaintyNotPositive, line);
    if (data.points.size() == kMaxMeasuredPoints) fail(Kind::TooManyPoints, line);
    data.points.push_back({numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : 0, line});
  }
  if (data.points.empty()) fail(Kind::NoPoints, 0);
  data.hasUncertainties = columns == 3u;
  return data;
}

MeasuredData ReadMeasuredData(const FileName& name, NonRegularFiles nonRegular) {
  const std::unique_ptr<QFile> file = OpenForReading(name, nonRegular);
  const QString& fileName = name.text();
  QByteArray bytes;
  // One byte past the limit tells a file that is too large from one that just fits.
  while (bytes.size() <= kMaxBytes) {
    const qint64 room = std::min<qint64>(qint64{1} << 16, kMaxBytes + 1 - bytes.size());
    if (!AppendRead(*file, fileName, bytes, room)) break;
  }
  return ParseMeasuredData(bytes, fileName);
}

}  // namespace files
