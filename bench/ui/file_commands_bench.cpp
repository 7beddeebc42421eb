// Speed of the file menu in a shown window: loading a default-run result file into the memo
// pane and the charts, and the saves after a default run.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

#include "support/scripted_platform.h"
#include "ui/result_view.h"
#include "ui/tform1.h"
#include "ui_tform1.h"

namespace {

struct Window {
  platform::ScriptedPlatform platform;
  ui::TForm1 form{platform};
  Ui::Form1& c = form.Controls();
  QTemporaryDir dir;

  Window() {
    c.PageControl1->setCurrentIndex(2);  // the results tab, so the pane lays out its rows
    form.show();
    QApplication::processEvents();
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

  // The start-up inputs run with the NT choice made: rows in the memo pane.
  void DefaultRunInMemoPane() {
    c.RadioButton8->setChecked(true);
    c.Button1->click();
    form.Results().Flush();
    QApplication::processEvents();
  }

  void Trigger(QAction* command, const QString& answer) {
    platform.Answer(answer);
    command->trigger();
    QApplication::processEvents();  // layout and painting left to the event loop
    platform.ClearLog();
  }
};

// The file a save writes right after a default run: 6911 lines.
QString DefaultRunFile() {
  static QTemporaryDir dir;
  static const QString path = [&] {
    const QString name = dir.filePath(QStringLiteral("run.kek"));
    Window saver;
    saver.DefaultRunInMemoPane();
    saver.Trigger(saver.c.NT1, name);
    return name;
  }();
  return path;
}

// "NT系用読み込み" of a default-run file right after ClearResults: 6900 rows into the memo
// pane, 6900 points into each of the five series, the block into the fields.
void BM_LoadDefaultRunResultFile(benchmark::State& st) {
  const QString file = DefaultRunFile();
  Window w;
  for (auto _ : st) {
    st.PauseTiming();
    w.form.Results().ClearResults();
    QApplication::processEvents();
    st.ResumeTiming();
    w.Trigger(w.c.NT2, file);
  }
  st.counters["rows"] = static_cast<double>(w.c.Memo1->document()->blockCount());
}
BENCHMARK(BM_LoadDefaultRunResultFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The saves after a default run in the memo pane (6902 lines and growing by a block per
// "NT系用保存"), and the text export of the rich pane after a run right after start.
void BM_Save(benchmark::State& st) {
  Window w;
  // "NT系用保存", "98系用保存", "Textで保存" of the memo pane, of the rich pane.
  QAction* const commands[] = {w.c.NT1, w.c.N981, w.c.Close1, w.c.Close1};
  QAction* command = commands[st.range(0)];
  if (st.range(0) == 3) {
    w.c.Button1->click();  // no operating-system choice: the rows go to the rich pane
    w.form.Results().Flush();
  } else {
    w.DefaultRunInMemoPane();
  }
  const QString file = w.Path("save.out");
  for (auto _ : st) {
    w.Trigger(command, file);
  }
}
BENCHMARK(BM_Save)
    ->ArgName("nt_ke9_textmemo_textrich")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
