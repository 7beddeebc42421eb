#include "ui/run_command.h"

#include <QLabel>

#include "analysis/model_solver.h"
#include "engine/presets.h"
#include "engine/sweep.h"
#include "ui/impurity_fields.h"
#include "ui/result_view.h"

namespace ui {

RunCommand::RunCommand(const RunWidgets& widgets, engine::CalcState& state, ResultView& results,
                       platform::IPlatform& platform, QWidget* owner)
    : w_(widgets), state_(state), results_(results), platform_(platform), owner_(owner) {}

void RunCommand::Run() {
  results_.ClearSeries();
  results_.ResetPanes();
  std::optional<engine::Notice> notice;
  try {
    notice = engine::PrepareRun(state_, ReadRunFields(w_), *this);
  } catch (const std::exception& error) {
    RevealRefusedField(w_.impurities, &w_.temperatures, error);
    throw;
  }
  if (notice) {
    platform_.ShowMessage(owner_, QString::fromStdString(notice->text),
                          QString::fromStdString(notice->title), platform::MessageButtons::Ok);
    return;
  }
  engine::CalcState shown = state_;
  engine::ConcentrationsToCentimetres(shown);
  results_.DescribeShownRun(shown);
  engine::RunSweep(state_, results_, analysis::SweepOptionsFor(state_));
}

void RunCommand::HideNotices() {
  w_.importantNotice->hide();
  w_.firstUseHint->hide();
}

void RunCommand::ShowRichPane() { results_.ShowRichPane(); }

void ApplyConditionPreset(const ImpurityFields& fields, engine::CalcState& state,
                          engine::ConditionTypeValue conditionType) {
  state.ConditionType = conditionType;
  WriteImpurityFields(fields, engine::PresetTexts(conditionType, state.Material));
  state.ConditionChosen = true;
}

}  // namespace ui
