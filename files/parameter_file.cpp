#include "files/parameter_file.h"

#include <QIODevice>

#include "engine/number_text.h"
#include "files/file_error.h"
#include "files/file_io.h"
#include "files/legacy_text_reader.h"
#include "files/material_line.h"
#include "files/shift_jis.h"

namespace files {
namespace {

// The block's number fields in line order.
constexpr double ParameterValues::*kBlockFields[] = {
    &ParameterValues::DeltaED1, &ParameterValues::ND1,      &ParameterValues::DeltaED2,
    &ParameterValues::ND2,      &ParameterValues::DeltaEA1, &ParameterValues::NA1,
    &ParameterValues::DeltaEA2, &ParameterValues::NA2,
};

// A parameter value's rest of line goes into a 50-character buffer, terminating zero included.
constexpr int kRestBuffer = 50;

ParameterValues Parse(LegacyTextReader& reader) {
  ParameterValues values;
  for (const auto field : kBlockFields) {
    values.*field = reader.ReadDouble();
    reader.SkipLine(kRestBuffer, MalformedFileError::Kind::RestTooLong);
  }
  values.ConditionType = reader.ReadUnsigned();
  values.Material = ReadMaterialLine(reader, kRestBuffer - 1);
  return values;
}

}  // namespace

QStringList ParameterBlock(const engine::CalcState& state) {
  const ParameterValues values = ParameterValuesOf(state);
  QStringList lines;
  for (const auto field : kBlockFields) {
    lines.append(QString::fromStdString(engine::FormatGeneral(values.*field)));
  }
  lines.append(QString::number(values.ConditionType));
  return lines;
}

ParameterValues ParameterValuesOf(const engine::CalcState& state) {
  return {state.DeltaED1, state.ND1,      state.DeltaED2, state.ND2,           state.DeltaEA1,
          state.NA1,      state.DeltaEA2, state.NA2,      state.ConditionType, state.Material};
}

void ApplyParameters(const ParameterValues& values, engine::CalcState& state) {
  state.DeltaED1 = values.DeltaED1;
  state.ND1 = values.ND1;
  state.DeltaED2 = values.DeltaED2;
  state.ND2 = values.ND2;
  state.DeltaEA1 = values.DeltaEA1;
  state.NA1 = values.NA1;
  state.DeltaEA2 = values.DeltaEA2;
  state.NA2 = values.NA2;
  state.ConditionType = values.ConditionType;
  if (values.Material != state.Material) {
    engine::SelectMaterial(state, static_cast<engine::MaterialValue>(values.Material));
  }
}

QByteArray EncodeParameterFile(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return EncodeShiftJis(text);
}

void WriteParameterFile(const QString& fileName, const QStringList& lines) {
  WriteFileAtomically(fileName,
                      EncodeForFile(fileName, [&] { return EncodeParameterFile(lines); }));
}

ParameterValues ParseParameterFile(QByteArrayView bytes, const QString& fileName) {
  LegacyTextReader reader(bytes, fileName, kParameterFileReadLimit);
  return Parse(reader);
}

ParameterValues ParseParameterFile(QIODevice& device, const QString& fileName) {
  LegacyTextReader reader(device, fileName, kParameterFileReadLimit);
  return Parse(reader);
}

ParameterValues ReadParameterFile(const QString& fileName, NonRegularFiles nonRegular) {
  return ParseParameterFile(*OpenForReading(fileName, nonRegular), fileName);
}

}  // namespace files
