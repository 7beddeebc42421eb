// What a chart shows beyond its live series when asked to: kept runs under the live curves,
// reference lines with their tags, a legend of the runs, and the readable axis options.
// With nothing asked for the chart is as SetUpChart and the results leave it.
#pragma once

#include <qcustomplot.h>

#include <QList>
#include <QPen>
#include <QString>
#include <vector>

#include "platform/platform.h"
#include "ui/charts.h"
#include "ui/kept_runs.h"
#include "ui/reference_lines.h"

namespace ui {

// A kept trace or a reference line. Its name is the read-out's series name; the caption, if
// any, heads the read-out.
class OverlayGraph : public SeriesGraph {
 public:
  OverlayGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, QString caption)
      : SeriesGraph(keyAxis, valueAxis), caption_(std::move(caption)) {}
  const QString& Caption() const { return caption_; }

 private:
  QString caption_;
};

// A legend entry for a run: a short line in each of its pens, then its text; for measured
// points their marker instead. The text is cut to the width the legend gives it ("…"); the
// detail, the whole label, is the entry's tool tip.
class RunLegendItem : public QCPAbstractLegendItem {
 public:
  RunLegendItem(QCPLegend* legend, QString text, QString detail, QList<QPen> pens,
                QCPScatterStyle marker = QCPScatterStyle());
  const QString& Text() const { return text_; }
  const QString& Detail() const { return detail_; }
  // The text as drawn, and its full width.
  QString ShownText() const;
  int TextWidth() const;
  // At most this many pixels of text; 0: the whole text.
  void SetTextLimit(int pixels) { textLimit_ = pixels; }
  int RowHeight() const;

 protected:
  void draw(QCPPainter* painter) override;
  QSize minimumOuterSizeHint() const override;

 private:
  QString text_;
  QString detail_;
  QList<QPen> pens_;
  QCPScatterStyle marker_;
  int textLimit_ = 0;
};

// Measured densities drawn as points over the density charts: keys 1000/T, values in m^-3.
struct MeasuredPoints {
  QString label;
  QColor colour;
  QSharedPointer<QCPGraphDataContainer> data;
};

struct OverlayOptions {
  bool exponentLabels = false;   // the linear density chart's ticks as "2.0E22"
  bool readableDecades = false;  // the log chart from 1 m^-3 up, a label every decade or two
  bool axisUnits = false;        // each axis title ends in its unit
};

class ChartOverlay {
 public:
  // chart holds its live series (and nothing else) when the overlay is made. A failure while
  // placing the tags before a redraw is shown through the platform.
  ChartOverlay(QCustomPlot& chart, ChartKind kind, platform::IPlatform& platform, QWidget* owner);
  ~ChartOverlay();
  ChartOverlay(const ChartOverlay&) = delete;
  ChartOverlay& operator=(const ChartOverlay&) = delete;

  // Replaces what the overlay draws. shownLabel: the live run's legend text, empty when the
  // live series are empty; measured: points to draw, or nullptr. Neither rescales nor redraws.
  void Show(const std::vector<KeptRun>& kept, const QString& shownLabel,
            const std::vector<ReferenceLine>& lines, const MeasuredPoints* measured,
            const OverlayOptions& options);

  ChartKind Kind() const { return kind_; }
  QCustomPlot& Chart() { return chart_; }

 private:
  void Clear();
  // The legend as a strip under the plot, or back in its inset, hidden, as SetUpChart left it.
  void PlaceLegend(bool shown);
  // The legend and the left title for the chart's present size.
  void LayOut();
  // The height of the plot and the legend's strip together.
  int PlotAndLegendHeight() const;
  // As many columns as the chart's width holds, each entry cut to its column, and more where
  // the rows would take more than half of room. Returns the height the strip takes.
  int LayOutLegend(int room);
  OverlayGraph* AddGraph(const QString& caption, const char* name,
                         const QSharedPointer<QCPGraphDataContainer>& data, const QPen& pen);
  void PlaceTags();

  struct Tag {
    QCPItemText* item;
    QCPGraph* line;
    bool atLeft;
  };

  QCustomPlot& chart_;
  ChartKind kind_;
  platform::IPlatform& platform_;
  QWidget* owner_;
  std::vector<QCPGraph*> live_;
  std::vector<QCPGraph*> graphs_;
  std::vector<Tag> tags_;
  QSharedPointer<QCPAxisTicker> defaultTicker_;
  QSharedPointer<QCPAxisTicker> readableTicker_;
  QMetaObject::Connection placeTags_;
  bool axisUnits_ = false;
};

}  // namespace ui
