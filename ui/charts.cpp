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

const ResultSeries* ResultSeriesNamed(const QString& name) {
  for (const ResultSeries& series : kResultSeries) {
    if (name == QLatin1String(series.name)) {
      return &series;
    }
  }
  return nullptr;
}

std::optional<Readout> ResultSeriesReadout(const QString& name) {
  const ResultSeries* series = ResultSeriesNamed(name);
  if (series == nullptr) {
    return std::nullopt;
  }
  return Readout{series->readout, series->value != SeriesValue::FermiLevel};
}

const std::array<ChartSettings, 3>& ChartSettingsTable() {
  static const std::array<ChartSettings, 3> settings{{
      {
          .kind = ChartKind::LinearDensity,
          .name = "Chart1",
          .title = QStringLiteral("電子密度、正孔密度の温度依存性"),
          .titleBox = QColor(255, 128, 192),
          .titleText = Qt::black,
          .titleFont = nullptr,
          .bottomTitle = QStringLiteral("温度　1000/Ｔ"),
          .leftTitle = QStringLiteral("電子密度　Ｎｔ、　正孔密度　Ｐｔ"),
          .leftFormat = LeftAxisFormat::Thousands,
          .logarithmic = false,
          .gradientTop = QColor(255, 128, 255),
          .gradientBottom = QColor(255, 128, 192),
          .wall = QColor(),
      },
      {
          .kind = ChartKind::LogDensity,
          .name = "Chart3",
          .title = QStringLiteral("電子密度、正孔密度の温度依存性（対数表示）"),
          .titleBox = QColor(128, 255, 255),
          .titleText = Qt::black,
          .titleFont = nullptr,
          .bottomTitle = QStringLiteral("温度　1000/Ｔ"),
          .leftTitle = QStringLiteral("電子密度　ｌｏｇＮｔ、正孔密度ｌｏｇＰｔ"),
          .leftFormat = LeftAxisFormat::Scientific,
          .logarithmic = true,
          .gradientTop = QColor(128, 128, 255),
          .gradientBottom = QColor(128, 255, 255),
          .wall = QColor(128, 255, 255),
      },
      {
          .kind = ChartKind::FermiLevel,
          .name = "Chart2",
          .title = QStringLiteral("フェルミ準位の温度依存性"),
          .titleBox = QColor(255, 0, 0),
          .titleText = Qt::white,
          .titleFont = "IPAPMincho",
          .bottomTitle = QStringLiteral("温度　1000/Ｔ"),
          .leftTitle = QStringLiteral("フェルミ準位　Ｅｆ（ｅＶ）"),
          .leftFormat = LeftAxisFormat::Default,
          .logarithmic = false,
          .gradientTop = QColor(255, 255, 128),
          .gradientBottom = QColor(255, 0, 0),
          .wall = QColor(0, 0, 255),
      },
  }};
  return settings;
}

const ChartSettings& ChartSettingsOf(ChartKind kind) {
  const auto& table = ChartSettingsTable();
  return *std::find_if(table.begin(), table.end(),
                       [kind](const ChartSettings& settings) { return settings.kind == kind; });
}

QFont ChartAxisFont() { return PixelFont("IPAPMincho", 12); }

void SetUpChart(QCustomPlot& chart, ChartKind kind) {
  const ChartSettings& chartSettings = ChartSettingsOf(kind);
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

  const QFont axisFont = ChartAxisFont();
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

  for (const ResultSeries& series : kResultSeries) {
    if (series.chart != kind) {
      continue;
    }
    auto* graph = new SeriesGraph(chart.xAxis, chart.yAxis);
    graph->setName(QString::fromLatin1(series.name));
    graph->setPen(QPen(QColor(series.colour), 1));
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
