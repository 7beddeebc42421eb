// Byte fixtures of the file and window tests, built from the files of tests/data alone.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace test_support {

// A file of tests/data as bytes; a missing file throws std::runtime_error.
QByteArray TestData(const char* name);

// The file a save from the memo pane writes right after the default run: the Shift-JIS
// header line, the 6901 reference rows and the blocks (lines joined by "\n"), CR LF between
// lines, none after the last.
QByteArray DefaultRunResultFile(const QList<QByteArray>& blocks);

// The parameter block of the start-up inputs: "39", "1E16", six "0", "1".
QByteArray StartupBlock();

// The reference rows of the default run, 10.0 K to 700.0 K.
QStringList ReferenceRows();

}  // namespace test_support
