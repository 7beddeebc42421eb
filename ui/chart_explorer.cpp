#include "ui/chart_explorer.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QToolTip>
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/number_text.h"
#include "ui/chart_overlay.h"
#include "ui/charts.h"
#include "ui/dialog_save.h"
#include "ui/reference_lines.h"
#include "ui/result_view.h"

namespace ui {
namespace {

// A picture for a report: the chart as laid out on screen, drawn this many pixels wide.
constexpr int kExportWidth = 1600;

// The chart drawn as vectors onto a device of its own size in points.
void PaintVectors(QCustomPlot& chart, QPaintDevice& device, const char* failure) {
  QCPPainter painter;
  if (!painter.begin(&device)) {
    throw std::runtime_error(failure);
  }
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  painter.setWindow(0, 0, chart.width(), chart.height());
  chart.toPainter(&painter, chart.width(), chart.height());
  painter.end();
}

QString TitleOf(const QCustomPlot& chart) {
  const auto* title = chart.findChild<QCPTextElement*>(QStringLiteral("Title"));
  return title != nullptr ? title->text() : QString();
}

}  // namespace

QString ReadoutText(const ChartPoint& point) {
  const QString name = point.series->name();
  std::optional<Readout> readout = ResultSeriesReadout(name);
  if (!readout) {
    readout = ReferenceLineReadout(name);
  }
  if (!readout) {
    throw std::logic_error("no read-out for series " + name.toStdString());
  }
  // The units and digits of the result rows: densities in m^-3, Ef with ten decimals, T to
  // 0.1 K.
  const QString value =
      readout->density
          ? QString::fromStdString(engine::FormatGeneral(point.value)) + QStringLiteral(" m^-3")
          : QString::number(point.value, 'f', 10) + QStringLiteral(" eV");
  const QString text = QStringLiteral("%1 = %2\nT = %3 K, 1000/T = %4")
                           .arg(QString::fromUtf8(readout->label), value,
                                QString::number(1000 / point.invTemp, 'f', 1),
                                QString::number(point.invTemp, 'g', 6));
  // A kept run's trace says whose it is.
  const auto* overlay = dynamic_cast<const OverlayGraph*>(point.series);
  return overlay != nullptr && !overlay->Caption().isEmpty() ? overlay->Caption() + u'\n' + text
                                                             : text;
}

ChartExplorer::ChartExplorer(QCustomPlot& chart, platform::IPlatform& platform, QWidget* owner,
                             ReadoutFunction readout)
    : QObject(&chart),
      chart_(chart),
      platform_(platform),
      owner_(owner),
      readout_(std::move(readout)),
      menu_(new QMenu(&chart)),
      pngDialog_{QStringLiteral("PNG 画像(*.png)|*.png"), QStringLiteral("png"), {}, true},
      pdfDialog_{QStringLiteral("PDF 文書(*.pdf)|*.pdf"), QStringLiteral("pdf"), {}, true},
      svgDialog_{QStringLiteral("SVG 画像(*.svg)|*.svg"), QStringLiteral("svg"), {}, true} {
  setObjectName(chart.objectName() + QStringLiteral("Explorer"));
  chart_.setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  chart_.axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
  chart_.axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
  chart_.installEventFilter(this);
  connect(&chart_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
      Guarded([this] { ResetRange(); });
    }
  });

  const std::pair<QString, void (ChartExplorer::*)()> actions[] = {
      {QStringLiteral("PNG で保存..."), &ChartExplorer::SavePng},
      {QStringLiteral("PDF で保存..."), &ChartExplorer::SavePdf},
      {QStringLiteral("SVG で保存..."), &ChartExplorer::SaveSvg},
      {QStringLiteral("画像をクリップボードにコピー"), &ChartExplorer::CopyImage},
      {QStringLiteral("表示範囲を元に戻す"), &ChartExplorer::ResetRange},
  };
  for (const auto& action : actions) {
    const auto command = action.second;
    if (command == &ChartExplorer::ResetRange) {
      menu_->addSeparator();
    }
    connect(menu_->addAction(action.first), &QAction::triggered, this,
            [this, command] { Guarded([this, command] { (this->*command)(); }); });
  }
  chart_.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&chart_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { Guarded([&] { menu_->popup(chart_.mapToGlobal(at)); }); });
}

std::optional<ChartPoint> ChartExplorer::NearestPoint(QPointF position) const {
  if (!QRectF(chart_.axisRect()->rect()).contains(position)) {
    return std::nullopt;
  }
  std::optional<ChartPoint> nearest;
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < chart_.graphCount(); ++i) {
    const QCPGraph* graph = chart_.graph(i);
    if (!graph->visible()) {
      continue;
    }
    const QCPRange keys = graph->keyAxis()->range();
    const QCPRange values = graph->valueAxis()->range();
    const auto end = graph->data()->findEnd(keys.upper, false);
    for (auto it = graph->data()->findBegin(keys.lower, false); it != end; ++it) {
      // Only points in view. A logarithmic range is positive, so a density of 0, which has
      // no place on that axis and is not drawn there, is never read out; the linear chart
      // shows it.
      if (!values.contains(it->value)) {
        continue;
      }
      const QPointF at = graph->coordsToPixels(it->key, it->value);
      const double dx = at.x() - position.x();
      const double dy = at.y() - position.y();
      const double distance = dx * dx + dy * dy;
      if (distance < best) {
        best = distance;
        nearest = ChartPoint{graph, it->key, it->value};
      }
    }
  }
  return nearest;
}

bool ChartExplorer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &chart_ && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    Guarded([&] { ShowReadout(help->pos(), help->globalPos()); });
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void ChartExplorer::ShowReadout(QPointF position, QPoint global) {
  const std::optional<ChartPoint> point = NearestPoint(position);
  if (point) {
    QToolTip::showText(global, readout_(*point), &chart_);
  } else if (const RunLegendItem* entry = LegendEntryAt(position)) {
    QToolTip::showText(global, entry->Detail(), &chart_);
  } else {
    QToolTip::hideText();
  }
}

const RunLegendItem* ChartExplorer::LegendEntryAt(QPointF position) const {
  const QCPLegend& legend = *chart_.legend;
  for (int i = 0; legend.visible() && i < legend.itemCount(); ++i) {
    const auto* entry = dynamic_cast<const RunLegendItem*>(legend.item(i));
    if (entry != nullptr && QRectF(entry->outerRect()).contains(position)) {
      return entry;
    }
  }
  return nullptr;
}

void ChartExplorer::ResetRange() {
  RescaleToData(chart_);
  chart_.replot();
}

void ChartExplorer::SavePng() { Export(pngDialog_, &ChartExplorer::PngBytes); }

void ChartExplorer::SavePdf() { Export(pdfDialog_, &ChartExplorer::PdfBytes); }

void ChartExplorer::SaveSvg() { Export(svgDialog_, &ChartExplorer::SvgBytes); }

void ChartExplorer::CopyImage() {
  QGuiApplication::clipboard()->setImage(
      chart_.toPixmap(chart_.width(), chart_.height()).toImage());
}

void ChartExplorer::Export(platform::FileDialogSetup& dialog,
                           QByteArray (ChartExplorer::*render)()) {
  // A failure throws and is shown as the other saves show theirs; the old file stays whole.
  SaveThroughDialog(platform_, owner_, dialog, [&](const QString&) { return (this->*render)(); });
}

QByteArray ChartExplorer::PngBytes() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Scaled rather than laid out anew at 1600 px, so the letters keep their size to the plot.
  const double scale = static_cast<double>(kExportWidth) / chart_.width();
  if (!chart_.toPixmap(chart_.width(), chart_.height(), scale).save(&buffer, "PNG")) {
    throw std::runtime_error("PNG 画像を作成できませんでした");
  }
  return bytes;
}

QByteArray ChartExplorer::PdfBytes() {
  // QCustomPlot::savePdf writes straight to the target; this is the same page into memory:
  // one point per pixel, no margins, vector drawing.
  const int width = chart_.width();
  const int height = chart_.height();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setCreator(QGuiApplication::applicationDisplayName());
    writer.setTitle(TitleOf(chart_));
    QPageLayout page;
    page.setMode(QPageLayout::FullPageMode);
    page.setOrientation(QPageLayout::Portrait);
    page.setMargins(QMarginsF(0, 0, 0, 0));
    page.setPageSize(
        QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageLayout(page);
    PaintVectors(chart_, writer, "PDF 文書を作成できませんでした");
  }
  return bytes;
}

QByteArray ChartExplorer::SvgBytes() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(chart_.size());
    svg.setViewBox(QRect(QPoint(0, 0), chart_.size()));
    svg.setTitle(TitleOf(chart_));
    PaintVectors(chart_, svg, "SVG 画像を作成できませんでした");
  }
  return bytes;
}

ChartExplorers::ChartExplorers(const ResultWidgets& charts, platform::IPlatform& platform,
                               QWidget* owner)
    : explorers_{new ChartExplorer(*charts.linear, platform, owner),
                 new ChartExplorer(*charts.log, platform, owner),
                 new ChartExplorer(*charts.fermi, platform, owner)} {}

}  // namespace ui
