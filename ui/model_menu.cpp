#include "ui/model_menu.h"

#include <QActionGroup>
#include <QMenu>

namespace ui {

QString ModelCaption(const engine::CarrierModel& model) {
  if (model.IsDefault()) return {};
  QString caption = model.statistics == engine::Statistics::FermiDirac
                        ? QStringLiteral("フェルミ・ディラック統計")
                        : QStringLiteral("ボルツマン統計");
  if (model.loweredIonisation) caption += QStringLiteral("・ΔE低下");
  if (model.constants == engine::ConstantSet::Measured) caption += QStringLiteral("・測定定数");
  return caption;
}

ModelMenu::ModelMenu(QMenu& fileMenu, QAction* before, engine::CalcState& state, QWidget* owner)
    : state_(state), menu_(new QMenu(QStringLiteral("計算モデル(&M)"), owner)) {
  menu_->setObjectName(QStringLiteral("ModelMenu"));
  auto* statistics = new QActionGroup(menu_);
  const auto add = [&](const char* name, const QString& text) {
    QAction* action = menu_->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    return action;
  };
  boltzmann_ = add("BoltzmannStatistics", QStringLiteral("ボルツマン統計（既定）(&B)"));
  fermiDirac_ = add("FermiDiracStatistics", QStringLiteral("フェルミ・ディラック統計(&F)"));
  statistics->addAction(boltzmann_);
  statistics->addAction(fermiDirac_);
  menu_->addSeparator();
  lowered_ = add("LoweredIonisation",
                 QStringLiteral("イオン化エネルギーを濃度で下げる（Pearson-Bardeen）(&L)"));
  menu_->addSeparator();
  auto* constants = new QActionGroup(menu_);
  classic_ = add("ClassicConstants", QStringLiteral("従来の定数（既定）(&C)"));
  measured_ = add("MeasuredConstants", QStringLiteral("測定に基づく定数(&E)"));
  constants->addAction(classic_);
  constants->addAction(measured_);
  const auto pick = [this](auto change) {
    return [this, change] {
      change(state_.Model);
      Show();
    };
  };
  QObject::connect(boltzmann_, &QAction::triggered, menu_, pick([](engine::CarrierModel& m) {
                     m.statistics = engine::Statistics::Boltzmann;
                   }));
  QObject::connect(fermiDirac_, &QAction::triggered, menu_, pick([](engine::CarrierModel& m) {
                     m.statistics = engine::Statistics::FermiDirac;
                   }));
  QObject::connect(lowered_, &QAction::triggered, menu_, pick([this](engine::CarrierModel& m) {
                     m.loweredIonisation = lowered_->isChecked();
                   }));
  QObject::connect(classic_, &QAction::triggered, menu_, pick([](engine::CarrierModel& m) {
                     m.constants = engine::ConstantSet::Classic;
                   }));
  QObject::connect(measured_, &QAction::triggered, menu_, pick([](engine::CarrierModel& m) {
                     m.constants = engine::ConstantSet::Measured;
                   }));
  // A load may have changed the model since the menu was last open.
  QObject::connect(menu_, &QMenu::aboutToShow, menu_, [this] { Show(); });
  fileMenu.insertMenu(before, menu_);
  Show();
}

void ModelMenu::Show() {
  boltzmann_->setChecked(state_.Model.statistics == engine::Statistics::Boltzmann);
  fermiDirac_->setChecked(state_.Model.statistics == engine::Statistics::FermiDirac);
  lowered_->setChecked(state_.Model.loweredIonisation);
  classic_->setChecked(state_.Model.constants == engine::ConstantSet::Classic);
  measured_->setChecked(state_.Model.constants == engine::ConstantSet::Measured);
}

}  // namespace ui
