#include "ui/run_command.h"

#include <QLabel>

#include "engine/presets.h"
#include "engine/sweep.h"
#include "ui/impurity_fields.h"
#include "ui/result_view.h"
#include "ui_tform1.h"

namespace ui {

RunCommand::RunCommand(Ui::Form1& controls, engine::CalcState& state, ResultView& results,
                       platform::IPlatform& platform, QWidget* owner)
    : controls_(controls), state_(state), results_(results), platform_(platform), owner_(owner) {}

void RunCommand::Run() {
  results_.ClearSeries();
  results_.ResetPanes();
  if (const auto notice = engine::PrepareRun(state_, ReadRunFields(controls_), *this)) {
    platform_.ShowMessage(owner_, QString::fromStdString(notice->text),
                          QString::fromStdString(notice->title), platform::MessageButtons::Ok);
    return;
  }
  engine::CalcState shown = state_;
  engine::ConcentrationsToCentimetres(shown);
  results_.DescribeShownRun(shown);
  engine::RunSweep(state_, results_);
}

void RunCommand::HideNotices() {
  controls_.Label32->hide();
  controls_.Label33->hide();
}

void RunCommand::ShowRichPane() { results_.ShowRichPane(); }

void ApplyConditionPreset(Ui::Form1& controls, engine::CalcState& state, int conditionType) {
  state.ConditionType = conditionType;
  WriteImpurityFields(controls, engine::PresetTexts(conditionType));
  state.ConditionChosen = 1.0;
}

}  // namespace ui
