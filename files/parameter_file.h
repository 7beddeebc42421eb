// The parameter block (eight impurity values and the condition type) and the 98 parameter
// file ("ke9") that holds exactly one block.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/calc_state.h"
#include "engine/species.h"
#include "engine/sweep.h"
#include "files/file_error.h"
#include "files/file_io.h"
#include "files/material_line.h"

class QIODevice;

namespace files {

class LegacyTextReader;

// One species' lines of the block.
struct SpeciesValues {
  double energy = 0;         // meV
  double concentration = 0;  // cm^-3

  friend bool operator==(const SpeciesValues&, const SpeciesValues&) = default;
};

// The values of a parameter block, in the order of its lines.
struct ParameterValues {
  std::array<SpeciesValues, engine::kSpecies.size()> species;  // in engine::kSpecies order
  engine::ConditionTypeValue ConditionType{};  // as read; outside 1 to 6 is kept as it is
  // From the line after the block, if any.
  engine::MaterialValue Material = engine::MaterialValue::Silicon;
  engine::CarrierModel Model = {};  // from the line after the material's, if any

  friend bool operator==(const ParameterValues&, const ParameterValues&) = default;
};

// The nine lines of the parameter block: FormatGeneral of the energy and the concentration
// of each species in engine::kSpecies order (DeltaED1, ND1, DeltaED2, ND2, DeltaEA1, NA1,
// DeltaEA2, NA2), then ConditionType in decimal.
QStringList ParameterBlock(const engine::CalcState& state);

// Reads the nine values of a block: each number's rest of line goes through a buffer of
// restBuffer characters, its terminating zero included, and fails as tooLong when it does
// not fit; then ConditionType as an unsigned integer and the material and model lines after
// it (ReadMaterialLines, its rest of line in the same buffer).
ParameterValues ReadParameterBlock(LegacyTextReader& reader, int restBuffer,
                                   MalformedFileError::Kind tooLong);

// The block values into the state: a material other than the state's is selected with its
// constants (engine::SelectMaterial), and the file's carrier model set; nothing else changes.
void ApplyParameters(const ParameterValues& values, engine::CalcState& state);

// What a save stores from the impurity fields: their values read into the state
// (engine::ReadParameterValues), then the block with the material and model lines
// (ParameterBlockWithMaterial). No lines when the condition type is not 1 to 6. Throws
// ConversionError.
QStringList ParameterBlockOfFields(engine::CalcState& state, const engine::ImpurityTexts& fields);

// The bytes of a parameter file: each line followed by CR LF, in Shift-JIS.
// Throws UnencodableTextError.
QByteArray EncodeParameterFile(const QStringList& lines);

// Writes the lines as a parameter file, replacing the file atomically. Throws
// UnencodableTextError (nothing written), FileCreateError, FileWriteError.
void WriteParameterFile(const QString& fileName, const QStringList& lines);

// Reads nine values: eight numbers, each with the rest of its line discarded through a
// 50-character buffer, then ConditionType as an unsigned integer; blanks and line ends
// before a number are passed over. After the ninth value only the material and model lines
// are read (ReadMaterialLines). No more than kParameterFileReadLimit bytes are ever taken. Throws
// MalformedFileError naming fileName and the line.
ParameterValues ParseParameterFile(QByteArrayView bytes, const QString& fileName);
// The same, reading the device only as far as the values need. Throws FileOpenError when
// the device fails to read.
ParameterValues ParseParameterFile(QIODevice& device, const QString& fileName);

// Nine lines of 499 characters and CR LF, the material line and the model line, and a
// material of the user's own: all that the reading rule may take.
inline constexpr qint64 kParameterFileReadLimit = 11 * 501 + kUserMaterialReadBytes;

// ParseParameterFile of the file. Throws FileOpenError as well.
ParameterValues ReadParameterFile(const FileName& fileName,
                                  NonRegularFiles nonRegular = NonRegularFiles::Refuse);

// A parameter-file load once the file has been read, in two steps (the window selects the
// material's button between them). First the densities cleared, TStart and TEnd read from
// their texts, and the file's values applied with its material. Throws ConversionError, and
// EndlessSweepError before the values are applied.
void ApplyParameterFile(const ParameterValues& values, std::string_view tstart,
                        std::string_view tend, engine::CalcState& state);
// Then the sweep recomputed into the sink (engine::RecomputeSweep, with the solver of the
// state's carrier model in options) and the concentrations turned back into cm^-3. Returns the
// texts the load shows in the impurity fields. Throws ArithmeticError, leaving the rows so far.
engine::ImpurityTexts RecomputeParameterFile(engine::CalcState& state, engine::ISweepSink& sink,
                                             const engine::SweepOptions& options);
engine::ImpurityTexts RecomputeParameterFile(engine::CalcState& state, engine::ISweepSink& sink);

}  // namespace files
