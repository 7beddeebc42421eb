// The NT result file ("kek"): the memo pane's text after a run (header line, result rows,
// parameter block), read back by a fixed rule of 6900 rows and one block.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <span>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "engine/sweep.h"
#include "files/file_io.h"
#include "files/parameter_file.h"

class QIODevice;

namespace files {

// The rows the reading rule takes: the first row of the file is passed over.
inline constexpr int kResultFileRows = 6900;

struct ResultRow {
  double Temp = 0;
  double Ef = 0;
  double Nt = 0;
  double Pt = 0;
  double InvTemp = 0;  // 1000 / Temp in extended precision, stored as a double
};

struct ResultFile {
  std::vector<ResultRow> rows;  // always kResultFileRows
  ParameterValues parameters;   // zero when read with RowsOnly
};

enum class ResultFileScope {
  RowsAndParameters,  // the memo-pane load
  RowsOnly,           // the rich-pane load: the block is not read
};

// The lines of the file a save from the memo pane writes right after a run: the header
// line (engine::kResultHeaderLine), the rows, and the parameter block the save appended
// (none when the condition type is not 1 to 6).
QStringList ResultFileLines(std::span<const std::string> rows, const QStringList& block);

// Reads by the fixed rule: skip the header line; 6900 times skip the rest of a line and read
// Temp, Ef, Nt, Pt; then skip, eight block values each followed by a skip, and ConditionType
// as an unsigned integer, then the material and model lines (ReadMaterialLines). A skip passes over
// a line of up to 499 characters; a read passes over blanks and line ends. Nothing else is checked:
// text after the numbers is ignored, and nothing after the model line is read. No more than
// ResultFileReadLimit(scope) bytes are ever taken. A malformed file (early end, text where a number
// is expected, a line of 500 characters or more, a row at 0 K or so near it that 1000/T overflows,
// values not all read within the limit) throws MalformedFileError naming fileName and the line;
// nothing is returned.
ResultFile ParseResultFile(QByteArrayView bytes, const QString& fileName,
                           ResultFileScope scope = ResultFileScope::RowsAndParameters);
// The same, reading the device only as far as the values need. Throws FileOpenError when
// the device fails to read.
ResultFile ParseResultFile(QIODevice& device, const QString& fileName,
                           ResultFileScope scope = ResultFileScope::RowsAndParameters);

// The lines the rule reads (6913 with the block, its material line and its model line, 6902
// without), each of 499 characters and CR LF: all that the reading rule may take.
qint64 ResultFileReadLimit(ResultFileScope scope);

// ParseResultFile of the file. Throws FileOpenError as well.
ResultFile ReadResultFile(const FileName& fileName,
                          ResultFileScope scope = ResultFileScope::RowsAndParameters,
                          NonRegularFiles nonRegular = NonRegularFiles::Refuse);

// Lists and plots the rows as the load does: each row's Temp, Ef, Nt, Pt and InvTemp go into
// the state, its point is plotted and its FormatResultRow text appended; Iteration counts
// the rows from 1 (6901 after a full file); the judgement follows from the last row. The
// completion notice is not sent.
void ReplayResultRows(std::span<const ResultRow> rows, engine::CalcState& state,
                      engine::ISweepSink& sink);

}  // namespace files
