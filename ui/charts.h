// The three result charts: their series, titles, axes and colours.
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QString>
#include <array>
#include <vector>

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

struct SeriesSpec {
  const char* name;
  QColor colour;
};

struct ChartSettings {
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
  std::vector<SeriesSpec> series;
};

// Chart1 (linear densities), Chart3 (logarithmic densities), Chart2 (Fermi level).
const std::array<ChartSettings, 3>& ChartSettingsTable();

// Applies a chartSettings to an empty chart and adds its series as SeriesGraph.
void SetUpChart(QCustomPlot& chart, const ChartSettings& chartSettings);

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
