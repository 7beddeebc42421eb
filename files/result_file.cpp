#include "files/result_file.h"

#include <QIODevice>

#include "engine/arithmetic.h"
#include "engine/float_environment.h"
#include "engine/number_text.h"
#include "files/file_io.h"
#include "files/legacy_text_reader.h"
#include "files/material_line.h"

namespace files {
namespace {

// A skipped line goes through a 500-character buffer, terminating zero included.
constexpr int kLineBuffer = 500;
// The header and the first row before the rows, the block and its material and model lines
// after them.
constexpr int kLinesBeforeRows = 2;
constexpr int kBlockLines = 11;  // the block, the material line and the model line

double InverseTemperature(double temp, const LegacyTextReader& reader, int line) {
  if (temp == 0) reader.Fail(MalformedFileError::Kind::ZeroTemperature, line);
  try {
    return engine::StoreDouble(1000.0L / static_cast<long double>(temp));
  } catch (const engine::ArithmeticError&) {
    reader.Fail(MalformedFileError::Kind::TemperatureTooSmall, line);
  }
}

ResultFile Parse(LegacyTextReader& reader, ResultFileScope scope) {
  constexpr auto kTooLong = MalformedFileError::Kind::LineTooLong;
  // The numbers and 1000/T rounded in the engine's environment whatever the caller's thread
  // holds (one rounding toward zero read 0.1 a unit low), set once for the whole file.
  const engine::FloatEnvironment environment;
  ResultFile file;
  file.rows.resize(kResultFileRows);
  reader.SkipLine(kLineBuffer, kTooLong);
  for (ResultRow& row : file.rows) {
    reader.SkipLine(kLineBuffer, kTooLong);
    row.Temp = reader.ReadDouble();
    const int tempLine = reader.Line();
    row.Ef = reader.ReadDouble();
    row.Nt = reader.ReadDouble();
    row.Pt = reader.ReadDouble();
    row.InvTemp = InverseTemperature(row.Temp, reader, tempLine);
  }
  if (scope == ResultFileScope::RowsAndParameters) {
    reader.SkipLine(kLineBuffer, kTooLong);
    file.parameters = ReadParameterBlock(reader, kLineBuffer, kTooLong);
  }
  return file;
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

qint64 ResultFileReadLimit(ResultFileScope scope) {
  const int lines = kLinesBeforeRows + kResultFileRows +
                    (scope == ResultFileScope::RowsAndParameters ? kBlockLines : 0);
  return qint64{lines} * (kLineBuffer + 1) +
         (scope == ResultFileScope::RowsAndParameters ? kUserMaterialReadBytes : 0);
}

ResultFile ParseResultFile(QByteArrayView bytes, const QString& fileName, ResultFileScope scope) {
  LegacyTextReader reader(bytes, fileName, ResultFileReadLimit(scope));
  return Parse(reader, scope);
}

ResultFile ParseResultFile(QIODevice& device, const QString& fileName, ResultFileScope scope) {
  LegacyTextReader reader(device, fileName, ResultFileReadLimit(scope));
  return Parse(reader, scope);
}

ResultFile ReadResultFile(const FileName& fileName, ResultFileScope scope,
                          NonRegularFiles nonRegular) {
  return ParseResultFile(*OpenForReading(fileName, nonRegular), fileName.text(), scope);
}

void ReplayResultRows(std::span<const ResultRow> rows, engine::CalcState& state,
                      engine::ISweepSink& sink) {
  // The row texts in the engine's environment, set once for all rows as the sweep does.
  const engine::FloatEnvironment environment;
  std::string text;
  state.Iteration = 1;
  for (const ResultRow& row : rows) {
    state.Temp = row.Temp;
    state.Ef = row.Ef;
    state.Nt = row.Nt;
    state.Pt = row.Pt;
    state.InvTemp = row.InvTemp;
    sink.PlotPoint(state.InvTemp, state.Nt, state.Pt, state.Ef);
    engine::WriteResultRow(state, text);
    sink.AppendResultRow(text);
    state.Iteration = state.Iteration + 1;
  }
  engine::ShowSweepJudgement(state, sink);
}

}  // namespace files
