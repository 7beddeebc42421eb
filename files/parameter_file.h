// The parameter block (eight impurity values and the condition type) and the 98 parameter
// file ("ke9") that holds exactly one block.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "engine/calc_state.h"
#include "files/file_io.h"

class QIODevice;

namespace files {

// Energies in meV, concentrations in cm^-3, in the order of the block's lines.
struct ParameterValues {
  double DeltaED1 = 0;
  double ND1 = 0;
  double DeltaED2 = 0;
  double ND2 = 0;
  double DeltaEA1 = 0;
  double NA1 = 0;
  double DeltaEA2 = 0;
  double NA2 = 0;
  std::int32_t ConditionType = 0;           // as read; outside 1 to 6 is kept as it is
  std::int32_t Material = engine::Silicon;  // from the line after the block, if any

  friend bool operator==(const ParameterValues&, const ParameterValues&) = default;
};

// The nine lines of the parameter block: FormatGeneral of DeltaED1, ND1, DeltaED2, ND2,
// DeltaEA1, NA1, DeltaEA2, NA2, then ConditionType in decimal.
QStringList ParameterBlock(const engine::CalcState& state);

// The block values of the state with its material, and back into it: a material other than
// the state's is selected with its constants (engine::SelectMaterial); nothing else changes.
ParameterValues ParameterValuesOf(const engine::CalcState& state);
void ApplyParameters(const ParameterValues& values, engine::CalcState& state);

// The bytes of a parameter file: each line followed by CR LF, in Shift-JIS.
// Throws UnencodableTextError.
QByteArray EncodeParameterFile(const QStringList& lines);

// Writes the lines as a parameter file, replacing the file atomically. Throws
// UnencodableTextError (nothing written), FileCreateError, FileWriteError.
void WriteParameterFile(const QString& fileName, const QStringList& lines);

// Reads nine values: eight numbers, each with the rest of its line discarded through a
// 50-character buffer, then ConditionType as an unsigned integer; blanks and line ends
// before a number are passed over. After the ninth value only the material line is read
// (ReadMaterialLine). No more than kParameterFileReadLimit bytes are ever taken. Throws
// MalformedFileError naming fileName and the line.
ParameterValues ParseParameterFile(QByteArrayView bytes, const QString& fileName);
// The same, reading the device only as far as the values need. Throws FileOpenError when
// the device fails to read.
ParameterValues ParseParameterFile(QIODevice& device, const QString& fileName);

// Nine lines of 499 characters and CR LF, and the material line: all that the reading rule
// may take.
inline constexpr qint64 kParameterFileReadLimit = 10 * 501;

// ParseParameterFile of the file. Throws FileOpenError as well.
ParameterValues ReadParameterFile(const QString& fileName,
                                  NonRegularFiles nonRegular = NonRegularFiles::Refuse);

}  // namespace files
