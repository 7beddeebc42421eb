#include "ui/tform1.h"

#include <QMenuBar>
#include <QPalette>
#include <QScreen>

#include "ui/chart_explorer.h"
#include "ui/comparison.h"
#include "ui/control_roles.h"
#include "ui/file_commands.h"
#include "ui/fit_dialog.h"
#include "ui/impurity_fields.h"
#include "ui/material_selection.h"
#include "ui/model_menu.h"
#include "ui/panels.h"
#include "ui/result_view.h"
#include "ui/run_command.h"
#include "ui/window_growth.h"
#include "ui/window_placement.h"
#include "ui_tform1.h"

namespace ui {
namespace {

// As on Windows, the selected button is its group's one Tab stop. Qt moves the stop only
// when a button takes the focus, so a button selected by code would leave it behind.
void MakeTabStop(QRadioButton& selected) {
  if (!selected.autoExclusive() || selected.group() != nullptr) {
    return;
  }
  for (QRadioButton* button :
       selected.parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
    if (button->autoExclusive() && button->group() == nullptr) {
      button->setFocusPolicy(button == &selected ? Qt::StrongFocus : Qt::ClickFocus);
    }
  }
}

}  // namespace

TForm1::TForm1(platform::IPlatform& platform, QWidget* parent)
    : QMainWindow(parent), platform_(platform), ui_(std::make_unique<Ui::Form1>()) {
  ui_->setupUi(this);
  ApplyPlatformLook();
  new WindowGrowth(*ui_, QSize(kClientWidth, kClientHeight));
  impurities_ = ImpurityFieldsOf(*ui_);
  conditions_ = ConditionButtons(*ui_);
  SetUpConcentrationBoxes(impurities_);
  const ResultWidgets resultWidgets = ResultWidgetsOf(*ui_);
  results_ = std::make_unique<ResultView>(resultWidgets, state_, platform_, this);
  panels_ =
      std::make_unique<Panels>(Panel{ui_->Panel1, ui_->Button2}, Panel{ui_->Panel2, ui_->Button6},
                               Panel{ui_->Panel3, ui_->Button8});
  AppendHelpLines(*ui_->Memo2);
  run_ = std::make_unique<RunCommand>(RunWidgetsOf(*ui_), state_, *results_, platform_, this);
  materials_ =
      std::make_unique<MaterialSelection>(MaterialWidgetsOf(*ui_), state_, platform_, this);
  files_ = std::make_unique<FileCommands>(FileCommandContext{FileWidgetsOf(*ui_), state_, *results_,
                                                             *materials_, platform_, dialogs_,
                                                             lastFileName_, this});
  charts_ = std::make_unique<ChartExplorers>(resultWidgets, platform_, this);
  comparison_ = std::make_unique<Comparison>(ComparisonWidgetsOf(*ui_), *results_, platform_, this);
  QMenu& chartMenu = comparison_->ChartMenu();
  chartMenu.addSeparator();
  QAction* fit = chartMenu.addAction(QStringLiteral("測定データへのフィット(&M)..."));
  fit->setObjectName(QStringLiteral("FitMeasuredData"));
  OnSignal(fit, &QAction::triggered, &TForm1::FitMeasuredDataClick);
  model_ = std::make_unique<ModelMenu>(*ui_->FileF1, ui_->Exit1, state_, this);
  ConnectHandlers();
  for (QRadioButton* button : findChildren<QRadioButton*>()) {
    if (button->isChecked()) {
      MakeTabStop(*button);
    }
  }
}

TForm1::~TForm1() = default;

void TForm1::ApplyPlatformLook() {
  move(256, 120);
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  // The window grows, but its first size is the least: smaller, the charts and 実行 are cut.
  setMinimumSize(size());
  // System colours: the help text on the menu colour, the history on the tool-tip colour.
  QPalette help = ui_->Memo2->palette();
  help.setColor(QPalette::Base, palette().color(QPalette::Button));
  ui_->Memo2->setPalette(help);
  QPalette history = ui_->Memo4->palette();
  history.setColor(QPalette::Base, palette().color(QPalette::ToolTipBase));
  ui_->Memo4->setPalette(history);
  // IPAPGothic sets the column titles about 40 px wider than the face the layout was drawn
  // with; close the letters up so the last title fits its place.
  QFont titles = ui_->Label23->font();
  titles.setLetterSpacing(QFont::AbsoluteSpacing, -1);
  ui_->Label23->setFont(titles);
  // The help and history lines are laid out to fill their memo's width; in IPAPGothic the
  // longest run up to 9 px over, so close the letters up a little to show each line whole.
  for (QPlainTextEdit* memo : {ui_->Memo2, ui_->Memo4}) {
    QFont text = memo->font();
    text.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    memo->setFont(text);
  }
  // Outside a dialog a push button takes Enter only when it is an auto-default one: the
  // panels' "O K" buttons close with Enter as with Space.
  for (QPushButton* ok : {ui_->Button2, ui_->Button6, ui_->Button8}) {
    ok->setAutoDefault(true);
  }
}

template <class Sender, class Signal>
void TForm1::OnSignal(Sender* sender, Signal signal, void (TForm1::*handler)()) {
  connect(sender, signal, this,
          [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}

void TForm1::OnSelected(QRadioButton* button, void (TForm1::*handler)()) {
  connect(button, &QRadioButton::toggled, this, [this, button, handler](bool selected) {
    if (selected) {
      MakeTabStop(*button);
      Guarded([this, handler] { (this->*handler)(); });
    }
  });
}

void TForm1::ConnectHandlers() {
  Ui::Form1& c = *ui_;
  OnSignal(c.Button1, &QPushButton::clicked, &TForm1::Button1Click);
  OnSelected(c.RadioButton1, &TForm1::RadioButton1Click);
  OnSelected(c.RadioButton2, &TForm1::RadioButton2Click);
  OnSelected(c.RadioButton3, &TForm1::RadioButton3Click);
  OnSelected(c.RadioButton4, &TForm1::RadioButton4Click);
  OnSelected(c.RadioButton5, &TForm1::RadioButton5Click);
  OnSelected(c.RadioButton6, &TForm1::RadioButton6Click);
  OnSelected(c.RadioButton11, &TForm1::RadioButton11Click);
  OnSelected(c.RadioButton12, &TForm1::RadioButton12Click);
  OnSelected(c.RadioButton13, &TForm1::RadioButton13Click);
  OnSelected(c.SiliconCarbideButton, &TForm1::SiliconCarbideClick);
  OnSelected(c.GalliumNitrideButton, &TForm1::GalliumNitrideClick);
  OnSelected(c.UserMaterialButton, &TForm1::UserMaterialClick);
  OnSignal(c.OpenMaterialFile, &QPushButton::clicked, &TForm1::OpenMaterialFileClick);
  OnSignal(c.NT1, &QAction::triggered, &TForm1::NT1Click);
  OnSignal(c.NT2, &QAction::triggered, &TForm1::NT2Click);
  OnSignal(c.N981, &QAction::triggered, &TForm1::N981Click);
  OnSignal(c.N982, &QAction::triggered, &TForm1::N982Click);
  OnSignal(c.Close1, &QAction::triggered, &TForm1::Close1Click);
  OnSignal(c.Button5, &QPushButton::clicked, &TForm1::Button5Click);
  OnSignal(c.Button3, &QPushButton::clicked, &TForm1::Button3Click);
  OnSignal(c.Button4, &QPushButton::clicked, &TForm1::Button4Click);
  OnSelected(c.RadioButton7, &TForm1::RadioButton7Click);
  OnSelected(c.RadioButton8, &TForm1::RadioButton8Click);
  OnSignal(c.U1, &QAction::triggered, &TForm1::U1Click);
  OnSignal(c.Button2, &QPushButton::clicked, &TForm1::Button2Click);
  OnSignal(c.About1, &QAction::triggered, &TForm1::About1Click);
  OnSignal(c.Button6, &QPushButton::clicked, &TForm1::Button6Click);
  OnSignal(c.Button7, &QPushButton::clicked, &TForm1::Button7Click);
  OnSignal(c.Button8, &QPushButton::clicked, &TForm1::Button8Click);
  OnSignal(c.Exit1, &QAction::triggered, &TForm1::Exit1Click);
}

void TForm1::ChooseCondition(const QRadioButton* button) {
  ApplyConditionPreset(impurities_, state_, conditions_.TypeOf(button));
}

void TForm1::Button1Click() { run_->Run(); }
void TForm1::RadioButton1Click() { ChooseCondition(ui_->RadioButton1); }
void TForm1::RadioButton2Click() { ChooseCondition(ui_->RadioButton2); }
void TForm1::RadioButton3Click() { ChooseCondition(ui_->RadioButton3); }
void TForm1::RadioButton4Click() { ChooseCondition(ui_->RadioButton4); }
void TForm1::RadioButton5Click() { ChooseCondition(ui_->RadioButton5); }
void TForm1::RadioButton6Click() { ChooseCondition(ui_->RadioButton6); }
void TForm1::RadioButton11Click() { materials_->SelectOf(ui_->RadioButton11); }
void TForm1::RadioButton12Click() { materials_->SelectOf(ui_->RadioButton12); }
void TForm1::RadioButton13Click() { materials_->SelectOf(ui_->RadioButton13); }
void TForm1::SiliconCarbideClick() { materials_->SelectOf(ui_->SiliconCarbideButton); }
void TForm1::GalliumNitrideClick() { materials_->SelectOf(ui_->GalliumNitrideButton); }
void TForm1::UserMaterialClick() { materials_->SelectOf(ui_->UserMaterialButton); }
void TForm1::OpenMaterialFileClick() { materials_->OpenMaterialFile(); }
void TForm1::NT1Click() { files_->resultFile.Save(); }
void TForm1::NT2Click() { files_->resultFile.Load(); }
void TForm1::N981Click() { files_->parameterFile.Save(); }
void TForm1::N982Click() { files_->parameterFile.Load(); }
void TForm1::Close1Click() { files_->text.Save(); }

void TForm1::Button5Click() { results_->ClearResults(); }
void TForm1::Button3Click() { results_->ShowLogChart(); }
void TForm1::Button4Click() { results_->ShowLinearChart(); }

void TForm1::RadioButton7Click() {
  state_.PaneMode = engine::PaneModeValue::Rich;
  state_.OsChosen = true;
  results_->ShowRichPane();
}

void TForm1::RadioButton8Click() {
  state_.PaneMode = engine::PaneModeValue::Memo;
  state_.OsChosen = true;
  results_->ShowMemoPane();
}

void TForm1::U1Click() { panels_->ShowHelp(); }
void TForm1::Button2Click() { panels_->HideHelp(); }
void TForm1::About1Click() { panels_->ShowVersion(); }
void TForm1::Button6Click() { panels_->HideVersion(); }
void TForm1::Button7Click() { panels_->ShowHistory(); }
void TForm1::Button8Click() { panels_->HideHistory(); }
void TForm1::Exit1Click() { close(); }

void TForm1::FitMeasuredDataClick() {
  if (!fit_) {
    fit_ = std::make_unique<FitDialog>(
        FitContext{RunWidgetsOf(*ui_), state_, *comparison_, platform_}, this);
    // Beside this window: the points it draws on the charts stay in view.
    if (const QScreen* shown = screen()) {
      fit_->setGeometry(BesideWindow(frameGeometry(), fit_->size(), fit_->minimumSizeHint(),
                                     shown->availableGeometry()));
    }
  }
  fit_->show();
  fit_->raise();
  fit_->activateWindow();
}

}  // namespace ui
