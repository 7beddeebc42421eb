// The results of a run or a loaded file: the two result panes, the five chart series and
// the judgement fields, filled and cleared only through the operations below.
#pragma once

#include <QString>
#include <QTextCursor>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/calc_state.h"
#include "engine/sweep.h"
#include "platform/platform.h"
#include "ui/charts.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace ui {

// The first line of each pane after a reset (65 bytes in Shift-JIS).
inline const QString kResultHeaderLine = QString::fromUtf8(engine::kResultHeaderLine);
inline const QString kUnjudged = QStringLiteral("？？？？");

// Lines of a pane; an empty last line is not counted.
int PaneLineCount(const QTextDocument& pane);

// Adds a line after the last one (into an empty last line, so no blank line appears).
void AppendPaneLine(QTextDocument& pane, const QString& line);

struct ResultWidgets {
  QPlainTextEdit* memo;  // Memo1
  QTextEdit* rich;       // RichEdit1
  QLineEdit* majority;   // Edit5
  QLineEdit* type;       // Edit8
  QCustomPlot* linear;   // Chart1
  QCustomPlot* fermi;    // Chart2
  QCustomPlot* log;      // Chart3
  QLabel* unconverged;   // UnconvergedNotice
};

class ResultView final : public engine::ISweepSink {
 public:
  ResultView(const ResultWidgets& widgets, const engine::CalcState& state,
             platform::IPlatform& platform, QWidget* owner);

  void ResetPanes();
  void ClearSeries();
  void ClearResults();
  // To RichEdit1 when PaneMode is Rich, to Memo1 otherwise.
  void AppendResultRow(std::string_view row) override;
  // To the given pane whatever PaneMode holds: the rich-pane rows of a result file load.
  void AppendRowTo(QTextDocument& pane, std::string_view row);
  void PlotPoint(double invTemp, double nt, double pt, double ef) override;
  void ShowJudgement(bool electronsAreMajority) override;
  // Beside the Run button rather than in a box: the rows are kept as computed, and the
  // sequence of messages after a run stays as it is. Hidden again when the results go.
  void ReportUnconverged(std::size_t count, double firstTemperature) override;
  // In the same notice, on a line of its own after the unconverged one.
  void ReportNearBandEdge(double firstTemperature, double lastTemperature) override;
  // Draws the results, then the completion message; returns once it is dismissed.
  void NotifyCompletion() override;

  // Rows and points arrive in bursts; the panes lay out and the charts rescale and redraw
  // once per burst: at the next pass of the event loop, or now. Code that edits a pane
  // directly right after AppendResultRow calls this first.
  void Flush();

  // Which pane is shown; PaneMode is set by the caller.
  void ShowRichPane();
  void ShowMemoPane();

  void ShowLogChart();     // Button3Click
  void ShowLinearChart();  // Button4Click

  // The graphs of kResultSeries, in its order.
  const std::array<QCPGraph*, kResultSeries.size()>& Series() const { return series_; }
  // The shown points of a value (those of the first chart that plots it).
  const QCPGraphDataContainer& Shown(SeriesValue value) const;
  QCustomPlot& Chart(ChartKind kind) const;

  // The inputs of the run whose curves the series hold (constants prepared, concentrations
  // in cm^-3), as the run command and the loaders describe it; none after ClearSeries, or
  // for rows loaded without their parameters.
  void DescribeShownRun(std::optional<engine::CalcState> run) { shownRun_ = std::move(run); }
  const std::optional<engine::CalcState>& ShownRun() const { return shownRun_; }

  // Called by Flush before the charts are drawn; returns true when it has rescaled them itself
  // (to what it adds to them), false to have Flush rescale them to their data.
  void SetBeforeDraw(std::function<bool()> beforeDraw) { beforeDraw_ = std::move(beforeDraw); }

 private:
  void ScheduleFlush();
  void EndRowBatch();
  void AddNotice(const QString& line, const QString& explanation);

  ResultWidgets w_;
  const engine::CalcState& state_;
  platform::IPlatform& platform_;
  QWidget* owner_;
  std::array<QCPGraph*, kResultSeries.size()> series_{};
  QTimer flushTimer_;
  // Rows of a burst go through one edit block, so the pane lays them out once at its end.
  QTextCursor rowBatch_;
  std::optional<engine::CalcState> shownRun_;
  std::function<bool()> beforeDraw_;
};

}  // namespace ui
