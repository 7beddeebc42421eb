#include "files/result_file.h"

#include "engine/arithmetic.h"
#include "files/file_io.h"
#include "files/legacy_text_reader.h"
#include "files/material_line.h"

namespace files {
namespace {

// A skipped line goes through a 500-character buffer, terminating zero included.
constexpr int kLineBuffer = 500;

double InverseTemperature(double temp, const LegacyTextReader& reader, qsizetype offset) {
  if (temp == 0) reader.Fail(MalformedFileError::Kind::ZeroTemperature, offset);
  try {
    return engine::StoreDouble(1000.0L / static_cast<long double>(temp));
  } catch (const engine::ArithmeticError&) {
    reader.Fail(MalformedFileError::Kind::TemperatureTooSmall, offset);
  }
}

}  // namespace

QStringList ResultFileLines(std::span<const std::string> rows, const QStringList& block) {
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(rows.size()) + 10);
  lines.append(QString::fromUtf8(engine::kResultHeaderLine));
  for (const std::string& row : rows) lines.append(QString::fromStdString(row));
  lines.append(block);
  return lines;
}

ResultFile ParseResultFile(QByteArrayView bytes, const QString& fileName, ResultFileScope scope) {
  constexpr auto kTooLong = MalformedFileError::Kind::LineTooLong;
  LegacyTextReader reader(bytes, fileName);
  ResultFile file;
  file.rows.resize(kResultFileRows);
  reader.SkipLine(kLineBuffer, kTooLong);
  for (ResultRow& row : file.rows) {
    reader.SkipLine(kLineBuffer, kTooLong);
    row.Temp = reader.ReadDouble();
    const qsizetype tempEnd = reader.Offset();
    row.Ef = reader.ReadDouble();
    row.Nt = reader.ReadDouble();
    row.Pt = reader.ReadDouble();
    row.InvTemp = InverseTemperature(row.Temp, reader, tempEnd - 1);
  }
  if (scope == ResultFileScope::RowsAndParameters) {
    reader.SkipLine(kLineBuffer, kTooLong);
    ParameterValues& p = file.parameters;
    for (double* value :
         {&p.DeltaED1, &p.ND1, &p.DeltaED2, &p.ND2, &p.DeltaEA1, &p.NA1, &p.DeltaEA2, &p.NA2}) {
      *value = reader.ReadDouble();
      reader.SkipLine(kLineBuffer, kTooLong);
    }
    p.ConditionType = reader.ReadUnsigned();
  }
  reader.CheckShiftJisSoFar();
  if (scope == ResultFileScope::RowsAndParameters) {
    file.parameters.Material = ReadMaterialLine(reader, kLineBuffer - 1);
  }
  return file;
}

ResultFile ReadResultFile(const QString& fileName, ResultFileScope scope) {
  return ParseResultFile(ReadWholeFile(fileName), fileName, scope);
}

void ReplayResultRows(std::span<const ResultRow> rows, engine::CalcState& state,
                      engine::ISweepSink& sink) {
  state.Iteration = 1;
  for (const ResultRow& row : rows) {
    state.Temp = row.Temp;
    state.Ef = row.Ef;
    state.Nt = row.Nt;
    state.Pt = row.Pt;
    state.InvTemp = row.InvTemp;
    sink.PlotPoint(state.InvTemp, state.Nt, state.Pt, state.Ef);
    sink.AppendResultRow(engine::FormatResultRow(state));
    state.Iteration = state.Iteration + 1;
  }
  engine::ShowSweepJudgement(state, sink);
}

}  // namespace files
