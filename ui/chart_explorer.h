// Looking closer at a result chart and taking it away: wheel zoom and drag pan on both axes,
// a double-click back to the automatic range, a read-out of the nearest point as a tool tip,
// and a context menu that saves the chart as PNG (1600 px wide), PDF or SVG or copies it as an
// image.
// Only the visible range changes; series, points and settings stay as they are.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "platform/platform.h"
#include "ui/guard.h"

class QCPGraph;
class QCustomPlot;
class QMenu;

namespace ui {

class RunLegendItem;
struct ResultWidgets;

// A data point of a chart's series.
struct ChartPoint {
  const QCPGraph* series = nullptr;
  double invTemp = 0;  // the key: 1000/T on the result charts
  double value = 0;
};

// Series and value with its unit, then the temperature and 1000/T.
QString ReadoutText(const ChartPoint& point);

// What the tool tip says of a point; charts other than the result charts bring their own.
using ReadoutFunction = std::function<QString(const ChartPoint& point)>;

class ChartExplorer final : public QObject {
  Q_OBJECT

 public:
  // Becomes a child of the chart. Every action runs behind the guard of owner.
  ChartExplorer(QCustomPlot& chart, platform::IPlatform& platform, QWidget* owner,
                ReadoutFunction readout = ReadoutText);

  // The drawn point nearest on screen to a position in the chart, among its visible series;
  // nothing outside the plot area or when no point is in view.
  std::optional<ChartPoint> NearestPoint(QPointF position) const;
  // The legend entry under a position, whose tool tip is its whole label; or none.
  const RunLegendItem* LegendEntryAt(QPointF position) const;

  // Both axes back to the range a run or a load leaves.
  void ResetRange();
  void SavePng();
  void SavePdf();
  void SaveSvg();  // with Qt SVG only
  void CopyImage();

  QMenu& Menu() { return *menu_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  template <class Action>
  void Guarded(Action&& action) {
    RunGuarded(platform_, owner_, std::forward<Action>(action));
  }
  void ShowReadout(QPointF position, QPoint global);
  // Writes through the files layer's atomic replace; its FileError ends the action.
  void Export(platform::FileDialogSetup& dialog, QByteArray (ChartExplorer::*render)());
  QByteArray PngBytes();
  QByteArray PdfBytes();
  QByteArray SvgBytes();

  QCustomPlot& chart_;
  platform::IPlatform& platform_;
  QWidget* owner_;
  ReadoutFunction readout_;
  QMenu* menu_;
  platform::FileDialogSetup pngDialog_;
  platform::FileDialogSetup pdfDialog_;
  platform::FileDialogSetup svgDialog_;
};

// One explorer on each of the linear, logarithmic and Fermi-level charts; the charts own them.
class ChartExplorers {
 public:
  ChartExplorers(const ResultWidgets& charts, platform::IPlatform& platform, QWidget* owner);

 private:
  std::array<ChartExplorer*, 3> explorers_;
};

}  // namespace ui
