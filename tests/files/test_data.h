// Byte fixtures of the file tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace files_test {

// A fixture file of tests/data, as bytes.
QByteArray TestData(const char* name);

// The file a save from the memo pane writes right after the default run: the Shift-JIS
// header line, the 6901 reference rows and the blocks, CR LF between lines, none after the
// last. Built from the byte fixtures only.
QByteArray DefaultRunResultFile(const QList<QByteArray>& blocks);

// The parameter block of the start-up inputs: "39", "1E16", six "0", "1".
QByteArray StartupBlock();

// The reference rows (10.0 K to 700.0 K) as text.
QStringList ReferenceRows();

}  // namespace files_test
