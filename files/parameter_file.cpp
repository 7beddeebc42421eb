#include "files/parameter_file.h"

#include <QIODevice>

#include "engine/number_text.h"
#include "engine/run_inputs.h"
#include "files/file_error.h"
#include "files/file_io.h"
#include "files/legacy_text_reader.h"
#include "files/material_line.h"
#include "files/shift_jis.h"

namespace files {
namespace {

// A parameter value's rest of line goes into a 50-character buffer, terminating zero included.
constexpr int kRestBuffer = 50;

ParameterValues Parse(LegacyTextReader& reader) {
  return ReadParameterBlock(reader, kRestBuffer, MalformedFileError::Kind::RestTooLong);
}

QString Text(double value) { return QString::fromStdString(engine::FormatGeneral(value)); }

}  // namespace

QStringList ParameterBlock(const engine::CalcState& state) {
  QStringList lines;
  for (const engine::Species& s : engine::kSpecies) {
    lines.append(Text(state.*s.energy));
    lines.append(Text(state.*s.concentration));
  }
  lines.append(QString::number(engine::ConditionNumber(state.ConditionType)));
  return lines;
}

ParameterValues ReadParameterBlock(LegacyTextReader& reader, int restBuffer,
                                   MalformedFileError::Kind tooLong) {
  ParameterValues values;
  for (SpeciesValues& species : values.species) {
    for (double* value : {&species.energy, &species.concentration}) {
      *value = reader.ReadDouble();
      reader.SkipLine(restBuffer, tooLong);
    }
  }
  values.ConditionType = engine::ConditionTypeValue{reader.ReadUnsigned()};
  const MaterialLines after = ReadMaterialLines(reader, restBuffer - 1);
  values.Material = after.material;
  values.Model = after.model;
  return values;
}

void ApplyParameters(const ParameterValues& values, engine::CalcState& state) {
  for (std::size_t i = 0; i < engine::kSpecies.size(); ++i) {
    state.*engine::kSpecies[i].energy = values.species[i].energy;
    state.*engine::kSpecies[i].concentration = values.species[i].concentration;
  }
  state.ConditionType = values.ConditionType;
  state.Model = values.Model;
  if (values.Material != state.Material) {
    engine::SelectMaterial(state, values.Material);
  }
}

QStringList ParameterBlockOfFields(engine::CalcState& state, const engine::ImpurityTexts& fields) {
  if (!engine::ReadParameterValues(state, fields)) return {};
  return ParameterBlockWithMaterial(state);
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

ParameterValues ReadParameterFile(const FileName& fileName, NonRegularFiles nonRegular) {
  return ParseParameterFile(*OpenForReading(fileName, nonRegular), fileName.text());
}

void ApplyParameterFile(const ParameterValues& values, std::string_view tstart,
                        std::string_view tend, engine::CalcState& state) {
  engine::ClearDensities(state);
  state.TStart = engine::ParseDecimalToDouble(tstart);
  state.TEnd = engine::ParseDecimalToDouble(tend);
  if (!engine::SweepEnds(state.TStart, state.TEnd)) {
    throw engine::EndlessSweepError();
  }
  ApplyParameters(values, state);
}

engine::ImpurityTexts RecomputeParameterFile(engine::CalcState& state, engine::ISweepSink& sink,
                                             const engine::SweepOptions& options) {
  engine::RecomputeSweep(state, sink, options);
  engine::ConcentrationsToCentimetres(state);
  return engine::TextsOfValues(state);
}

engine::ImpurityTexts RecomputeParameterFile(engine::CalcState& state, engine::ISweepSink& sink) {
  return RecomputeParameterFile(state, sink, {});
}

}  // namespace files
