// Any bytes as an NT result file: refused whole with a file error, or read into 6900 rows
// whose 1000/T are finite and whose replay lists and plots them.
#include <QByteArrayView>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "files/file_error.h"
#include "files/result_file.h"

namespace {

class CountingSink : public engine::ISweepSink {
 public:
  void AppendResultRow(std::string_view row) override { rows += !row.empty(); }
  void PlotPoint(double x, double, double, double) override {
    if (!std::isfinite(x)) std::abort();
  }
  void ShowJudgement(bool) override { ++judgements; }
  void NotifyCompletion() override { std::abort(); }
  int rows = 0;
  int judgements = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(data, static_cast<qsizetype>(size));
  for (auto scope : {files::ResultFileScope::RowsAndParameters, files::ResultFileScope::RowsOnly}) {
    files::ResultFile file;
    try {
      file = files::ParseResultFile(bytes, QStringLiteral("fuzz.kek"), scope);
    } catch (const files::FileError&) {
      continue;
    }
    if (file.rows.size() != 6900) std::abort();
    engine::CalcState state;
    CountingSink sink;
    try {
      files::ReplayResultRows(file.rows, state, sink);
    } catch (const engine::ArithmeticError&) {
      std::abort();  // the reader refuses rows whose 1000/T would fault
    }
    if (sink.rows != 6900 || sink.judgements != 1) std::abort();
  }
  return 0;
}
