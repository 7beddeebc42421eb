// The three result charts: their series, titles, axes and colours.
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QFont>
#include <QRgb>
#include <QString>
#include <array>
#include <optional>

namespace ui {

// A line series. On a logarithmic value axis a density of 0 stays in the data but leaves
// a gap in the line: it has no logarithm, and QCustomPlot would otherwise draw it as a
// plunge 200 pixels beyond the axis.
class SeriesGraph : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;

 protected:
  void getOptimizedLineData(QVector<QCPGraphData>* lineData,
                            const QCPGraphDataContainer::const_iterator& begin,
                            const QCPGraphDataContainer::const_iterator& end) const override;
};

// Adds a point keeping the keys ascending; a point whose key equals keys already present
// goes after them. (QCPDataContainer::add puts it before them when it lands inside.)
void AddPointAfterEqualKeys(QCPGraphDataContainer& data, double key, double value);

// A chart title on a coloured box.
class TitleBox : public QCPTextElement {
 public:
  TitleBox(QCustomPlot* chart, const QString& text, const QColor& box);

 protected:
  void draw(QCPPainter* painter) override;

 private:
  QColor box_;
};

enum class LeftAxisFormat { Default, Thousands, Scientific };

// The three result charts.
enum class ChartKind { LinearDensity, LogDensity, FermiLevel };

enum class SeriesValue { ElectronDensity, HoleDensity, FermiLevel };

// What the read-out says of a point: its label, and whether the value is a density in m^-3
// or a level in eV.
struct Readout {
  const char* label;
  bool density;
};

struct ResultSeries {
  const char* name;  // the graph's name in the window layout
  ChartKind chart;
  SeriesValue value;
  QRgb colour;
  const char* readout;
};

// The five result series, in the order the results fill them.
inline constexpr std::array<ResultSeries, 5> kResultSeries{{
    {.name = "Series1",
     .chart = ChartKind::LinearDensity,
     .value = SeriesValue::ElectronDensity,
     .colour = qRgb(255, 0, 0),
     .readout = "電子密度 Nt"},
    {.name = "Series2",
     .chart = ChartKind::LinearDensity,
     .value = SeriesValue::HoleDensity,
     .colour = qRgb(0, 128, 0),
     .readout = "正孔密度 Pt"},
    {.name = "Series4",
     .chart = ChartKind::LogDensity,
     .value = SeriesValue::ElectronDensity,
     .colour = qRgb(255, 0, 0),
     .readout = "電子密度 Nt"},
    {.name = "Series5",
     .chart = ChartKind::LogDensity,
     .value = SeriesValue::HoleDensity,
     .colour = qRgb(0, 128, 0),
     .readout = "正孔密度 Pt"},
    {.name = "Series3",
     .chart = ChartKind::FermiLevel,
     .value = SeriesValue::FermiLevel,
     .colour = qRgb(255, 255, 255),
     .readout = "フェルミ準位 Ef"},
}};

// Of a point's electron density, hole density and Fermi level, the one that value names.
template <class T>
const T& ValueOf(SeriesValue value, const T& nt, const T& pt, const T& ef) {
  switch (value) {
    case SeriesValue::ElectronDensity:
      return nt;
    case SeriesValue::HoleDensity:
      return pt;
    case SeriesValue::FermiLevel:
      break;
  }
  return ef;
}

// The result series of that graph name; nullptr for any other graph.
const ResultSeries* ResultSeriesNamed(const QString& name);

std::optional<Readout> ResultSeriesReadout(const QString& name);

struct ChartSettings {
  ChartKind kind;
  const char* name;
  QString title;
  QColor titleBox;
  QColor titleText;
  const char* titleFont;  // family; nullptr keeps the chart's default face
  QString bottomTitle;
  QString leftTitle;
  LeftAxisFormat leftFormat;
  bool logarithmic;
  QColor gradientTop;
  QColor gradientBottom;
  QColor wall;  // invalid: no wall fill, the gradient shows through
};

// Chart1 (linear densities), Chart3 (logarithmic densities), Chart2 (Fermi level).
const std::array<ChartSettings, 3>& ChartSettingsTable();
const ChartSettings& ChartSettingsOf(ChartKind kind);

// The face of the charts' axis titles and tick labels, the fit window's charts' too.
QFont ChartAxisFont();

// Applies the settings of kind to an empty chart and adds its result series as SeriesGraph,
// in the order of kResultSeries.
void SetUpChart(QCustomPlot& chart, ChartKind kind);

// Scales both axes to the data. A logarithmic axis spans the positive values, but at most
// 300 decades below the largest: a hole density that underflows to subnormals (1e-323)
// would otherwise give a range QCustomPlot refuses (the ratio of its ends must stay a
// finite double), leaving the axis where it was. The densities below that limit stay in
// the line: it runs on to them and is cut at the lower edge, and panning down shows them
// where they are.
void RescaleToData(QCustomPlot& chart);

// The lowest value to which RescaleToData takes a logarithmic axis (when the data reach
// higher); 0, as at start, leaves the range to the data.
void SetLogRangeFloor(QCustomPlot& chart, double floor);

}  // namespace ui
