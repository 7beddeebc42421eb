#include "ui/charts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/axis_format.h"

namespace ui {

void SeriesGraph::getOptimizedLineData(QVector<QCPGraphData>* lineData,
                                       const QCPGraphDataContainer::const_iterator& begin,
                                       const QCPGraphDataContainer::const_iterator& end) const {
  QCPGraph::getOptimizedLineData(lineData, begin, end);
  if (lineData == nullptr || valueAxis() == nullptr ||
      valueAxis()->scaleType() != QCPAxis::stLogarithmic) {
    return;
  }
  for (QCPGraphData& point : *lineData) {
    if (!(point.value > 0)) {
      point.value = std::numeric_limits<double>::quiet_NaN();
    }
  }
}

void AddPointAfterEqualKeys(QCPGraphDataContainer& data, double key, double value) {
  const QCPGraphData point(key, value);
  if (data.isEmpty() || !(key < (data.constEnd() - 1)->key) || key < data.constBegin()->key) {
    data.add(point);  // an append or a prepend: both keep equal keys in arrival order
    return;
  }
  // add() inserts before the first equal key; move the new point behind the equal run.
  data.add(point);
  const auto less = [](const QCPGraphData& a, const QCPGraphData& b) { return a.key < b.key; };
  const auto first = std::lower_bound(data.begin(), data.end(), point, less);
  const auto last = std::upper_bound(first, data.end(), point, less);
  std::rotate(first, first + 1, last);
}

TitleBox::TitleBox(QCustomPlot* chart, const QString& text, const QColor& box)
    : QCPTextElement(chart, text), box_(box) {}

void TitleBox::draw(QCPPainter* painter) {
  const QRect text = QFontMetrics(mainFont()).boundingRect(mRect, Qt::AlignCenter, mText);
  painter->fillRect(text.adjusted(-4, -1, 4, 1), box_);
  QCPTextElement::draw(painter);
}

namespace {

constexpr char kLogRangeFloor[] = "logRangeFloor";

QFont PixelFont(const char* family, int pixels, bool bold = false) {
  QFont font(QString::fromLatin1(family));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

}  // namespace

const std::array<ChartSettings, 3>& ChartSettingsTable() {
  static const std::array<ChartSettings, 3> settings{{
      {"Chart1",
       QStringLiteral("電子密度、正孔密度の温度依存性"),
       QColor(255, 128, 192),
       Qt::black,
       nullptr,
       QStringLiteral("温度　1000/Ｔ"),
       QStringLiteral("電子密度　Ｎｔ、　正孔密度　Ｐｔ"),
       LeftAxisFormat::Thousands,
       false,
       QColor(255, 128, 255),
       QColor(255, 128, 192),
       QColor(),
       {{"Series1", QColor(255, 0, 0)}, {"Series2", QColor(0, 128, 0)}}},
      {"Chart3",
       QStringLiteral("電子密度、正孔密度の温度依存性（対数表示）"),
       QColor(128, 255, 255),
       Qt::black,
       nullptr,
       QStringLiteral("温度　1000/Ｔ"),
       QStringLiteral("電子密度　ｌｏｇＮｔ、正孔密度ｌｏｇＰｔ"),
       LeftAxisFormat::Scientific,
       true,
       QColor(128, 128, 255),
       QColor(128, 255, 255),
       QColor(128, 255, 255),
       {{"Series4", QColor(255, 0, 0)}, {"Series5", QColor(0, 128, 0)}}},
      {"Chart2",
       QStringLiteral("フェルミ準位の温度依存性"),
       QColor(255, 0, 0),
       Qt::white,
       "IPAPMincho",
       QStringLiteral("温度　1000/Ｔ"),
       QStringLiteral("フェルミ準位　Ｅｆ（ｅＶ）"),
       LeftAxisFormat::Default,
       false,
       QColor(255, 255, 128),
       QColor(255, 0, 0),
       QColor(0, 0, 255),
       {{"Series3", QColor(255, 255, 255)}}},
  }};
  return settings;
}

void SetUpChart(QCustomPlot& chart, const ChartSettings& chartSettings) {
  chart.clearGraphs();
  chart.legend->setVisible(false);

  QLinearGradient gradient(0, 0, 0, 1);
  gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
  gradient.setColorAt(0, chartSettings.gradientTop);
  gradient.setColorAt(1, chartSettings.gradientBottom);
  chart.setBackground(QBrush(gradient));
  if (chartSettings.wall.isValid()) {
    chart.axisRect()->setBackground(QBrush(chartSettings.wall));
  }

  if (chart.plotLayout()->rowCount() == 1) {
    chart.plotLayout()->insertRow(0);
  }
  auto* title = new TitleBox(&chart, chartSettings.title, chartSettings.titleBox);
  title->setObjectName(QStringLiteral("Title"));
  title->setFont(chartSettings.titleFont != nullptr ? PixelFont(chartSettings.titleFont, 12)
                                                    : PixelFont("IPAPGothic", 12, true));
  title->setTextColor(chartSettings.titleText);
  chart.plotLayout()->addElement(0, 0, title);

  const QFont axisFont = PixelFont("IPAPMincho", 12);
  for (QCPAxis* axis : {chart.xAxis, chart.yAxis}) {
    axis->setLabelFont(axisFont);
    axis->setTickLabelFont(axisFont);
    axis->setLabelColor(Qt::black);
    axis->setTickLabelColor(Qt::black);
  }
  chart.xAxis->setLabel(chartSettings.bottomTitle);
  chart.yAxis->setLabel(chartSettings.leftTitle);
  switch (chartSettings.leftFormat) {
    case LeftAxisFormat::Thousands:
      chart.yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ThousandsTicker));
      break;
    case LeftAxisFormat::Scientific:
      chart.yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ScientificLogTicker));
      break;
    case LeftAxisFormat::Default:
      break;
  }
  if (chartSettings.logarithmic) {
    chart.yAxis->setScaleType(QCPAxis::stLogarithmic);
    chart.yAxis->setRange(1, 10);
  }

  for (const SeriesSpec& series : chartSettings.series) {
    auto* graph = new SeriesGraph(chart.xAxis, chart.yAxis);
    graph->setName(QString::fromLatin1(series.name));
    graph->setPen(QPen(series.colour, 1));
    graph->setLineStyle(QCPGraph::lsLine);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    graph->setAdaptiveSampling(true);
  }
}

void SetLogRangeFloor(QCustomPlot& chart, double floor) {
  chart.setProperty(kLogRangeFloor, floor);
}

void RescaleToData(QCustomPlot& chart) {
  chart.rescaleAxes();
  QCPAxis* axis = chart.yAxis;
  if (axis->scaleType() != QCPAxis::stLogarithmic) {
    return;
  }
  bool any = false;
  QCPRange range;
  for (int i = 0; i < chart.graphCount(); ++i) {
    bool found = false;
    const QCPRange r = chart.graph(i)->getValueRange(found, QCP::sdPositive);
    if (found) {
      range = any ? QCPRange(std::min(range.lower, r.lower), std::max(range.upper, r.upper)) : r;
      any = true;
    }
  }
  if (!any) {
    return;
  }
  range.lower = std::max(range.lower, range.upper * 1e-300);
  if (const double floor = chart.property(kLogRangeFloor).toDouble(); floor < range.upper) {
    range.lower = std::max(range.lower, floor);
  }
  if (range.lower == range.upper) {
    range = QCPRange(range.lower / 10, range.upper * 10);
  }
  axis->setRange(range);
}

}  // namespace ui
