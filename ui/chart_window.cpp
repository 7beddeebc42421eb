#include "ui/chart_window.h"

#include <qcustomplot.h>

#include <QVBoxLayout>

#include "ui/chart_explorer.h"

namespace ui {

ChartWindow::ChartWindow(QCustomPlot& source, ChartKind kind, platform::IPlatform& platform,
                         QWidget* owner)
    : QWidget(owner, Qt::Window), source_(source), chart_(new QCustomPlot(this)) {
  setObjectName(source.objectName() + QStringLiteral("Window"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
  chart_->setObjectName(source.objectName() + QStringLiteral("View"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chart_);
  SetUpChart(*chart_, kind);
  for (int i = 0; i < chart_->graphCount(); ++i) {
    chart_->graph(i)->setData(source.graph(i)->data());
  }
  setWindowTitle(ChartSettingsOf(kind).title);
  resize(960, 640);
  overlay_ = std::make_unique<ChartOverlay>(*chart_, kind, platform, this);
  new ChartExplorer(*chart_, platform, this);
}

ChartWindow::~ChartWindow() = default;

}  // namespace ui
