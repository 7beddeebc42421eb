#include "ui/file_commands.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>

#include "analysis/model_solver.h"
#include "engine/run_inputs.h"
#include "files/file_io.h"
#include "files/pane_text.h"
#include "files/parameter_file.h"
#include "files/result_file.h"
#include "files/rich_text.h"
#include "ui/dialog_save.h"
#include "ui/impurity_fields.h"
#include "ui/material_selection.h"
#include "ui/result_view.h"

namespace ui {
namespace {

using platform::MessageButtons;
using platform::MessageResult;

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

// LastFileName as a dialog proposes it: with the extension of the dialog's file kind, so that
// confirming the proposal never offers to replace a file of the other kind.
QString ProposedName(const QString& lastFileName, const platform::FileDialogSetup& dialog) {
  const QString pattern = dialog.filter.section(QLatin1Char('|'), -1);
  const QString extension = pattern.startsWith(QLatin1String("*.")) ? pattern.mid(2) : QString();
  const QFileInfo name(lastFileName);
  if (lastFileName.isEmpty() || extension.isEmpty() ||
      name.suffix().compare(extension, Qt::CaseInsensitive) == 0) {
    return lastFileName;
  }
  const QString base =
      name.suffix().isEmpty() ? lastFileName : lastFileName.chopped(name.suffix().size() + 1);
  return base + QLatin1Char('.') + extension;
}

void SelectConditionButton(const ConditionButtons& buttons,
                           engine::ConditionTypeValue conditionType) {
  // Selecting a button that was not selected runs its preset through the toggled signal.
  if (QRadioButton* button = buttons.ButtonOf(conditionType)) {
    button->setChecked(true);
  }
}

// The parameter block of the fields' values; a field whose text is refused is shown first.
QStringList BlockOfFields(const FileWidgets& w, engine::CalcState& state) {
  try {
    return files::ParameterBlockOfFields(state, ReadImpurityFields(w.impurities));
  } catch (const std::exception& error) {
    RevealRefusedField(w.impurities, nullptr, error);
    throw;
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
  std::optional<QString> name = window_.platform.OpenFileName(window_.owner, dialog);
  if (name) {
    dialog.fileName = *name;
    window_.lastFileName = *name;
  }
  return name;
}

void FileCommand::SaveAs(platform::FileDialogSetup& dialog, const FileBytes& bytes) {
  SaveThroughDialog(window_.platform, window_.owner, dialog, bytes, &window_.lastFileName);
}

MessageResult FileCommand::Tell(const QString& text, const char* title, MessageButtons buttons) {
  return window_.platform.ShowMessage(window_.owner, text, QString::fromUtf8(title), buttons);
}

std::optional<QByteArray> FileCommand::PaneFileBytes(bool memoPane) {
  const FileWidgets& w = window_.widgets;
  window_.results.Flush();
  try {
    if (memoPane) {
      return files::EncodePaneText(PaneLines(*w.memo->document()));
    }
    return files::RichTextDocument(PaneLines(*w.rich->document()), PaneFont(*w.rich));
  } catch (const files::UnencodableTextError& e) {
    Tell(QStringLiteral("保存できません: ") + e.message(), engine::kTitleCaution);
    return std::nullopt;
  }
}

void ResultFileCommands::Save() {
  const FileWidgets& w = window_.widgets;
  engine::CalcState& state = window_.state;
  // The block goes to the memo pane whatever pane is written, also when the dialog is cancelled.
  const QStringList block = BlockOfFields(w, state);
  if (!block.isEmpty()) {
    window_.results.Flush();
    for (const QString& line : block) {
      AppendPaneLine(*w.memo->document(), line);
    }
  }
  const bool memoPane = state.PaneMode == engine::PaneModeValue::Memo;
  const std::optional<QByteArray> bytes = PaneFileBytes(memoPane);
  if (!bytes) {
    return;
  }
  platform::FileDialogSetup& dialog = window_.dialogs.resultSave;
  if (memoPane && PaneLineCount(*w.memo->document()) > 1) {
    dialog.fileName = ProposedName(window_.lastFileName, dialog);
    dialog.overwritePrompt = true;
  }
  SaveAs(dialog, [&](const QString&) { return *bytes; });
}

void ResultFileCommands::Load() {
  const FileWidgets& w = window_.widgets;
  engine::CalcState& state = window_.state;
  const platform::OsVersion os = window_.platform.QueryOsVersion();
  bool selectMemo = false;
  if (os.ok) {
    if (os.platformId == platform::kPlatformWin32s) {
      state.PaneMode = engine::PaneModeValue::Rich;
      window_.results.ShowRichPane();
    }
    if (os.platformId != platform::kPlatformNT) {
      Tell(QStringLiteral("windowsNT系以外では読み込めません"), engine::kTitleError);
      return;
    }
    selectMemo = true;
  }
  const bool intoMemo = selectMemo || state.PaneMode == engine::PaneModeValue::Memo;

  // The file is read whole before anything changes, so a refused file or a cancelled dialog
  // leaves the window as it was; the pane selection waits for it too.
  std::optional<files::ResultFile> file;
  platform::FileDialogSetup& dialog = window_.dialogs.resultOpen;
  for (;;) {
    dialog.fileName = ProposedName(window_.lastFileName, dialog);
    const std::optional<QString> name = ChooseOpen(dialog);
    if (!name) {
      return;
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
      return;
    } catch (const files::FileError& e) {
      Tell(e.message(), engine::kTitleError);
      return;
    }
  }

  if (selectMemo) {
    state.PaneMode = engine::PaneModeValue::Memo;
    window_.results.ShowMemoPane();
  }
  if (intoMemo) {
    files::ReplayResultRows(file->rows, state, window_.results);
    files::ApplyParameters(file->parameters, state);
    window_.materials.ShowLoadedMaterial();
    engine::CalcState shown = state;
    engine::PrepareConstants(shown);
    window_.results.DescribeShownRun(shown);
    SelectConditionButton(w.conditions, state.ConditionType);
    WriteImpurityFields(w.impurities, engine::TextsOfValues(state));
  } else {
    RichPaneRows richPane(window_.results, *w.rich->document());
    files::ReplayResultRows(file->rows, state, richPane);
    window_.results.DescribeShownRun(std::nullopt);  // the rows came without their inputs
  }
  window_.results.Flush();
  Tell(QString::fromUtf8(kLoaded), engine::kTitleInfo);
}

void ParameterFileCommands::Save() {
  const FileWidgets& w = window_.widgets;
  engine::CalcState& state = window_.state;
  w.parameterBlock->clear();
  for (const QString& line : BlockOfFields(w, state)) {
    AppendPaneLine(*w.parameterBlock->document(), line);
  }
  const QStringList lines = PaneLines(*w.parameterBlock->document());
  if (lines.isEmpty()) {
    Tell(QStringLiteral("実行していないから保存できません"), engine::kTitleCaution);
    return;
  }
  platform::FileDialogSetup& dialog = window_.dialogs.parameterSave;
  dialog.fileName = ProposedName(window_.lastFileName, dialog);
  dialog.overwritePrompt = true;
  SaveAs(dialog, [&](const QString& name) {
    return files::EncodeForFile(name, [&] { return files::EncodeParameterFile(lines); });
  });
}

void ParameterFileCommands::ClearForLoad() {
  window_.widgets.parameterBlock->clear();
  window_.results.ClearResults();
}

void ParameterFileCommands::Load() {
  const FileWidgets& w = window_.widgets;
  engine::CalcState& state = window_.state;
  const platform::OsVersion os = window_.platform.QueryOsVersion();
  if (os.ok && os.platformId != platform::kPlatformWin32s &&
      os.platformId != platform::kPlatformWindows && os.platformId != platform::kPlatformNT) {
    ClearForLoad();
    Tell(QStringLiteral("windows以外では読み込めません"), engine::kTitleError);
    return;
  }
  // Clearing and the pane choice wait until the file has been read whole, so a refused file
  // or a cancelled dialog leaves the window as it was.
  const auto clearAndChoosePane = [&] {
    ClearForLoad();
    if (os.ok && os.platformId == platform::kPlatformNT) {
      state.PaneMode = engine::PaneModeValue::Memo;
      window_.results.ShowMemoPane();
    } else if (os.ok) {
      state.PaneMode = engine::PaneModeValue::Rich;
      window_.results.ShowRichPane();
    }
  };

  platform::FileDialogSetup& dialog = window_.dialogs.parameterOpen;
  dialog.fileName = ProposedName(window_.lastFileName, dialog);
  const std::optional<QString> name = ChooseOpen(dialog);
  if (!name) {
    return;
  }
  files::ParameterValues values;
  try {
    values = files::ReadParameterFile(*name);
  } catch (const files::FileError& e) {
    Tell(e.message(), engine::kTitleError);
    return;
  }
  clearAndChoosePane();
  files::ApplyParameterFile(values, w.temperatures.start->text().toStdString(),
                            w.temperatures.end->text().toStdString(), state);
  // Before the sweep, so that a sweep that fails leaves the button showing the material in use.
  window_.materials.ShowLoadedMaterial();
  const engine::ImpurityTexts texts =
      files::RecomputeParameterFile(state, window_.results, analysis::SweepOptionsFor(state));
  SelectConditionButton(w.conditions, state.ConditionType);
  window_.results.DescribeShownRun(state);
  WriteImpurityFields(w.impurities, texts);
  window_.results.Flush();
  Tell(QString::fromUtf8(kLoaded), engine::kTitleInfo);
}

void TextExport::Save() {
  const FileWidgets& w = window_.widgets;
  const bool memoPane = window_.state.PaneMode == engine::PaneModeValue::Memo;
  const std::optional<QByteArray> bytes = PaneFileBytes(memoPane);
  if (!bytes) {
    return;
  }
  const QTextDocument& pane = memoPane ? *w.memo->document() : *w.rich->document();
  platform::FileDialogSetup& dialog = window_.dialogs.textExport;
  if (PaneLineCount(pane) > 1) {
    dialog.fileName = ProposedName(window_.lastFileName, dialog);
    dialog.overwritePrompt = true;
  }
  SaveAs(dialog, [&](const QString&) { return *bytes; });
}

}  // namespace ui
