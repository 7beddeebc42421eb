#include "ui/file_commands.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>

#include "engine/number_text.h"
#include "engine/run_inputs.h"
#include "files/file_io.h"
#include "files/material_line.h"
#include "files/pane_text.h"
#include "files/parameter_file.h"
#include "files/result_file.h"
#include "files/rich_text.h"
#include "ui/impurity_fields.h"
#include "ui/material_selection.h"
#include "ui/result_view.h"
#include "ui/tform1.h"
#include "ui_tform1.h"

namespace ui {
namespace {

using platform::MessageButtons;
using platform::MessageResult;

const char* const kSaved = "保存終了しました";
const char* const kLoaded = "読み込み完了しました";

// The rich-pane load lists its rows in RichEdit1 whatever PaneMode holds.
class RichPaneRows final : public engine::ISweepSink {
 public:
  RichPaneRows(ResultView& view, QTextDocument& pane) : view_(view), pane_(pane) {}
  void AppendResultRow(std::string_view row) override { view_.AppendRowTo(pane_, row); }
  void PlotPoint(double invTemp, double nt, double pt, double ef) override {
    view_.PlotPoint(invTemp, nt, pt, ef);
  }
  void ShowJudgement(bool electronsAreMajority) override {
    view_.ShowJudgement(electronsAreMajority);
  }
  void NotifyCompletion() override {}

 private:
  ResultView& view_;
  QTextDocument& pane_;
};

files::RichTextFont PaneFont(QWidget& pane) {
  pane.ensurePolished();
  const QFont font = pane.font();
  files::RichTextFont rtf;
  rtf.family = font.family();
  if (font.pixelSize() > 0) {
    rtf.halfPoints = static_cast<int>(std::lround(font.pixelSize() * 72.0 / 96.0 * 2.0));
  } else if (font.pointSizeF() > 0) {
    rtf.halfPoints = static_cast<int>(std::lround(font.pointSizeF() * 2.0));
  }
  return rtf;
}

void SelectConditionButton(Ui::Form1& c, int conditionType) {
  // Selecting a button that was not selected runs its preset through the toggled signal.
  if (QRadioButton* button = ConditionButton(c, conditionType)) {
    button->setChecked(true);
  }
}

}  // namespace

QStringList PaneLines(const QTextDocument& pane) {
  QStringList lines;
  for (QTextBlock block = pane.begin(); block.isValid(); block = block.next()) {
    lines.append(block.text().split(QChar::LineSeparator));
  }
  if (!lines.isEmpty() && lines.last().isEmpty()) {
    lines.removeLast();
  }
  return lines;
}

std::optional<QString> FileCommand::ChooseOpen(platform::FileDialogSetup& dialog) {
  return Remember(form_.Platform().OpenFileName(&form_, dialog), dialog);
}

std::optional<QString> FileCommand::ChooseSave(platform::FileDialogSetup& dialog) {
  return Remember(form_.Platform().SaveFileName(&form_, dialog), dialog);
}

std::optional<QString> FileCommand::Remember(std::optional<QString> name,
                                             platform::FileDialogSetup& dialog) {
  if (name) {
    dialog.fileName = *name;
    form_.LastFileName() = *name;
  }
  return name;
}

MessageResult FileCommand::Tell(const QString& text, const char* title, MessageButtons buttons) {
  return form_.Platform().ShowMessage(&form_, text, QString::fromUtf8(title), buttons);
}

std::optional<QByteArray> FileCommand::PaneFileBytes(bool memoPane) {
  Ui::Form1& c = form_.Controls();
  form_.Results().Flush();
  try {
    if (memoPane) {
      return files::EncodePaneText(PaneLines(*c.Memo1->document()));
    }
    return files::RichTextDocument(PaneLines(*c.RichEdit1->document()), PaneFont(*c.RichEdit1));
  } catch (const files::UnencodableTextError& e) {
    Tell(QStringLiteral("保存できません: ") + e.message(), engine::kTitleCaution);
    return std::nullopt;
  }
}

void ResultFileCommands::Save() {
  Ui::Form1& c = form_.Controls();
  engine::CalcState& state = form_.State();
  // The block goes to the memo pane whatever pane is written, also when the dialog is cancelled.
  if (engine::ReadParameterValues(state, ReadImpurityFields(c))) {
    form_.Results().Flush();
    for (const QString& line : files::ParameterBlockWithMaterial(state)) {
      AppendPaneLine(*c.Memo1->document(), line);
    }
  }
  const bool memoPane = state.PaneMode == engine::PaneMemo;
  const std::optional<QByteArray> bytes = PaneFileBytes(memoPane);
  if (!bytes) {
    return;
  }
  platform::FileDialogSetup& dialog = form_.Dialogs().SaveDialog2;
  if (memoPane && PaneLineCount(*c.Memo1->document()) > 1) {
    dialog.fileName = form_.LastFileName();
    dialog.overwritePrompt = true;
  }
  if (const std::optional<QString> name = ChooseSave(dialog)) {
    files::WriteFileAtomically(*name, *bytes);
  }
  Tell(QString::fromUtf8(kSaved), engine::kTitleInfo);
}

void ResultFileCommands::Load() {
  Ui::Form1& c = form_.Controls();
  engine::CalcState& state = form_.State();
  const platform::OsVersion os = form_.Platform().QueryOsVersion();
  bool selectMemo = false;
  if (os.ok) {
    if (os.platformId == platform::kPlatformWin32s) {
      state.PaneMode = engine::PaneRich;
      form_.Results().ShowRichPane();
    }
    if (os.platformId != platform::kPlatformNT) {
      Tell(QStringLiteral("windowsNT系以外では読み込めません"), engine::kTitleError);
      return;
    }
    selectMemo = true;
  }
  const bool intoMemo = selectMemo || state.PaneMode == engine::PaneMemo;

  // The file is read whole before anything changes, so a refused file leaves the window as
  // it was; the pane selection waits for it too.
  std::optional<files::ResultFile> file;
  platform::FileDialogSetup& dialog = form_.Dialogs().OpenDialog1;
  for (;;) {
    dialog.fileName = form_.LastFileName();
    const std::optional<QString> name = ChooseOpen(dialog);
    if (!name) {
      break;
    }
    try {
      file = files::ReadResultFile(*name, intoMemo ? files::ResultFileScope::RowsAndParameters
                                                   : files::ResultFileScope::RowsOnly);
      break;
    } catch (const files::FileOpenError& e) {
      if (Tell(e.message(), engine::kTitleError, MessageButtons::RetryCancel) ==
          MessageResult::Retry) {
        continue;
      }
      break;
    } catch (const files::FileError& e) {
      Tell(e.message(), engine::kTitleError);
      return;
    }
  }

  if (selectMemo) {
    state.PaneMode = engine::PaneMemo;
    form_.Results().ShowMemoPane();
  }
  if (file && intoMemo) {
    files::ReplayResultRows(file->rows, state, form_.Results());
    files::ApplyParameters(file->parameters, state);
    form_.Materials().SelectButton(state.Material);
    engine::CalcState shown = state;
    engine::PrepareConstants(shown);
    form_.Results().DescribeShownRun(shown);
    SelectConditionButton(c, state.ConditionType);
    WriteImpurityFields(c, engine::TextsOfValues(state));
  } else if (file) {
    RichPaneRows richPane(form_.Results(), *c.RichEdit1->document());
    files::ReplayResultRows(file->rows, state, richPane);
    form_.Results().DescribeShownRun(std::nullopt);  // the rows came without their inputs
  }
  form_.Results().Flush();
  Tell(QString::fromUtf8(kLoaded), engine::kTitleInfo);
}

void ParameterFileCommands::Save() {
  Ui::Form1& c = form_.Controls();
  engine::CalcState& state = form_.State();
  c.Memo3->clear();
  if (engine::ReadParameterValues(state, ReadImpurityFields(c))) {
    for (const QString& line : files::ParameterBlockWithMaterial(state)) {
      AppendPaneLine(*c.Memo3->document(), line);
    }
  }
  const QStringList lines = PaneLines(*c.Memo3->document());
  if (lines.isEmpty()) {
    Tell(QStringLiteral("実行していないから保存できません"), engine::kTitleCaution);
    return;
  }
  platform::FileDialogSetup& dialog = form_.Dialogs().SaveDialog3;
  dialog.fileName = form_.LastFileName();
  dialog.overwritePrompt = true;
  if (const std::optional<QString> name = ChooseSave(dialog)) {
    files::WriteParameterFile(*name, lines);
  }
  Tell(QString::fromUtf8(kSaved), engine::kTitleInfo);
}

void ParameterFileCommands::ClearForLoad() {
  form_.Controls().Memo3->clear();
  form_.Results().ClearResults();
}

void ParameterFileCommands::Load() {
  Ui::Form1& c = form_.Controls();
  engine::CalcState& state = form_.State();
  const platform::OsVersion os = form_.Platform().QueryOsVersion();
  if (os.ok && os.platformId != platform::kPlatformWin32s &&
      os.platformId != platform::kPlatformWindows && os.platformId != platform::kPlatformNT) {
    ClearForLoad();
    Tell(QStringLiteral("windows以外では読み込めません"), engine::kTitleError);
    return;
  }
  // Clearing and the pane choice wait until the file has been read whole, so a refused file
  // leaves the window as it was; a cancelled dialog still finds the results cleared.
  const auto prepare = [&] {
    ClearForLoad();
    if (os.ok && os.platformId == platform::kPlatformNT) {
      state.PaneMode = engine::PaneMemo;
      form_.Results().ShowMemoPane();
    } else if (os.ok) {
      state.PaneMode = engine::PaneRich;
      form_.Results().ShowRichPane();
    }
    for (double engine::CalcState::*field :
         {&engine::CalcState::Nt, &engine::CalcState::Pt, &engine::CalcState::Imbalance,
          &engine::CalcState::ND1Ionized, &engine::CalcState::ND2Ionized,
          &engine::CalcState::NA1Ionized, &engine::CalcState::NA2Ionized}) {
      state.*field = 0;
    }
  };

  platform::FileDialogSetup& dialog = form_.Dialogs().OpenDialog2;
  dialog.fileName = form_.LastFileName();
  const std::optional<QString> name = ChooseOpen(dialog);
  if (!name) {
    prepare();
    Tell(QString::fromUtf8(kLoaded), engine::kTitleInfo);
    return;
  }
  files::ParameterValues values;
  try {
    values = files::ReadParameterFile(*name);
  } catch (const files::FileError& e) {
    Tell(e.message(), engine::kTitleError);
    return;
  }
  prepare();
  state.TStart = engine::ParseDecimalToDouble(c.Edit6->text().toStdString());
  state.TEnd = engine::ParseDecimalToDouble(c.Edit7->text().toStdString());
  files::ApplyParameters(values, state);
  form_.Materials().SelectButton(state.Material);
  engine::RecomputeSweep(state, form_.Results());
  SelectConditionButton(c, state.ConditionType);
  engine::ConcentrationsToCentimetres(state);
  form_.Results().DescribeShownRun(state);
  WriteImpurityFields(c, engine::TextsOfValues(state));
  form_.Results().Flush();
  Tell(QString::fromUtf8(kLoaded), engine::kTitleInfo);
}

void TextExport::Save() {
  Ui::Form1& c = form_.Controls();
  const bool memoPane = form_.State().PaneMode == engine::PaneMemo;
  const std::optional<QByteArray> bytes = PaneFileBytes(memoPane);
  if (!bytes) {
    return;
  }
  const QTextDocument& pane = memoPane ? *c.Memo1->document() : *c.RichEdit1->document();
  platform::FileDialogSetup& dialog = form_.Dialogs().SaveDialog1;
  if (PaneLineCount(pane) > 1) {
    dialog.fileName = form_.LastFileName();
    dialog.overwritePrompt = true;
  }
  if (const std::optional<QString> name = ChooseSave(dialog)) {
    files::WriteFileAtomically(*name, *bytes);
  }
  Tell(QString::fromUtf8(kSaved), engine::kTitleInfo);
}

}  // namespace ui
