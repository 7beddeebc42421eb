#include "ui/chart_overlay.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "ui/axis_format.h"
#include "ui/guard.h"

namespace ui {
namespace {

constexpr char kOverlayLayer[] = "overlay-traces";

// The legend's row under the plot: it takes the height of its entries, never the plot's.
constexpr int kLegendRow = 2;
constexpr double kLegendStretch = 0.001;
constexpr int kLegendColumnGap = 8;
// The plot keeps half the height below the title, at least this much; a legend entry keeps at
// least this much of its text.
constexpr int kLeastPlot = 90;
constexpr int kLeastLegendText = 70;
// Room left at the ends of the left title.
constexpr int kTitleClearance = 8;

// The units the axis titles may end in: the densities of the rows, 1000/T in 1/K. The Fermi
// level's title names its eV already.
const QString kBottomUnit = QStringLiteral("（1/K）");
QString LeftUnit(ChartKind kind) {
  return kind == ChartKind::FermiLevel ? QString() : QStringLiteral("（m^-3）");
}

struct KindLook {
  QColor legendBrush;
  QColor legendText;
  QColor tagBrush;
};

// The Fermi-level chart has a blue wall and a white live curve, drawn in light pens: its
// legend is dark.
KindLook LookOf(ChartKind kind) {
  const QColor light(255, 255, 255, 210);
  switch (kind) {
    case ChartKind::LinearDensity:
    case ChartKind::LogDensity:
      return {light, Qt::black, QColor(255, 255, 255, 190)};
    case ChartKind::FermiLevel:
      break;
  }
  return {QColor(0, 0, 90, 210), Qt::white, QColor(0, 0, 255, 200)};
}

QFont SmallFont() {
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPixelSize(10);
  return font;
}

}  // namespace

RunLegendItem::RunLegendItem(QCPLegend* legend, QString text, QString detail, QList<QPen> pens,
                             QCPScatterStyle marker)
    : QCPAbstractLegendItem(legend),
      text_(std::move(text)),
      detail_(std::move(detail)),
      pens_(std::move(pens)),
      marker_(std::move(marker)) {}

int RunLegendItem::TextWidth() const { return QFontMetrics(mFont).horizontalAdvance(text_); }

QString RunLegendItem::ShownText() const {
  return textLimit_ > 0 ? QFontMetrics(mFont).elidedText(text_, Qt::ElideRight, textLimit_) : text_;
}

void RunLegendItem::draw(QCPPainter* painter) {
  const QSize icon = mParentLegend->iconSize();
  const QString shown = ShownText();
  painter->setFont(mFont);
  painter->setPen(QPen(mTextColor));
  const QRect text =
      painter->fontMetrics().boundingRect(0, 0, 0, icon.height(), Qt::TextDontClip, shown);
  painter->drawText(mRect.x() + icon.width() + mParentLegend->iconTextPadding(), mRect.y(),
                    text.width(), std::max(text.height(), icon.height()), Qt::TextDontClip, shown);
  const QRect iconRect(mRect.topLeft(), icon);
  for (int i = 0; i < pens_.size(); ++i) {
    const int y =
        iconRect.top() + iconRect.height() * (i + 1) / (static_cast<int>(pens_.size()) + 1);
    painter->setPen(pens_[i]);
    painter->drawLine(QLineF(iconRect.left(), y, iconRect.right(), y));
  }
  if (!marker_.isNone()) {
    marker_.applyTo(painter, marker_.pen());
    marker_.drawShape(painter, QRectF(iconRect).center());
  }
}

int RunLegendItem::RowHeight() const { return minimumOuterSizeHint().height(); }

QSize RunLegendItem::minimumOuterSizeHint() const {
  const QSize icon = mParentLegend->iconSize();
  const QRect text =
      QFontMetrics(mFont).boundingRect(0, 0, 0, icon.height(), Qt::TextDontClip, ShownText());
  return {icon.width() + mParentLegend->iconTextPadding() + text.width() + mMargins.left() +
              mMargins.right(),
          std::max(text.height(), icon.height()) + mMargins.top() + mMargins.bottom()};
}

ChartOverlay::ChartOverlay(QCustomPlot& chart, ChartKind kind, platform::IPlatform& platform,
                           QWidget* owner)
    : chart_(chart),
      kind_(kind),
      platform_(platform),
      owner_(owner),
      defaultTicker_(chart.yAxis->ticker()) {
  for (int i = 0; i < chart_.graphCount(); ++i) {
    live_.push_back(chart_.graph(i));
  }
  if (kind_ == ChartKind::LinearDensity) {
    readableTicker_ = QSharedPointer<QCPAxisTicker>(new ExponentTicker);
  } else if (kind_ == ChartKind::LogDensity) {
    readableTicker_ = QSharedPointer<QCPAxisTicker>(new DecadeTicker(*chart_.yAxis));
  }
  placeTags_ = QObject::connect(&chart_, &QCustomPlot::beforeReplot, &chart_, [this] {
    RunGuarded(platform_, owner_, [this] {
      PlaceTags();
      LayOut();
    });
  });
}

ChartOverlay::~ChartOverlay() { QObject::disconnect(placeTags_); }

void ChartOverlay::Clear() {
  for (QCPGraph* graph : graphs_) {
    chart_.removeGraph(graph);
  }
  graphs_.clear();
  for (const Tag& tag : tags_) {
    chart_.removeItem(tag.item);
  }
  tags_.clear();
  chart_.legend->clearItems();
  PlaceLegend(false);
}

void ChartOverlay::PlaceLegend(bool shown) {
  QCPLegend* legend = chart_.legend;
  QCPLayoutGrid& plot = *chart_.plotLayout();
  const bool inStrip = plot.hasElement(kLegendRow, 0) && plot.element(kLegendRow, 0) == legend;
  legend->setVisible(shown);
  if (shown && !inStrip) {
    chart_.axisRect()->insetLayout()->take(legend);
    plot.addElement(kLegendRow, 0, legend);
    plot.setRowStretchFactor(kLegendRow, kLegendStretch);
  } else if (!shown && inStrip) {
    plot.take(legend);
    plot.simplify();
    chart_.axisRect()->insetLayout()->addElement(legend, Qt::AlignRight | Qt::AlignTop);
  }
}

namespace {

// An axis title in two lines, split at the break nearest its middle ("、" or an ideographic
// space), for a plot shorter than the title.
QString TwoLineTitle(const QString& title) {
  qsizetype best = -1;
  for (qsizetype i = 1; i + 1 < title.size(); ++i) {
    if (title[i] == u'、' || title[i] == u'\u3000') {
      if (best < 0 || std::abs(2 * i - title.size()) < std::abs(2 * best - title.size())) best = i;
    }
  }
  if (best < 0) return title;
  // The comma ends the first line; a space is dropped at the break.
  return title[best] == u'、' ? title.left(best + 1) + u'\n' + title.mid(best + 1)
                              : title.left(best) + u'\n' + title.mid(best + 1);
}

int LongestLine(const QFont& font, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(u'\n')) {
    widest = std::max(widest, QFontMetrics(font).horizontalAdvance(line));
  }
  return widest;
}

}  // namespace

int ChartOverlay::PlotAndLegendHeight() const {
  // The viewport less the title row and the axes' margins, which the legend does not change.
  QCPLayoutGrid& grid = *chart_.plotLayout();
  const QCPAxisRect& plot = *chart_.axisRect();
  int taken = grid.margins().top() + grid.margins().bottom() + plot.margins().top() +
              plot.margins().bottom();
  if (QCPLayoutElement* title = grid.hasElement(0, 0) ? grid.element(0, 0) : nullptr;
      title != nullptr && title != &plot) {
    taken += title->minimumOuterSizeHint().height() + grid.rowSpacing();
  }
  return chart_.viewport().height() - taken;
}

void ChartOverlay::LayOut() {
  const int room = PlotAndLegendHeight();
  const int legendHeight = LayOutLegend(room);
  const ChartSettings& settings = ChartSettingsOf(kind_);
  const QString title = settings.leftTitle + (axisUnits_ ? LeftUnit(kind_) : QString());
  // The left title keeps its words whole: in two lines where it is longer than the plot is
  // high. The specified title alone fits the chart it was made for.
  QCPAxis& left = *chart_.yAxis;
  const int plot = room - legendHeight;
  const bool added = legendHeight > 0 || axisUnits_;
  const bool fits = !added || LongestLine(left.labelFont(), title) + kTitleClearance <= plot;
  const QString shown = fits ? title : TwoLineTitle(title);
  if (left.label() != shown) left.setLabel(shown);
  const QString bottom = settings.bottomTitle + (axisUnits_ ? kBottomUnit : QString());
  if (chart_.xAxis->label() != bottom) chart_.xAxis->setLabel(bottom);
}

int ChartOverlay::LayOutLegend(int room) {
  QCPLegend& legend = *chart_.legend;
  std::vector<RunLegendItem*> items;
  for (int i = 0; i < legend.itemCount(); ++i) {
    if (auto* item = dynamic_cast<RunLegendItem*>(legend.item(i))) items.push_back(item);
  }
  if (!legend.visible() || items.empty()) {
    return 0;
  }
  const int count = static_cast<int>(items.size());
  const QMargins margins = legend.margins();
  const QMargins itemMargins = items.front()->margins();
  const int width = chart_.viewport().width() - margins.left() - margins.right() - 2;
  const int decoration = legend.iconSize().width() + legend.iconTextPadding() + itemMargins.left() +
                         itemMargins.right();
  const auto columnsOf = [&](int text) {
    return std::clamp((width + kLegendColumnGap) / (decoration + text + kLegendColumnGap), 1,
                      count);
  };
  int widest = 0;
  for (const RunLegendItem* item : items) widest = std::max(widest, item->TextWidth());
  // Whole texts side by side where the width allows; more, narrower columns where the rows
  // would take the plot's half of the height.
  const int rowHeight = items.front()->RowHeight();
  const int legendRoom = room - std::max(room / 2, kLeastPlot) - margins.top() - margins.bottom() -
                         chart_.plotLayout()->rowSpacing();
  const int rows = std::max(1, legendRoom / std::max(1, rowHeight));
  const int columns =
      std::max(columnsOf(widest), std::min((count + rows - 1) / rows, columnsOf(kLeastLegendText)));
  const int column = (width - (columns - 1) * kLegendColumnGap) / columns;
  for (RunLegendItem* item : items) item->SetTextLimit(std::max(1, column - decoration));
  legend.setColumnSpacing(kLegendColumnGap);
  legend.setWrap(columns);
  legend.setFillOrder(QCPLayoutGrid::foColumnsFirst, true);  // across, then the next row
  const int usedRows = (count + columns - 1) / columns;
  return usedRows * rowHeight + margins.top() + margins.bottom() +
         chart_.plotLayout()->rowSpacing();
}

OverlayGraph* ChartOverlay::AddGraph(const QString& caption, const char* name,
                                     const QSharedPointer<QCPGraphDataContainer>& data,
                                     const QPen& pen) {
  if (chart_.layer(QString::fromLatin1(kOverlayLayer)) == nullptr) {
    chart_.addLayer(QString::fromLatin1(kOverlayLayer), chart_.layer(QStringLiteral("main")),
                    QCustomPlot::limBelow);
  }
  auto* graph = new OverlayGraph(chart_.xAxis, chart_.yAxis, caption);
  graph->setLayer(QString::fromLatin1(kOverlayLayer));
  graph->setName(QString::fromLatin1(name));
  graph->setData(data);
  graph->setPen(pen);
  graph->setLineStyle(QCPGraph::lsLine);
  graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
  graph->setAdaptiveSampling(true);
  graph->removeFromLegend();
  graphs_.push_back(graph);
  return graph;
}

void ChartOverlay::Show(const std::vector<KeptRun>& kept, const QString& shownLabel,
                        const std::vector<ReferenceLine>& lines, const MeasuredPoints* measured,
                        const OverlayOptions& options) {
  Clear();
  const KindLook look = LookOf(kind_);
  const bool fermi = kind_ == ChartKind::FermiLevel;

  for (const KeptRun& run : kept) {
    const RunStyle& style = KeptRunStyles()[run.style];
    const QPen pen(fermi ? style.light : style.colour, 1, style.dash);
    const QString caption = QStringLiteral("保持: ") + run.label;
    for (const QCPGraph* live : live_) {
      const ResultSeries& series = *ResultSeriesNamed(live->name());
      AddGraph(caption, series.name, run.Of(series.value), pen);
    }
  }
  for (const ReferenceLine& line : lines) {
    QCPGraph* graph = AddGraph({}, line.name, line.data, QPen(line.colour, 1, Qt::DashLine));
    auto* tag = new QCPItemText(&chart_);
    tag->setLayer(QStringLiteral("legend"));
    tag->setClipToAxisRect(true);
    tag->position->setAxisRect(chart_.axisRect());
    tag->position->setAxes(chart_.xAxis, chart_.yAxis);
    tag->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
    tag->position->setTypeY(QCPItemPosition::ptPlotCoords);
    tag->setPositionAlignment((line.tagAtLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    tag->setText(line.tag);
    tag->setFont(SmallFont());
    tag->setColor(line.colour);
    tag->setBrush(look.tagBrush);
    tag->setPadding(QMargins(2, 0, 2, 0));
    tags_.push_back(Tag{tag, graph, line.tagAtLeft});
  }

  QCPScatterStyle marker;
  if (measured != nullptr) {
    // Above the live curves: the points are what the curves are judged by.
    marker = QCPScatterStyle(QCPScatterStyle::ssCircle, measured->colour, Qt::white, 6);
    OverlayGraph* graph = AddGraph(QStringLiteral("測定: ") + measured->label, "Measured",
                                   measured->data, QPen(measured->colour));
    graph->setLayer(QStringLiteral("legend"));
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(marker);
    graph->setAdaptiveSampling(false);
  }

  if (!kept.empty() || measured != nullptr) {
    QCPLegend& legend = *chart_.legend;
    PlaceLegend(true);
    legend.setFont(SmallFont());
    legend.setTextColor(look.legendText);
    legend.setBrush(look.legendBrush);
    legend.setBorderPen(QPen(QColor(128, 128, 128)));
    legend.setIconSize(24, 10);
    legend.setRowSpacing(0);
    legend.setMargins(QMargins(4, 2, 4, 2));
    // Short entries: the values every run of the legend shares are left to the tool tip.
    QStringList labels;
    if (!shownLabel.isEmpty()) labels << shownLabel;
    for (const KeptRun& run : kept) labels << run.label;
    const QStringList texts = DistinctLabels(labels);
    int next = 0;
    if (!shownLabel.isEmpty()) {
      QList<QPen> pens;
      for (const QCPGraph* graph : live_) {
        pens << graph->pen();
      }
      const QString now = QStringLiteral("現在: ");
      legend.addItem(new RunLegendItem(&legend, now + texts[next++], now + shownLabel, pens));
    }
    for (const KeptRun& run : kept) {
      const RunStyle& style = KeptRunStyles()[run.style];
      legend.addItem(new RunLegendItem(&legend, texts[next++], run.label,
                                       {QPen(fermi ? style.light : style.colour, 1, style.dash)}));
    }
    if (measured != nullptr) {
      const QString text = QStringLiteral("測定: ") + measured->label;
      legend.addItem(new RunLegendItem(&legend, text, text, {}, marker));
    }
  }

  axisUnits_ = options.axisUnits;
  if (kind_ == ChartKind::LinearDensity) {
    chart_.yAxis->setTicker(options.exponentLabels ? readableTicker_ : defaultTicker_);
  } else if (kind_ == ChartKind::LogDensity) {
    chart_.yAxis->setTicker(options.readableDecades ? readableTicker_ : defaultTicker_);
    SetLogRangeFloor(chart_, options.readableDecades ? 1.0 : 0.0);
  }
}

void ChartOverlay::PlaceTags() {
  const QCPRange keys = chart_.xAxis->range();
  const QCPRange values = chart_.yAxis->range();
  for (const Tag& tag : tags_) {
    const QCPGraphDataContainer& data = *tag.line->data();
    bool placed = false;
    if (!data.isEmpty()) {
      // The point at the tagged edge of the view, or the line's end nearest to it.
      auto it = tag.atLeft ? data.findBegin(keys.lower, false) : data.findEnd(keys.upper, false);
      if (!tag.atLeft && it != data.constBegin()) {
        --it;
      }
      if (it == data.constEnd()) {
        --it;
      }
      const double value = it->value;
      placed = std::isfinite(value) && values.contains(value);
      tag.item->position->setCoords(tag.atLeft ? 0.005 : 0.995, value);
    }
    tag.item->setVisible(placed);
  }
}

}  // namespace ui
