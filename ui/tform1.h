// The main window: its stored layout, the state it owns, and one handler per control event.
// The handlers are thin; each command family lives in its own class.
#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>
#include <utility>

#include "engine/calc_state.h"
#include "platform/platform.h"
#include "ui/control_roles.h"
#include "ui/file_dialogs.h"
#include "ui/guard.h"

namespace Ui {
class Form1;
}

class QRadioButton;

namespace ui {

class ChartExplorers;
class MaterialSelection;
class Comparison;
class ModelMenu;
class FitDialog;
class Panels;
class ResultView;
class RunCommand;
struct FileCommands;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // The client area below the menu bar, in which the layout places the controls: the
  // 675x514 outer window less a 4 px sizing frame, a 19 px caption and a 20 px menu bar.
  static constexpr int kClientWidth = 667;
  static constexpr int kClientHeight = 467;

  explicit TForm1(platform::IPlatform& platform, QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls by their layout names; the command classes get role-named bundles instead
  // (ui/control_roles.h).
  Ui::Form1& Controls() { return *ui_; }
  ResultView& Results() { return *results_; }

  // What only tests reach past the controls and the results: the state, the dialogs with
  // LastFileName, and the comparison. Not for the window's own code.
  struct Internals {
    engine::CalcState& state;
    FileDialogs& dialogs;
    QString& lastFileName;
    Comparison& comparison;
  };
  Internals ForTests() { return {state_, dialogs_, lastFileName_, *comparison_}; }

  template <class Handler>
  void Guarded(Handler&& handler) {
    RunGuarded(platform_, this, std::forward<Handler>(handler));
  }

  // Run, presets and material.
  void Button1Click();
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void RadioButton4Click();
  void RadioButton5Click();
  void RadioButton6Click();
  void RadioButton11Click();
  void RadioButton12Click();
  void RadioButton13Click();
  void SiliconCarbideClick();
  void GalliumNitrideClick();
  void UserMaterialClick();
  void OpenMaterialFileClick();
  // Result files and text export.
  void NT1Click();
  void NT2Click();
  void N981Click();
  void N982Click();
  void Close1Click();
  // Result panes and charts.
  void Button5Click();
  void Button3Click();
  void Button4Click();
  // Operating-system choice, panels, exit.
  void RadioButton7Click();
  void RadioButton8Click();
  void U1Click();
  void Button2Click();
  void About1Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Exit1Click();
  // The fit to measured densities: its window, made at first use.
  void FitMeasuredDataClick();

 private:
  template <class Sender, class Signal>
  void OnSignal(Sender* sender, Signal signal, void (TForm1::*handler)());
  // A radio button's handler runs only when it becomes selected, by the user or by code.
  void OnSelected(QRadioButton* button, void (TForm1::*handler)());
  void ConnectHandlers();
  void ApplyPlatformLook();
  // The preset of the condition the button selects.
  void ChooseCondition(const QRadioButton* button);

  platform::IPlatform& platform_;
  std::unique_ptr<Ui::Form1> ui_;
  engine::CalcState state_;
  QString lastFileName_;
  FileDialogs dialogs_;
  ImpurityFields impurities_;
  ConditionButtons conditions_;
  std::unique_ptr<ResultView> results_;
  std::unique_ptr<Panels> panels_;
  std::unique_ptr<RunCommand> run_;
  std::unique_ptr<FileCommands> files_;
  std::unique_ptr<ChartExplorers> charts_;
  std::unique_ptr<MaterialSelection> materials_;
  std::unique_ptr<Comparison> comparison_;
  std::unique_ptr<ModelMenu> model_;
  std::unique_ptr<FitDialog> fit_;  // draws over the comparison's charts: goes first
};

}  // namespace ui
