// Speed of the comparison commands in a shown window after a default run: keeping a run
// (copying its curves, redrawing the three charts with the traces and the legend) and
// switching a chart toggle on or off.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>

#include "support/scripted_platform.h"
#include "ui/comparison.h"
#include "ui/result_view.h"
#include "ui/tform1.h"
#include "ui_tform1.h"

namespace {

struct RunWindow {
  RunWindow() : form(platform) {
    form.show();
    QApplication::processEvents();
    form.Controls().Button1->click();
    QApplication::processEvents();
  }
  platform::ScriptedPlatform platform;
  ui::TForm1 form;
};

// Arg: the runs kept before (the last to fill is the eighth).
void BM_KeepRun(benchmark::State& st) {
  RunWindow w;
  ui::Comparison& compare = w.form.ForTests().comparison;
  for (auto _ : st) {
    st.PauseTiming();
    compare.RemoveAllKept();
    for (int i = 0; i < st.range(0); ++i) compare.KeepShownRun();
    QApplication::processEvents();
    st.ResumeTiming();
    compare.KeepShownRun();
    QApplication::processEvents();  // painting
  }
}
BENCHMARK(BM_KeepRun)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

// Arg: the toggle (0 band lines, 1 intrinsic density, 2 exponent labels, 3 decades), with
// three runs kept. One iteration switches it once, on or off in turn.
void BM_SwitchToggle(benchmark::State& st) {
  static const char* const kToggles[] = {"ShowBandLines", "ShowIntrinsicDensity",
                                         "ExponentTickLabels", "ReadableDecades"};
  RunWindow w;
  for (int i = 0; i < 3; ++i) w.form.ForTests().comparison.KeepShownRun();
  // The tab that shows the switched chart.
  w.form.Controls().PageControl1->setCurrentIndex(st.range(0) == 0 ? 4 : 3);
  if (st.range(0) == 3) w.form.Controls().Button3->click();
  QAction* toggle = w.form.findChild<QAction*>(QLatin1String(kToggles[st.range(0)]));
  QApplication::processEvents();
  for (auto _ : st) {
    toggle->trigger();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_SwitchToggle)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
