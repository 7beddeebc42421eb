// NT result files that differ from the file of the default run in a few lines: refused whole
// with a file error, or read into 6900 rows whose 1000/T are finite; every row that differs
// from the unchanged file's lists and plots, and the rows before the first changed line read
// exactly as in the unchanged file.
//
// The input's first byte chooses the reading: even reads rows and block (the memo-pane
// load), odd the rows only (the rich-pane load). The rest is a list of changes, one per line
// (LF): two bytes, little-endian, then the text the change puts in. The low 13 bits of the
// two bytes choose a line of the file (modulo the line count), the upper three what happens
// there:
//   0, 7: the text replaces the line, which keeps its line end;
//   1: the text replaces the line, which ends in LF alone;
//   2: the text replaces the line and its line end, joining it to the next;
//   3: the text becomes a line of its own before the line;
//   4: the text replaces the line, and the file ends there;
//   5: the text after its first byte overwrites the line from the column that byte gives;
//   6: the text after its first byte goes into the line at the column that byte gives.
// A line that an earlier change replaced takes further texts after it.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/sweep.h"
#include "files/file_error.h"
#include "files/result_file.h"

namespace {

QByteArray DataFile(const char* name) {
  QFile file(QStringLiteral(CALC_TEST_DATA "/") + QString::fromUtf8(name));
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  return file.readAll();
}

// The file a save writes right after the default run: the Shift-JIS header line, the 6901
// reference rows, the block of the start-up inputs; CR LF between lines, none after the last.
struct DefaultRunFile {
  DefaultRunFile() {
    QList<QByteArray> rows = DataFile("default_run_rows.txt").split('\n');
    rows.removeFirst();  // the fixture's own header line, in UTF-8
    if (rows.last().isEmpty()) rows.removeLast();
    lines.push_back(DataFile("result_header_line.sjis").toStdString());
    for (const QByteArray& row : rows) lines.push_back(row.toStdString());
    for (const char* value : {"39", "1E16", "0", "0", "0", "0", "0", "0", "1"}) {
      lines.emplace_back(value);
    }
    for (const std::string& line : lines) {
      starts.push_back(bytes.size());
      bytes += line;
      if (starts.size() < lines.size()) bytes += "\r\n";
    }
    starts.push_back(bytes.size());
    file = files::ParseResultFile(QByteArrayView(bytes.data(), std::ssize(bytes)),
                                  QStringLiteral("default.kek"));
    // Each row the rule reads lists again exactly as its line.
    for (int i = 0; i < files::kResultFileRows; ++i) {
      engine::CalcState state;
      state.Temp = file.rows[i].Temp;
      state.Ef = file.rows[i].Ef;
      state.Nt = file.rows[i].Nt;
      state.Pt = file.rows[i].Pt;
      if (engine::FormatResultRow(state) != lines[i + 2]) std::abort();
    }
  }

  int LineCount() const { return static_cast<int>(lines.size()); }
  std::string_view Ending(int line) const {
    return line + 1 < LineCount() ? std::string_view("\r\n") : std::string_view();
  }

  std::vector<std::string> lines;
  std::vector<std::size_t> starts;  // of each line, and the end of the file
  std::string bytes;
  files::ResultFile file;
};

const DefaultRunFile& Base() {
  static const DefaultRunFile* base = new DefaultRunFile;
  return *base;
}

struct Change {
  int line;
  unsigned op;
  std::string_view text;
};

// Writes the default run's file with the changes applied; returns the first line that a
// change touched (the line count if none).
int Apply(std::string_view input, std::string& out) {
  const DefaultRunFile& base = Base();
  std::vector<Change> changes;
  for (std::size_t at = 0; at < input.size();) {
    std::size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    if (end - at >= 2) {
      const unsigned code = static_cast<unsigned char>(input[at]) |
                            static_cast<unsigned>(static_cast<unsigned char>(input[at + 1])) << 8;
      changes.push_back({static_cast<int>((code & 0x1FFFu) % base.lines.size()), code >> 13,
                         input.substr(at + 2, end - at - 2)});
    }
    at = end + 1;
  }
  std::stable_sort(changes.begin(), changes.end(),
                   [](const Change& a, const Change& b) { return a.line < b.line; });

  out.clear();
  const int firstTouched = changes.empty() ? base.LineCount() : changes.front().line;
  int next = 0;  // the first line not yet copied
  auto copyTo = [&](int line) {
    if (line > next) {
      out.append(base.bytes, base.starts[next], base.starts[line] - base.starts[next]);
    }
    next = std::max(next, line);
  };
  for (const Change& c : changes) {
    copyTo(c.line);
    const bool first = next == c.line;
    if (c.op == 3) {
      out += c.text;
      out += "\r\n";
      continue;  // the line itself is still to come
    }
    if (first && (c.op == 5 || c.op == 6) && !c.text.empty()) {
      const std::string_view line = base.lines[c.line];
      const std::size_t column = static_cast<unsigned char>(c.text[0]) % (line.size() + 1);
      const std::string_view text = c.text.substr(1);
      const std::size_t resume = c.op == 6 ? column : std::min(line.size(), column + text.size());
      out += line.substr(0, column);
      out += text;
      out += line.substr(resume);
    } else {
      out += c.text;
    }
    if (c.op == 4) return firstTouched;
    if (c.op == 1) {
      out += '\n';
    } else if (c.op != 2) {
      out += base.Ending(c.line);
    }
    if (first) ++next;
  }
  copyTo(base.LineCount());
  return firstTouched;
}

// Checks the replay: every x finite, one judgement, no completion notice.
class CheckingSink : public engine::ISweepSink {
 public:
  void AppendResultRow(std::string_view) override { ++rows; }
  void PlotPoint(double x, double, double, double) override {
    if (!std::isfinite(x)) std::abort();
  }
  void ShowJudgement(bool) override { ++judgements; }
  void NotifyCompletion() override { std::abort(); }
  std::size_t rows = 0;
  int judgements = 0;
};

bool operator==(const files::ResultRow& a, const files::ResultRow& b) {
  return a.Temp == b.Temp && a.Ef == b.Ef && a.Nt == b.Nt && a.Pt == b.Pt && a.InvTemp == b.InvTemp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto scope =
      data[0] & 1u ? files::ResultFileScope::RowsOnly : files::ResultFileScope::RowsAndParameters;
  static std::string bytes;  // keeps its memory from input to input
  const int firstTouched =
      Apply(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), bytes);
  files::ResultFile file;
  try {
    file = files::ParseResultFile(QByteArrayView(bytes.data(), std::ssize(bytes)),
                                  QStringLiteral("fuzz.kek"), scope);
  } catch (const files::FileError&) {
    return 0;
  }
  if (file.rows.size() != files::kResultFileRows) std::abort();

  // Row i is read from line i + 2. The unchanged file's rows list as their lines; the others
  // are listed here.
  const DefaultRunFile& base = Base();
  std::vector<files::ResultRow> others;
  for (int i = 0; i < files::kResultFileRows; ++i) {
    if (file.rows[i] == base.file.rows[i]) continue;
    if (i + 2 < firstTouched) std::abort();
    others.push_back(file.rows[i]);
  }
  if (scope == files::ResultFileScope::RowsAndParameters && firstTouched == base.LineCount() &&
      !(file.parameters == base.file.parameters)) {
    std::abort();
  }
  engine::CalcState state;
  CheckingSink sink;
  try {
    files::ReplayResultRows(others, state, sink);
  } catch (const engine::ArithmeticError&) {
    std::abort();  // the reader refuses rows whose 1000/T would fault
  }
  if (sink.rows != others.size() || sink.judgements != 1) std::abort();
  return 0;
}
