// A result chart in a window of its own that can be resized and maximised: the same live
// series (shared, not copied), kept runs, reference lines and axis options as the chart in
// the main window, and the same zoom, read-out and exports. It closes with the main window.
#pragma once

#include <QWidget>
#include <memory>

#include "platform/platform.h"
#include "ui/chart_overlay.h"

class QCustomPlot;

namespace ui {

class ChartWindow final : public QWidget {
  Q_OBJECT

 public:
  // source: Chart1, Chart3 or Chart2 of the main window, owner, of that kind.
  ChartWindow(QCustomPlot& source, ChartKind kind, platform::IPlatform& platform, QWidget* owner);
  ~ChartWindow() override;

  QCustomPlot& Chart() { return *chart_; }
  ChartOverlay& Overlay() { return *overlay_; }
  const QCustomPlot& Source() const { return source_; }

 private:
  QCustomPlot& source_;
  QCustomPlot* chart_;
  std::unique_ptr<ChartOverlay> overlay_;
};

}  // namespace ui
