// Files written and read by carrier-sweep open in the window with the same rows.
#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include "support/test_data.h"
#include "support/window_fixture.h"
#include "ui/file_commands.h"

namespace {

using CarrierSweepWindowTest = WindowTest;

// The rows carrier-sweep prints for the arguments, header first.
QStringList SweepRows(const QStringList& arguments) {
  QProcess sweep;
  sweep.start(QStringLiteral(CARRIER_SWEEP), arguments);
  EXPECT_TRUE(sweep.waitForFinished(60000));
  EXPECT_EQ(sweep.exitCode(), 0) << sweep.readAllStandardError().toStdString();
  QStringList rows = QString::fromUtf8(sweep.readAllStandardOutput()).split(QLatin1Char('\n'));
  if (!rows.isEmpty() && rows.last().isEmpty()) {
    rows.removeLast();
  }
  return rows;
}

TEST_F(CarrierSweepWindowTest, AResultFileFromTheCommandLineLoadsWithItsRows) {
  QTemporaryDir dir;
  const QString kek = QDir(dir.path()).filePath(QStringLiteral("run.kek"));
  const QStringList printed =
      SweepRows({QStringLiteral("--type"), QStringLiteral("3"), QStringLiteral("-o"), kek});
  ASSERT_EQ(printed.size(), 6902);

  Show();
  platform.Answer(kek);
  c.NT2->trigger();
  // The load passes over the header and the first row: 10.1 K to 700.0 K.
  EXPECT_EQ(ui::PaneLines(*c.Memo1->document()), printed.mid(2));
  EXPECT_TRUE(c.RadioButton5->isChecked());
  EXPECT_EQ(Utf8(c.Edit4->text()), "100");
}

TEST_F(CarrierSweepWindowTest, AParameterFileRecomputesTheRowsTheCommandLinePrints) {
  const QString ke9 = QString::fromStdString(test_support::TestDataPath("hand_written.ke9"));
  const QStringList printed = SweepRows({ke9});

  Show();
  platform.Answer(ke9);
  c.N982->trigger();
  EXPECT_EQ(ui::PaneLines(*c.Memo1->document()), printed);  // our platform is of the NT family
}

}  // namespace
