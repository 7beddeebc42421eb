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

QString Describe(Kind kind, const QString& fileName, int line) {
  const QString at = QStringLiteral("ファイル %1 の %2 行目").arg(fileName, QString::number(line));
  switch (kind) {
    case Kind::NotANumber:
      return at + QStringLiteral("で数値が読めません");
    case Kind::ColumnCount:
      return at +
             QStringLiteral("の列の数が違います（温度と密度、任意で不確かさ。どの行も同じ数です）");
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

// The cells of a line: separated by commas (blanks around them allowed) or by blanks alone.
// Two commas in a row leave an empty cell between them, which is no number.
std::vector<QByteArrayView> Cells(QByteArrayView text) {
  std::vector<QByteArrayView> cells;
  qsizetype i = 0;
  const qsizetype n = text.size();
  const auto skipBlanks = [&] {
    while (i < n && IsBlank(text[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    const qsizetype start = i;
    while (i < n && !IsBlank(text[i]) && text[i] != ',') ++i;
    cells.push_back(text.sliced(start, i - start));
    skipBlanks();
    if (i < n && text[i] == ',') {
      ++i;
      skipBlanks();
      if (i == n) cells.emplace_back();
    }
  }
  return cells;
}

// The finite number the whole cell spells, in the C locale's notation.
std::optional<double> Number(QByteArrayView cell) {
  if (cell.startsWith('+')) cell = cell.sliced(1);
  double value = 0;
  const char* end = cell.data() + cell.size();
  const auto [ptr, ec] = std::from_chars(cell.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

MeasuredDataError::MeasuredDataError(Kind kind, const QString& fileName, int line)
    : FileError(Describe(kind, fileName, line)), kind_(kind), line_(line) {}

MeasuredData ParseMeasuredData(QByteArrayView bytes, const QString& fileName) {
  const auto fail = [&](Kind kind, int line) { throw MeasuredDataError(kind, fileName, line); };
  if (bytes.size() > kMaxBytes) fail(Kind::TooLarge, 0);
  MeasuredData data;
  std::optional<std::size_t> columns;
  bool headerSeen = false;
  qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  for (int line = 1; pos < bytes.size(); ++line) {
    qsizetype end = bytes.indexOf('\n', pos);
    if (end < 0) end = bytes.size();
    QByteArrayView text = bytes.sliced(pos, end - pos);
    pos = end + 1;
    if (text.endsWith('\r')) text.chop(1);
    if (text.size() > MeasuredDataError::kMaxLineLength) fail(Kind::LineTooLong, line);
    const std::vector<QByteArrayView> cells = Cells(text);
    if (cells.empty() || cells.front().startsWith('#')) continue;

    std::vector<double> numbers;
    for (const QByteArrayView cell : cells) {
      const std::optional<double> value = Number(cell);
      if (!value) break;
      numbers.push_back(*value);
    }
    if (numbers.size() < cells.size()) {
      // Text before the first point is the header, once.
      if (data.points.empty() && !headerSeen) {
        headerSeen = true;
        continue;
      }
      fail(Kind::NotANumber, line);
    }
    if ((numbers.size() != 2 && numbers.size() != 3) || (columns && *columns != numbers.size())) {
      fail(Kind::ColumnCount, line);
    }
    columns = numbers.size();
    if (!(numbers[0] > 0)) fail(Kind::TemperatureNotPositive, line);
    if (!(numbers[1] > 0)) fail(Kind::DensityNotPositive, line);
    if (numbers.size() == 3 && !(numbers[2] > 0)) fail(Kind::UncertaintyNotPositive, line);
    if (data.points.size() == kMaxMeasuredPoints) fail(Kind::TooManyPoints, line);
    data.points.push_back({numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : 0});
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
