// The help, version and update-history panels, opened and closed in place.
#pragma once

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace ui {

// After the help text of the layout, the lines on what came later: the materials and their
// species, the chart menu, the CSV, the exports, the big view, the carrier models and the
// fit.
void AppendHelpLines(QPlainTextEdit& help);

// A panel and its "O K" button.
struct Panel {
  QWidget* panel;
  QPushButton* ok;
};

class Panels {
 public:
  Panels(Panel help, Panel version, Panel history)
      : help_(help), version_(version), history_(history) {}

  void ShowHelp();     // U1Click
  void HideHelp();     // Button2Click
  void ShowVersion();  // About1Click
  void HideVersion();  // Button6Click
  void ShowHistory();  // Button7Click
  void HideHistory();  // Button8Click

 private:
  // Shown, a panel takes the focus on its O K, so that Enter closes it, unless one above it
  // covers it; hidden, it hands the focus to the one below it.
  void Show(const Panel& panel, const Panel* above);
  void FocusTopmost();

  Panel help_;
  Panel version_;
  Panel history_;
};

}  // namespace ui
