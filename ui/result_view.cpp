#include "ui/result_view.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <stdexcept>

#include "ui/guard.h"

namespace ui {

int PaneLineCount(const QTextDocument& pane) {
  const int blocks = pane.blockCount();
  return pane.lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

void AppendPaneLine(QTextDocument& pane, const QString& line) {
  QTextCursor cursor(&pane);
  cursor.movePosition(QTextCursor::End);
  if (pane.lastBlock().length() > 1) {
    cursor.insertBlock();
  }
  cursor.insertText(line);
}

ResultView::ResultView(const ResultWidgets& widgets, const engine::CalcState& state,
                       platform::IPlatform& platform, QWidget* owner)
    : w_(widgets), state_(state), platform_(platform), owner_(owner) {
  for (const ChartKind kind :
       {ChartKind::LinearDensity, ChartKind::LogDensity, ChartKind::FermiLevel}) {
    SetUpChart(Chart(kind), kind);
  }
  // SetUpChart adds each chart's series in table order.
  std::array<int, 3> added{};
  for (std::size_t i = 0; i < kResultSeries.size(); ++i) {
    const ChartKind kind = kResultSeries[i].chart;
    series_[i] = Chart(kind).graph(added[static_cast<std::size_t>(kind)]++);
  }
  // Rows are program output: an undo history of thousands of inserted lines is only memory.
  w_.memo->setUndoRedoEnabled(false);
  w_.rich->setUndoRedoEnabled(false);
  for (QWidget* pane : {static_cast<QWidget*>(w_.memo), static_cast<QWidget*>(w_.rich)}) {
    QFont font = pane->font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    pane->setFont(font);
  }
  flushTimer_.setSingleShot(true);
  flushTimer_.setInterval(0);
  // A deferred flush runs from the event loop: what goes wrong there (memory for thousands of
  // points, say) is shown like any command's failure.
  QObject::connect(&flushTimer_, &QTimer::timeout, owner,
                   [this] { RunGuarded(platform_, owner_, [this] { Flush(); }); });
}

void ResultView::EndRowBatch() {
  if (!rowBatch_.isNull()) {
    rowBatch_.endEditBlock();
    rowBatch_ = QTextCursor();
  }
}

void ResultView::ResetPanes() {
  EndRowBatch();
  w_.memo->clear();
  w_.rich->clear();
  w_.memo->setPlainText(kResultHeaderLine);
  w_.rich->setPlainText(kResultHeaderLine);
}

void ResultView::ClearSeries() {
  for (QCPGraph* graph : series_) {
    graph->data()->clear();
  }
  w_.unconverged->hide();
  shownRun_.reset();
  ScheduleFlush();
}

void ResultView::ClearResults() {
  EndRowBatch();
  w_.memo->clear();
  w_.rich->clear();
  ClearSeries();
  w_.majority->setText(kUnjudged);
  w_.type->setText(kUnjudged);
  w_.memo->setPlainText(kResultHeaderLine);
  w_.rich->setPlainText(kResultHeaderLine);
}

void ResultView::AppendResultRow(std::string_view row) {
  AppendRowTo(
      state_.PaneMode == engine::PaneModeValue::Rich ? *w_.rich->document() : *w_.memo->document(),
      row);
}

void ResultView::AppendRowTo(QTextDocument& pane, std::string_view row) {
  if (rowBatch_.isNull() || rowBatch_.document() != &pane) {
    EndRowBatch();
    rowBatch_ = QTextCursor(&pane);
    rowBatch_.beginEditBlock();
  }
  AppendPaneLine(pane, QString::fromUtf8(row.data(), static_cast<qsizetype>(row.size())));
  ScheduleFlush();
}

void ResultView::PlotPoint(double invTemp, double nt, double pt, double ef) {
  for (std::size_t i = 0; i < series_.size(); ++i) {
    AddPointAfterEqualKeys(*series_[i]->data(), invTemp,
                           ValueOf(kResultSeries[i].value, nt, pt, ef));
  }
  ScheduleFlush();
}

const QCPGraphDataContainer& ResultView::Shown(SeriesValue value) const {
  for (std::size_t i = 0; i < series_.size(); ++i) {
    if (kResultSeries[i].value == value) {
      return *series_[i]->data();
    }
  }
  throw std::logic_error("no result series of that value");
}

QCustomPlot& ResultView::Chart(ChartKind kind) const {
  switch (kind) {
    case ChartKind::LinearDensity:
      return *w_.linear;
    case ChartKind::LogDensity:
      return *w_.log;
    case ChartKind::FermiLevel:
      break;
  }
  return *w_.fermi;
}

void ResultView::ShowJudgement(bool electronsAreMajority) {
  if (electronsAreMajority) {
    w_.majority->setText(QStringLiteral("電子"));
    w_.type->setText(QStringLiteral("n型"));
  } else {
    w_.majority->setText(QStringLiteral("正孔"));
    w_.type->setText(QStringLiteral("p型"));
  }
}

void ResultView::NotifyCompletion() {
  Flush();
  platform_.ShowMessage(owner_, QStringLiteral("計算終了しました"), QStringLiteral("情報"),
                        platform::MessageButtons::Ok);
}

void ResultView::ScheduleFlush() {
  if (!flushTimer_.isActive()) {
    flushTimer_.start();
  }
}

void ResultView::Flush() {
  flushTimer_.stop();
  EndRowBatch();
  if (!beforeDraw_ || !beforeDraw_()) {
    for (QCustomPlot* chart : {w_.linear, w_.log, w_.fermi}) {
      RescaleToData(*chart);
    }
  }
  for (QCustomPlot* chart : {w_.linear, w_.log, w_.fermi}) {
    chart->replot();
  }
}

void ResultView::ReportUnconverged(std::size_t count, double firstTemperature) {
  AddNotice(QStringLiteral("注意：%1 点で電荷中性条件を満たせず（最初は %2 K）")
                .arg(count)
                .arg(firstTemperature, 0, 'f', 1),
            QStringLiteral("%1 点の温度で、100回の反復でも電荷中性条件が満たされませんでした。"
                           "その行の値は最後の反復のものです。")
                .arg(count));
}

void ResultView::ReportNearBandEdge(double firstTemperature, double lastTemperature) {
  AddNotice(QStringLiteral("注意：%1～%2 K で Ef がバンド端から 3kT 以内")
                .arg(firstTemperature, 0, 'f', 1)
                .arg(lastTemperature, 0, 'f', 1),
            QStringLiteral("ボルツマン統計の適用外です。計算モデルでフェルミ・ディラック統計を"
                           "選んでください。"));
}

// One line a notice, never broken inside a word; the explanation is the tool tip.
void ResultView::AddNotice(const QString& line, const QString& explanation) {
  QLabel& notice = *w_.unconverged;
  const bool first = notice.isHidden();
  notice.setText(first ? line : notice.text() + QLatin1Char('\n') + line);
  notice.setToolTip(first ? explanation : notice.toolTip() + QLatin1Char('\n') + explanation);
  notice.show();
}

void ResultView::ShowRichPane() {
  w_.rich->show();
  w_.memo->hide();
}

void ResultView::ShowMemoPane() {
  w_.rich->hide();
  w_.memo->show();
}

void ResultView::ShowLogChart() {
  w_.linear->hide();
  w_.log->show();
}

void ResultView::ShowLinearChart() {
  w_.linear->show();
  w_.log->hide();
}

}  // namespace ui
