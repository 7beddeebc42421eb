#include "support/file_fixtures.h"

#include "support/test_data.h"

namespace test_support {
namespace {

// The reference rows, one per line, after the UTF-8 header line of the fixture.
QList<QByteArray> ReferenceRowBytes() {
  QList<QByteArray> lines = TestData("default_run_rows.txt").split('\n');
  lines.removeFirst();
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

QByteArray TestData(const char* name) { return QByteArray::fromStdString(ReadTestData(name)); }

QByteArray DefaultRunResultFile(const QList<QByteArray>& blocks) {
  QList<QByteArray> lines = ReferenceRowBytes();
  lines.prepend(TestData("result_header_line.sjis"));
  for (const QByteArray& block : blocks) lines.append(block.split('\n'));
  return lines.join("\r\n");
}

QByteArray StartupBlock() { return "39\n1E16\n0\n0\n0\n0\n0\n0\n1"; }

QStringList ReferenceRows() {
  QStringList rows;
  for (const QByteArray& row : ReferenceRowBytes()) rows.append(QString::fromLatin1(row));
  return rows;
}

}  // namespace test_support
