#include "ui/fit_dialog.h"

#include <qcustomplot.h>

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analysis/fit_text.h"
#include "engine/number_text.h"
#include "engine/run_inputs.h"
#include "files/measured_data.h"
#include "ui/charts.h"
#include "ui/comparison.h"
#include "ui/impurity_fields.h"
#include "ui/model_menu.h"

namespace ui {
namespace {

enum Column { kValue, kStart, kFitted, kError, kUnit, kColumns };

constexpr int kCurvePoints = 200;

QString Text(const std::string& text) { return QString::fromStdString(text); }

QPushButton* NewButton(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QCustomPlot* NewChart(const char* name, const QString& xLabel, const QString& yLabel,
                      QWidget* parent) {
  auto* chart = new QCustomPlot(parent);
  chart->setObjectName(QString::fromLatin1(name));
  chart->setMinimumSize(420, 200);
  chart->xAxis->setLabel(xLabel);
  chart->yAxis->setLabel(yLabel);
  chart->xAxis2->setVisible(true);
  chart->yAxis2->setVisible(true);
  chart->xAxis2->setTicks(false);
  chart->yAxis2->setTicks(false);
  return chart;
}

QCPGraph* NewPoints(QCustomPlot& chart, const QColor& colour) {
  QCPGraph* graph = chart.addGraph();
  graph->setLineStyle(QCPGraph::lsNone);
  graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colour, Qt::white, 6));
  return graph;
}

// Temperatures from the lowest to the highest measured one, evenly in 1000/T.
std::vector<double> CurveTemperatures(const std::vector<analysis::Measurement>& data) {
  const auto [low, high] = std::minmax_element(
      data.begin(), data.end(), [](const analysis::Measurement& a, const analysis::Measurement& b) {
        return a.temperature < b.temperature;
      });
  std::vector<double> temperatures;
  for (int i = 0; i < kCurvePoints; ++i) {
    const double inverse = 1 / low->temperature +
                           (1 / high->temperature - 1 / low->temperature) * i / (kCurvePoints - 1);
    temperatures.push_back(1 / inverse);
  }
  return temperatures;
}

}  // namespace

FitDialog::FitDialog(const FitContext& context, QWidget* window)
    : QDialog(window),
      fields_(context.fields),
      state_(context.state),
      comparison_(context.comparison),
      platform_(context.platform),
      openDialog_{
          QStringLiteral("測定データ|*.csv;*.txt;*.dat|すべてのファイル|*"), {}, {}, false} {
  setObjectName(QStringLiteral("FitDialog"));
  setWindowTitle(QStringLiteral("測定データへのフィット"));

  load_ = NewButton("LoadMeasuredData", QStringLiteral("測定データを開く(&O)..."), this);
  dataLabel_ = new QLabel(QStringLiteral("測定データ: なし"), this);
  dataLabel_->setObjectName(QStringLiteral("MeasuredDataName"));
  electrons_ = new QRadioButton(QStringLiteral("電子密度 n"), this);
  electrons_->setObjectName(QStringLiteral("FitElectrons"));
  electrons_->setChecked(true);
  holes_ = new QRadioButton(QStringLiteral("正孔密度 p"), this);
  holes_->setObjectName(QStringLiteral("FitHoles"));
  auto* top = new QHBoxLayout;
  top->addWidget(load_);
  top->addWidget(dataLabel_, 1);
  top->addWidget(new QLabel(QStringLiteral("測定値:"), this));
  top->addWidget(electrons_);
  top->addWidget(holes_);

  values_ = new QTableWidget(static_cast<int>(kValueCount), kColumns, this);
  values_->setObjectName(QStringLiteral("FitValues"));
  values_->setHorizontalHeaderLabels({QStringLiteral("変える値"), QStringLiteral("初期値"),
                                      QStringLiteral("フィット値"), QStringLiteral("標準誤差"),
                                      QStringLiteral("単位")});
  values_->verticalHeader()->setVisible(false);
  values_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  values_->setSelectionMode(QAbstractItemView::NoSelection);
  for (std::size_t row = 0; row < kValueCount; ++row) {
    const analysis::FitValue v = ValueAt(row);
    auto* name = new QTableWidgetItem(QString::fromUtf8(analysis::LabelOf(v)));
    name->setCheckState(Qt::Unchecked);
    values_->setItem(static_cast<int>(row), kValue, name);
    for (int column = kStart; column < kColumns; ++column) {
      values_->setItem(static_cast<int>(row), column, new QTableWidgetItem);
    }
    values_->item(static_cast<int>(row), kUnit)->setText(QString::fromLatin1(analysis::UnitOf(v)));
  }
  values_->setWordWrap(false);
  values_->setColumnWidth(kValue, 80);
  values_->setColumnWidth(kStart, 90);
  values_->setColumnWidth(kFitted, 110);
  values_->setColumnWidth(kError, 80);
  values_->horizontalHeader()->setStretchLastSection(true);

  peak_ = NewButton("PeakStart", QStringLiteral("ピークスペクトルから初期値(&P)"), this);
  start_ = NewButton("StartFit", QStringLiteral("フィット開始(&F)"), this);
  cancel_ = NewButton("CancelFit", QStringLiteral("中止(&C)"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(peak_);
  buttons->addStretch(1);
  buttons->addWidget(start_);
  buttons->addWidget(cancel_);

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("FitProgress"));
  progress_->setRange(0, static_cast<int>(FitJob::kMaxIterations));
  progress_->setFormat(QStringLiteral("反復 %v"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("FitStatus"));
  status_->setWordWrap(true);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("FitSummary"));
  summary_->setWordWrap(true);
  correlations_ = new QTableWidget(this);
  correlations_->setObjectName(QStringLiteral("FitCorrelations"));
  correlations_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  correlations_->setSelectionMode(QAbstractItemView::NoSelection);

  auto* left = new QVBoxLayout;
  left->addWidget(values_, 3);
  left->addLayout(buttons);
  left->addWidget(progress_);
  left->addWidget(status_);
  left->addWidget(summary_);
  left->addWidget(new QLabel(QStringLiteral("相関行列"), this));
  left->addWidget(correlations_, 2);

  densityChart_ = NewChart("FitDensityChart", QStringLiteral("1000/T (1/K)"),
                           QStringLiteral("キャリア密度 (cm^-3)"), this);
  densityChart_->yAxis->setScaleType(QCPAxis::stLogarithmic);
  densityChart_->yAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
  densityChart_->yAxis->setNumberFormat(QStringLiteral("eb"));
  densityChart_->yAxis->setNumberPrecision(0);
  densityChart_->legend->setVisible(true);
  densityChart_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
  residualChart_ =
      NewChart("FitResidualChart", QStringLiteral("T (K)"), QStringLiteral("残差"), this);
  spectrumChart_ = NewChart("PeakSpectrumChart", QStringLiteral("T (K)"),
                            QStringLiteral("H(T, Eref) (cm^-6 eV^-5/2)"), this);
  spectrumChart_->legend->setVisible(true);
  spectrumChart_->yAxis->setScaleType(QCPAxis::stLogarithmic);
  spectrumChart_->yAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
  spectrumChart_->yAxis->setNumberFormat(QStringLiteral("eb"));
  spectrumChart_->yAxis->setNumberPrecision(0);
  chartTabs_ = new QTabWidget(this);
  chartTabs_->setObjectName(QStringLiteral("FitCharts"));
  chartTabs_->addTab(densityChart_, QStringLiteral("密度"));
  chartTabs_->addTab(spectrumChart_, QStringLiteral("ピークスペクトル"));
  auto* charts = new QVBoxLayout;
  charts->addWidget(chartTabs_, 3);
  charts->addWidget(residualChart_, 2);

  auto* middle = new QHBoxLayout;
  middle->addLayout(left, 1);
  middle->addLayout(charts, 1);

  apply_ = NewButton("ApplyFit", QStringLiteral("適用(&A)"), this);
  apply_->setToolTip(QStringLiteral("フィット値を設定1の入力欄に書き込みます（実行で結果に反映）"));
  auto* close = NewButton("CloseFit", QStringLiteral("閉じる"), this);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(apply_);
  bottom->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addLayout(bottom);
  resize(1000, 640);

  connect(load_, &QPushButton::clicked, this, [this] { Guarded([this] { LoadData(); }); });
  connect(peak_, &QPushButton::clicked, this,
          [this] { Guarded([this] { StartingValuesFromPeakSpectrum(); }); });
  connect(start_, &QPushButton::clicked, this, [this] { Guarded([this] { StartFit(); }); });
  connect(cancel_, &QPushButton::clicked, this, [this] { Guarded([this] { CancelFit(); }); });
  connect(apply_, &QPushButton::clicked, this, [this] { Guarded([this] { Apply(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // The fit and the peak spectrum were of the other carrier: they no longer apply.
  connect(electrons_, &QRadioButton::toggled, this, [this] {
    Guarded([this] {
      peakStart_ = {};
      RefreshValues();
      ShowOutcome({});
    });
  });
  connect(&job_, &FitJob::Progress, this, [this](int iteration) {
    progress_->setValue(iteration);
    status_->setText(QStringLiteral("フィット中..."));
  });
  connect(&job_, &FitJob::Finished, this,
          [this](const FitOutcome& outcome) { Guarded([&] { ShowOutcome(outcome); }); });

  SetRunning(false);
  RefreshValues();
}

FitDialog::~FitDialog() = default;

analysis::FitValue FitDialog::ValueAt(std::size_t row) { return {row / 2, row % 2 == 1}; }

bool FitDialog::event(QEvent* event) {
  // Back from the main window: its fields or condition may have changed.
  if (event->type() == QEvent::WindowActivate && !job_.Running()) {
    Guarded([this] { RefreshValues(); });
  }
  return QDialog::event(event);
}

void FitDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Guarded([this] { ShowPoints(); });
}

// The points stay on the main window's charts while the dialog is open.
void FitDialog::closeEvent(QCloseEvent* event) {
  job_.Cancel();
  Guarded([this] { comparison_.ShowMeasured(std::nullopt); });
  QDialog::closeEvent(event);
}

void FitDialog::RefreshValues() {
  const engine::ConditionTypeValue type = engine::RunConditionType(state_);
  const engine::ImpurityTexts texts = ReadImpurityFields(fields_.impurities);
  for (std::size_t row = 0; row < kValueCount; ++row) {
    const analysis::FitValue v = ValueAt(row);
    const engine::Species& s = engine::kSpecies[v.species];
    const bool used = engine::IsConditionType(type) && engine::TakesPart(type, v.species);
    QTableWidgetItem* name = values_->item(static_cast<int>(row), kValue);
    name->setFlags(used ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags);
    if (!used) {
      name->setCheckState(Qt::Unchecked);
    }
    QTableWidgetItem* start = values_->item(static_cast<int>(row), kStart);
    if (peakStart_[row]) {
      start->setText(QString::number(*peakStart_[row], 'g', 4));
      start->setToolTip(QStringLiteral("ピークスペクトルから"));
    } else {
      start->setText(used ? Text(texts.*(v.concentration ? s.concentrationText : s.energyText))
                          : QString());
      start->setToolTip({});
    }
  }
}

std::optional<engine::CalcState> FitDialog::PreparedRun() {
  engine::CalcState run = state_;
  engine::NoWindowSteps steps;
  if (const std::optional<engine::Notice> notice =
          engine::PrepareRun(run, ReadRunFields(fields_), steps)) {
    platform_.ShowMessage(this, Text(notice->text), Text(notice->title),
                          platform::MessageButtons::Ok);
    return std::nullopt;
  }
  return run;
}

analysis::Carrier FitDialog::Carrier() const {
  return holes_->isChecked() ? analysis::Carrier::Holes : analysis::Carrier::Electrons;
}

std::vector<analysis::FitValue> FitDialog::Varied() const {
  std::vector<analysis::FitValue> varied;
  for (std::size_t row = 0; row < kValueCount; ++row) {
    if (values_->item(static_cast<int>(row), kValue)->checkState() == Qt::Checked) {
      varied.push_back(ValueAt(row));
    }
  }
  return varied;
}

void FitDialog::Tell(const QString& text) {
  platform_.ShowMessage(this, text, QString::fromUtf8(engine::kTitleCaution),
                        platform::MessageButtons::Ok);
}

void FitDialog::LoadData() {
  const std::optional<QString> name = platform_.OpenFileName(this, openDialog_);
  if (!name) {
    return;
  }
  openDialog_.fileName = *name;
  files::MeasuredData measured;
  try {
    measured = files::ReadMeasuredData(*name, files::NonRegularFiles::Refuse);
  } catch (const files::FileError& e) {
    platform_.ShowMessage(this, e.message(), QString::fromUtf8(engine::kTitleError),
                          platform::MessageButtons::Ok);
    return;
  }
  data_.clear();
  for (const files::MeasuredPoint& p : measured.points) {
    data_.push_back({p.temperature, p.density, p.uncertainty});
  }
  weighting_ =
      measured.hasUncertainties ? analysis::Weighting::Uncertainties : analysis::Weighting::Equal;
  dataName_ = QFileInfo(*name).fileName();
  dataLabel_->setText(
      QStringLiteral("測定データ: %1（%2 点%3）")
          .arg(dataName_)
          .arg(data_.size())
          .arg(measured.hasUncertainties ? QStringLiteral("、不確かさ付き") : QString()));
  peakStart_ = {};
  ShowOutcome({});
  status_->clear();
  RefreshValues();
  SetRunning(false);
}

void FitDialog::ShowPoints() {
  densityChart_->clearGraphs();
  residualChart_->clearGraphs();
  residualChart_->clearItems();
  const bool holes = Carrier() == analysis::Carrier::Holes;
  const QColor colour(kResultSeries[holes ? 1 : 0].colour);
  // A fit that ends after the window closed leaves the main window's charts alone.
  if (data_.empty() || !isVisible()) {
    comparison_.ShowMeasured(std::nullopt);
  }
  if (!data_.empty()) {
    auto points = QSharedPointer<QCPGraphDataContainer>::create();
    QCPGraph* graph = NewPoints(*densityChart_, colour);
    graph->setName(QStringLiteral("測定"));
    for (const analysis::Measurement& m : data_) {
      points->add({1000 / m.temperature, m.density * 1e6});
      graph->addData(1000 / m.temperature, m.density);
    }
    if (isVisible()) {
      comparison_.ShowMeasured(MeasuredPoints{dataName_, colour, points});
    }
  }
  if (fit_.result) {
    QCPGraph* curve = densityChart_->addGraph();
    curve->setName(QStringLiteral("フィット"));
    curve->setPen(QPen(colour.darker(150), 1.5));
    for (std::size_t i = 0; i < fit_.curve.size(); ++i) {
      curve->addData(1000 / fit_.curveTemperatures[i],
                     (holes ? fit_.curve[i].pt : fit_.curve[i].nt) * 1e-6);
    }
    QCPGraph* residuals = NewPoints(*residualChart_, colour);
    for (std::size_t i = 0; i < data_.size() && i < fit_.result->residuals.size(); ++i) {
      residuals->addData(data_[i].temperature, fit_.result->residuals[i]);
    }
    QCPItemStraightLine* zero = new QCPItemStraightLine(residualChart_);
    zero->point1->setCoords(0, 0);
    zero->point2->setCoords(1, 0);
    zero->setPen(QPen(Qt::gray, 1, Qt::DashLine));
  }
  const bool weighted = weighting_ == analysis::Weighting::Uncertainties;
  residualChart_->yAxis->setLabel(weighted ? QStringLiteral("残差 (ln 計算 − ln 測定)/σ")
                                           : QStringLiteral("残差 ln(計算/測定)"));
  densityChart_->rescaleAxes();
  residualChart_->rescaleAxes();
  // Points at the ends stay whole inside the frame.
  for (QCustomPlot* chart : {densityChart_, residualChart_}) {
    const QCPRange keys = chart->xAxis->range();
    chart->xAxis->setRange(keys.lower - keys.size() * 0.03, keys.upper + keys.size() * 0.03);
  }
  const QCPRange densities = densityChart_->yAxis->range();
  densityChart_->yAxis->setRange(densities.lower / 1.5, densities.upper * 1.5);
  const QCPRange r = residualChart_->yAxis->range();
  const double span = std::max({std::fabs(r.lower), std::fabs(r.upper), 1e-3});
  residualChart_->yAxis->setRange(-1.1 * span, 1.1 * span);
  densityChart_->legend->setVisible(densityChart_->graphCount() > 0);
  densityChart_->replot();
  residualChart_->replot();
}

void FitDialog::StartingValuesFromPeakSpectrum() {
  if (data_.empty()) {
    Tell(QStringLiteral("先に測定データを開いて下さい"));
    return;
  }
  const std::optional<engine::CalcState> run = PreparedRun();
  if (!run) {
    return;
  }
  const analysis::Carrier carrier = Carrier();
  const std::size_t species =
      carrier == analysis::Carrier::Electrons ? engine::Donor1 : engine::Acceptor1;
  if (!engine::TakesPart(run->ConditionType, species)) {
    Tell(QString::fromUtf8(engine::kSpecies[species].concentrationLabel) +
         QStringLiteral(" はこの条件では使われていません"));
    return;
  }
  const std::optional<analysis::PeakEstimate> peak =
      analysis::EstimateFromPeakSpectrum(*run, data_, carrier);
  if (!peak) {
    Tell(QStringLiteral("ピークスペクトルに測定範囲内のピークがありません"));
    return;
  }
  peakStart_ = {};
  peakStart_[2 * species] = peak->energyMeV;
  peakStart_[2 * species + 1] = peak->concentration;
  values_->item(static_cast<int>(2 * species), kValue)->setCheckState(Qt::Checked);
  values_->item(static_cast<int>(2 * species + 1), kValue)->setCheckState(Qt::Checked);
  RefreshValues();
  status_->setText(QStringLiteral("ピークスペクトル: Eref %1 meV のピーク %2 K から")
                       .arg(peak->erefMeV)
                       .arg(peak->peakTemperature, 0, 'f', 1));
  DrawSpectrum(*run, *peak);
}

void FitDialog::DrawSpectrum(const engine::CalcState& run, const analysis::PeakEstimate& peak) {
  spectrumChart_->clearGraphs();
  spectrumChart_->clearItems();
  const std::vector<double> h = analysis::PeakSpectrum(run, data_, peak.erefMeV);
  QCPGraph* graph = NewPoints(*spectrumChart_, QColor(0, 0, 160));
  graph->setLineStyle(QCPGraph::lsLine);
  graph->setName(QStringLiteral("Eref = %1 meV").arg(peak.erefMeV));
  for (std::size_t i = 0; i < data_.size(); ++i) {
    graph->addData(data_[i].temperature, h[i]);
  }
  auto* at = new QCPItemStraightLine(spectrumChart_);
  at->point1->setCoords(peak.peakTemperature, 0);
  at->point2->setCoords(peak.peakTemperature, 1);
  at->setPen(QPen(Qt::gray, 1, Qt::DashLine));
  spectrumChart_->rescaleAxes();
  spectrumChart_->replot();
  chartTabs_->setCurrentWidget(spectrumChart_);
}

void FitDialog::StartFit() {
  if (job_.Running()) {
    return;
  }
  if (data_.empty()) {
    Tell(QStringLiteral("先に測定データを開いて下さい"));
    return;
  }
  RefreshValues();
  const std::vector<analysis::FitValue> varied = Varied();
  if (varied.empty()) {
    Tell(QStringLiteral("変える値を一つ以上選んで下さい"));
    return;
  }
  std::optional<engine::CalcState> run = PreparedRun();
  if (!run) {
    return;
  }
  for (std::size_t row = 0; row < kValueCount; ++row) {
    // A value that stays keeps the field's, as the fit promises.
    const analysis::FitValue v = ValueAt(row);
    if (peakStart_[row] && std::ranges::find(varied, v) != varied.end()) {
      const engine::Species& s = engine::kSpecies[v.species];
      (*run).*(v.concentration ? s.concentration : s.energy) =
          *peakStart_[row] * (v.concentration ? 1e6 : 1.0);
    }
  }
  FitRequest request{*run, data_, Carrier(), weighting_, varied, CurveTemperatures(data_)};
  progress_->setValue(0);
  status_->setText(QStringLiteral("フィット中..."));
  SetRunning(true);
  job_.Start(std::move(request));
}

void FitDialog::CancelFit() { job_.Cancel(); }

void FitDialog::ShowOutcome(const FitOutcome& outcome) {
  fit_ = outcome;
  SetRunning(false);
  for (std::size_t row = 0; row < kValueCount; ++row) {
    values_->item(static_cast<int>(row), kFitted)->setText({});
    values_->item(static_cast<int>(row), kError)->setText({});
  }
  correlations_->clear();
  correlations_->setRowCount(0);
  correlations_->setColumnCount(0);
  summary_->clear();
  if (!fit_.result) {
    if (!outcome.error.isEmpty()) {
      status_->setText(outcome.error);
      if (!outcome.cancelled) {
        platform_.ShowMessage(this, outcome.error, QString::fromUtf8(engine::kTitleError),
                              platform::MessageButtons::Ok);
      }
    }
    ShowPoints();
    return;
  }
  const analysis::FitResult& fit = *fit_.result;
  QStringList labels;
  for (std::size_t j = 0; j < fit_.varied.size(); ++j) {
    const analysis::FitValue v = fit_.varied[j];
    const int row = static_cast<int>(2 * v.species + (v.concentration ? 1 : 0));
    values_->item(row, kFitted)
        ->setText(Text(analysis::FittedValueText(fit.values[j], fit.errors[j])));
    values_->item(row, kError)->setText(Text(analysis::ErrorText(fit.errors[j])));
    labels << QString::fromUtf8(analysis::LabelOf(v));
  }
  const int p = static_cast<int>(fit_.varied.size());
  correlations_->setRowCount(p);
  correlations_->setColumnCount(p);
  correlations_->setHorizontalHeaderLabels(labels);
  correlations_->setVerticalHeaderLabels(labels);
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < p; ++j) {
      const double c = fit.correlations[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      auto* item = new QTableWidgetItem(QString::number(c, 'f', 3));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      correlations_->setItem(i, j, item);
    }
  }
  correlations_->resizeColumnsToContents();
  QString summary = QStringLiteral("χ²/自由度 %1　反復 %2 回")
                        .arg(Text(analysis::Chi2Text(fit.chi2PerDof)))
                        .arg(fit.iterations);
  if (!fit.fitted.Model.IsDefault()) {
    summary += QStringLiteral("　（%1）").arg(ModelCaption(fit.fitted.Model));
  }
  summary += QLatin1Char('\n') + Text(analysis::ErrorScalingText(fit));
  summary += QStringLiteral("\n残差の二乗平均 %1、符号の連 %2（偶然なら約 %3）")
                 .arg(Text(analysis::PercentText(fit.quality.rmsRelativeResidual)))
                 .arg(fit.quality.signRuns)
                 .arg(fit.quality.expectedSignRuns, 0, 'f', 0);
  for (const std::string& warning : fit.quality.warnings) {
    summary += QStringLiteral("\n注意：") + Text(warning);
  }
  summary_->setText(summary);
  status_->setText(
      fit.quality.warnings.empty()
          ? QStringLiteral("収束しました。「適用」でフィット値を入力欄に書き込みます")
          : QStringLiteral("収束しましたが、モデルが測定に合っていません（下の注意）"));
  chartTabs_->setCurrentWidget(densityChart_);
  ShowPoints();
}

void FitDialog::Apply() {
  if (!fit_.result) {
    return;
  }
  engine::ImpurityTexts texts = ReadImpurityFields(fields_.impurities);
  for (std::size_t j = 0; j < fit_.varied.size(); ++j) {
    const analysis::FitValue v = fit_.varied[j];
    const engine::Species& s = engine::kSpecies[v.species];
    texts.*(v.concentration ? s.concentrationText : s.energyText) =
        engine::FormatGeneral(fit_.result->values[j]);
  }
  WriteImpurityFields(fields_.impurities, texts);
  peakStart_ = {};
  RefreshValues();
  status_->setText(QStringLiteral("フィット値を入力欄に書き込みました。実行で結果に反映されます"));
}

void FitDialog::SetRunning(bool running) {
  load_->setEnabled(!running);
  start_->setEnabled(!running);
  cancel_->setEnabled(running);
  peak_->setEnabled(!running);
  apply_->setEnabled(!running && fit_.result.has_value());
  values_->setEnabled(!running);
  electrons_->setEnabled(!running);
  holes_->setEnabled(!running);
}

}  // namespace ui
