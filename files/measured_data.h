// Measured carrier densities, as a temperature-dependent Hall measurement gives them: one
// point per line, temperature (K), density (cm^-3) and optionally its standard uncertainty
// (cm^-3), for fitting the impurities to them.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <vector>

#include "engine/measurement.h"
#include "files/file_error.h"
#include "files/file_io.h"

namespace files {

// With the line of the file it stands on.
using MeasuredPoint = engine::Measurement;

struct MeasuredData {
  std::vector<MeasuredPoint> points;  // in the file's order
  bool hasUncertainties = false;      // every point has one, or none has
};

inline constexpr std::size_t kMaxMeasuredPoints = 10000;

// A data file that cannot be taken whole; the message names the file and, where there is
// one, the line.
class MeasuredDataError : public FileError {
 public:
  enum class Kind {
    NotANumber,       // text where a number stands
    MixedSeparators,  // numbers joined by another separator than the first point line's
    DecimalComma,     // a comma between digits where the file separates otherwise
    ColumnCount,      // not two or three numbers, or three where the first point had two
    TemperatureNotPositive,
    DensityNotPositive,
    UncertaintyNotPositive,
    TooManyPoints,  // more than kMaxMeasuredPoints
    LineTooLong,    // a line of more than kMaxLineLength characters
    TooLarge,       // more bytes than any file within the limits needs
    NoPoints,
  };
  static constexpr int kMaxLineLength = 500;

  MeasuredDataError(Kind kind, const QString& fileName, int line);
  Kind kind() const { return kind_; }
  int line() const { return line_; }  // 0 when the fault is not on one line

 private:
  Kind kind_;
  int line_;
};

// Reads the points from the bytes of a file. One separator throughout, the one the first point
// line shows: a semicolon, else a comma (blanks around either are padding), else blanks
// (spaces and tabs); every field a whole number with a decimal point, never a decimal comma.
// Skipped: blank lines, lines whose first character past the blanks is '#', and one line
// before the first point that does not begin like a number (a digit, a sign, a point): the
// header. Every other line must be two or three numbers, or it is refused with its line.
// (In a comma-separated file a decimal comma is a separator: "40,5,39e13" is three numbers.)
// The bytes around the numbers may be ASCII, UTF-8 (a byte-order mark too) or Shift-JIS.
MeasuredData ParseMeasuredData(QByteArrayView bytes, const QString& fileName);

// The file read and parsed, never more than the limits allow: a huge or endless input is
// refused after that many bytes. Throws FileOpenError or MeasuredDataError.
MeasuredData ReadMeasuredData(const FileName& fileName, NonRegularFiles nonRegular);

}  // namespace files
