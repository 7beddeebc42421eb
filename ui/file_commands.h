// The file menu: the NT result file, the 98 parameter file and the text export. Each command
// reads the window, makes its calls into the file layer and the engine, and reports through
// the platform's message boxes.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "engine/calc_state.h"
#include "platform/platform.h"
#include "ui/control_roles.h"
#include "ui/dialog_save.h"
#include "ui/file_dialogs.h"

class QTextDocument;
class QWidget;

namespace ui {

class MaterialSelection;
class ResultView;

// A pane's lines: each paragraph one line (a soft line break starts a new one), an empty
// last line not counted.
QStringList PaneLines(const QTextDocument& pane);

// What the file commands reach of the window.
struct FileCommandContext {
  FileWidgets widgets;
  engine::CalcState& state;
  ResultView& results;
  MaterialSelection& materials;
  platform::IPlatform& platform;
  FileDialogs& dialogs;
  QString& lastFileName;
  QWidget* owner;  // of the message boxes and dialogs
};

// What the three command classes share: the window, the dialogs with LastFileName, messages.
class FileCommand {
 protected:
  explicit FileCommand(const FileCommandContext& window) : window_(window) {}

  // Shows the dialog; a confirmed name becomes LastFileName and the dialog's own name.
  std::optional<QString> ChooseOpen(platform::FileDialogSetup& dialog);
  // SaveThroughDialog, the name kept as LastFileName too.
  void SaveAs(platform::FileDialogSetup& dialog, const FileBytes& bytes);
  platform::MessageResult Tell(const QString& text, const char* title,
                               platform::MessageButtons buttons = platform::MessageButtons::Ok);
  // The bytes of a pane as its file holds them: the memo pane as plain Shift-JIS text, the
  // rich pane as a Rich Text Format document. Text Shift-JIS cannot hold refuses the save
  // with a caution naming its line, and gives nothing.
  std::optional<QByteArray> PaneFileBytes(bool memoPane);

  FileCommandContext window_;
};

// "NT系用保存" and "NT系用読み込み".
class ResultFileCommands : public FileCommand {
 public:
  explicit ResultFileCommands(const FileCommandContext& window) : FileCommand(window) {}
  void Save();  // NT1Click
  void Load();  // NT2Click
};

// "98系用保存" and "98系用読み込み".
class ParameterFileCommands : public FileCommand {
 public:
  explicit ParameterFileCommands(const FileCommandContext& window) : FileCommand(window) {}
  void Save();  // N981Click
  void Load();  // N982Click

 private:
  void ClearForLoad();
};

// "Textで保存".
class TextExport : public FileCommand {
 public:
  explicit TextExport(const FileCommandContext& window) : FileCommand(window) {}
  void Save();  // Close1Click
};

struct FileCommands {
  explicit FileCommands(const FileCommandContext& window)
      : resultFile(window), parameterFile(window), text(window) {}
  ResultFileCommands resultFile;
  ParameterFileCommands parameterFile;
  TextExport text;
};

}  // namespace ui
