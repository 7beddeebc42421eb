// "計算モデル" in the file menu: the carrier statistics and whether the ionisation energies
// fall with concentration. The next run and the next 98 load compute with the choice, a save
// records it, and a load shows the model of its file.
#pragma once

#include <QString>

#include "engine/calc_state.h"
#include "engine/carrier_model.h"

class QAction;
class QMenu;
class QWidget;

namespace ui {

// How the window names a model other than the default ("フェルミ・ディラック統計",
// "ボルツマン統計・ΔE低下"); empty for the default.
QString ModelCaption(const engine::CarrierModel& model);

class ModelMenu {
 public:
  // A submenu of fileMenu above `before`. A pick only sets state.Model, which cannot fail.
  ModelMenu(QMenu& fileMenu, QAction* before, engine::CalcState& state, QWidget* owner);

  QMenu& Menu() const { return *menu_; }

 private:
  void Show();  // the checks of state.Model

  engine::CalcState& state_;
  QMenu* menu_;
  QAction* boltzmann_;
  QAction* fermiDirac_;
  QAction* lowered_;
  QAction* classic_;
  QAction* measured_;
};

}  // namespace ui
