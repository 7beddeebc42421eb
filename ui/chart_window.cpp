#include "ui/chart_window.h"

#include <qcustomplot.h>

#include <QVBoxLayout>

#include "ui/chart_explorer.h"

namespace ui {

ChartWindow::ChartWindow(QCustomPlot& source, const ChartSettings& settings, ChartKind kind,
                         platform::IPlatform& platform, QWidget* owner)
    : QWidget(owner, Qt::Window), source_(source), chart_(new QCustomPlot(this)) {
  setObjectName(source.objectName() + QStringLiteral("Window"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
  chart_->setObjectName(source.objectName() + QStringLiteral("View"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chart_);
  SetUpChart(*chart_, settings);
  for (std::size_t i = 0; i < settings.series.size(); ++i) {
    const int index = static_cast<int>(i);
    chart_->graph(index)->setData(source.graph(index)->data());
  }
  setWindowTitle(settings.title);
  resize(960, 640);
  overlay_ = std::make_unique<ChartOverlay>(*chart_, kind);
  new ChartExplorer(*chart_, platform, this);
}

ChartWindow::~ChartWindow() = default;

}  // namespace ui
