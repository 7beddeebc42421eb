#include "ui/fit_charts.h"

#include <qcustomplot.h>

#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "engine/species.h"
#include "ui/axis_format.h"
#include "ui/chart_explorer.h"
#include "ui/charts.h"

namespace ui {
namespace {

QCustomPlot* NewChart(const char* name, const QString& xLabel, const QString& yLabel,
                      bool logarithmic, QWidget* parent) {
  auto* chart = new QCustomPlot(parent);
  chart->setObjectName(QString::fromLatin1(name));
  // Small enough that the window fits beside the main one on a common screen.
  chart->setMinimumSize(260, 160);
  chart->xAxis->setLabel(xLabel);
  chart->yAxis->setLabel(yLabel);
  chart->xAxis2->setVisible(true);
  chart->yAxis2->setVisible(true);
  chart->xAxis2->setTicks(false);
  chart->yAxis2->setTicks(false);
  for (QCPAxis* axis : {chart->xAxis, chart->yAxis}) {
    axis->setLabelFont(ChartAxisFont());
    axis->setTickLabelFont(ChartAxisFont());
  }
  chart->legend->setFont(ChartAxisFont());
  if (logarithmic) {
    // Labelled as the main window's logarithmic density chart.
    chart->yAxis->setScaleType(QCPAxis::stLogarithmic);
    chart->yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ScientificLogTicker));
    chart->legend->setVisible(true);
  }
  return chart;
}

QCPGraph* NewPoints(QCustomPlot& chart, const QColor& colour) {
  QCPGraph* graph = chart.addGraph();
  graph->setLineStyle(QCPGraph::lsNone);
  graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colour, Qt::white, 6));
  return graph;
}

QCPItemStraightLine* DashedLine(QCustomPlot& chart, QPointF from, QPointF to) {
  auto* line = new QCPItemStraightLine(&chart);
  line->point1->setCoords(from);
  line->point2->setCoords(to);
  line->setPen(QPen(Qt::gray, 1, Qt::DashLine));
  return line;
}

// Both axes to the data, the points at the ends whole inside the frame.
void FitToData(QCustomPlot& chart) {
  RescaleToData(chart);
  const QCPRange keys = chart.xAxis->range();
  chart.xAxis->setRange(keys.lower - keys.size() * 0.03, keys.upper + keys.size() * 0.03);
  const QCPRange values = chart.yAxis->range();
  if (chart.yAxis->scaleType() == QCPAxis::stLogarithmic) {
    chart.yAxis->setRange(values.lower / 1.5, values.upper * 1.5);
  } else {
    // Residuals: symmetric about zero.
    const double span = std::max({std::fabs(values.lower), std::fabs(values.upper), 1e-3});
    chart.yAxis->setRange(-1.1 * span, 1.1 * span);
  }
}

}  // namespace

FitCharts::FitCharts(platform::IPlatform& platform, QWidget* dialog) : QWidget(dialog) {
  density_ = NewChart("FitDensityChart", QStringLiteral("1000/T (1/K)"),
                      QStringLiteral("キャリア密度 (cm^-3)"), true, this);
  density_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
  residuals_ =
      NewChart("FitResidualChart", QStringLiteral("T (K)"), QStringLiteral("残差"), false, this);
  spectrum_ = NewChart("PeakSpectrumChart", QStringLiteral("T (K)"),
                       QStringLiteral("H(T, Eref) (cm^-6 eV^-5/2)"), true, this);
  const auto temperature = [](const ChartPoint& p) { return QString::number(p.invTemp, 'f', 1); };
  new ChartExplorer(*density_, platform, dialog, [](const ChartPoint& p) {
    return QStringLiteral("%1: %2 cm^-3\nT = %3 K, 1000/T = %4")
        .arg(p.series->name(), QString::number(p.value, 'g', 6),
             QString::number(1000 / p.invTemp, 'f', 1), QString::number(p.invTemp, 'g', 6));
  });
  new ChartExplorer(*residuals_, platform, dialog, [=](const ChartPoint& p) {
    return QStringLiteral("残差 %1\nT = %2 K")
        .arg(QString::number(p.value, 'g', 4), temperature(p));
  });
  new ChartExplorer(*spectrum_, platform, dialog, [=](const ChartPoint& p) {
    return QStringLiteral("H = %1\nT = %2 K").arg(QString::number(p.value, 'g', 4), temperature(p));
  });
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("FitCharts"));
  tabs_->addTab(density_, QStringLiteral("密度"));
  tabs_->addTab(spectrum_, QStringLiteral("ピークスペクトル"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_, 3);
  layout->addWidget(residuals_, 2);
}

void FitCharts::Show(const std::vector<analysis::Measurement>& points, analysis::Carrier carrier,
                     analysis::Weighting weighting, const FitOutcome& fit) {
  density_->clearGraphs();
  residuals_->clearGraphs();
  residuals_->clearItems();
  const bool holes = carrier == analysis::Carrier::Holes;
  const QColor colour(kResultSeries[holes ? 1 : 0].colour);
  if (!points.empty()) {
    QCPGraph* graph = NewPoints(*density_, colour);
    graph->setName(QStringLiteral("測定"));
    for (const analysis::Measurement& m : points) {
      graph->addData(1000 / m.temperature, m.density);
    }
  }
  if (fit.result) {
    auto* curve = new SeriesGraph(density_->xAxis, density_->yAxis);
    curve->setName(QStringLiteral("フィット"));
    curve->setPen(QPen(colour.darker(150), 1.5));
    for (std::size_t i = 0; i < fit.curve.size(); ++i) {
      curve->addData(1000 / fit.curveTemperatures[i],
                     (holes ? fit.curve[i].pt : fit.curve[i].nt) * engine::kPerM3ToPerCm3);
    }
    QCPGraph* residuals = NewPoints(*residuals_, colour);
    for (std::size_t i = 0; i < points.size() && i < fit.result->residuals.size(); ++i) {
      residuals->addData(points[i].temperature, fit.result->residuals[i]);
    }
    DashedLine(*residuals_, {0, 0}, {1, 0});
  }
  residuals_->yAxis->setLabel(weighting == analysis::Weighting::Uncertainties
                                  ? QStringLiteral("残差 (ln 計算 − ln 測定)/σ")
                                  : QStringLiteral("残差 ln(計算/測定)"));
  FitToData(*density_);
  FitToData(*residuals_);
  density_->legend->setVisible(density_->graphCount() > 0);
  density_->replot();
  residuals_->replot();
}

void FitCharts::ShowSpectrum(const engine::CalcState& run,
                             const std::vector<analysis::Measurement>& points,
                             const analysis::PeakEstimate& peak) {
  spectrum_->clearGraphs();
  spectrum_->clearItems();
  const std::vector<double> h = analysis::PeakSpectrum(run, points, peak.erefMeV);
  QCPGraph* graph = NewPoints(*spectrum_, QColor(0, 0, 160));
  graph->setLineStyle(QCPGraph::lsLine);
  graph->setName(QStringLiteral("Eref = %1 meV").arg(peak.erefMeV));
  for (std::size_t i = 0; i < points.size(); ++i) {
    graph->addData(points[i].temperature, h[i]);
  }
  // Vertical: two points of one temperature, both positive for the logarithmic axis.
  DashedLine(*spectrum_, {peak.peakTemperature, 1}, {peak.peakTemperature, 10});
  RescaleToData(*spectrum_);
  spectrum_->replot();
  tabs_->setCurrentWidget(spectrum_);
}

void FitCharts::ShowDensities() { tabs_->setCurrentWidget(density_); }

}  // namespace ui
