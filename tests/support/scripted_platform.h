// A platform for tests and benchmarks, never the program: answers come from a queue and every box
// and dialog is logged. Ok boxes acknowledge themselves (taking a scripted Ok answer if one is
// next); a Retry/Cancel box or a file dialog without a fitting answer is reported to the failure
// handler and ends the command by throwing, instead of waiting for a user.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/platform.h"

namespace platform {

// A box or dialog the test did not expect.
class UnexpectedDialog : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct CancelledDialog {};

// One scripted answer: a button, a chosen file name, or a cancelled dialog.
using ScriptedAnswer = std::variant<MessageResult, QString, CancelledDialog>;

struct LoggedBox {
  QString text;
  QString title;
  MessageButtons buttons = MessageButtons::Ok;
  bool isException = false;
};

enum class DialogKind { Open, Save };

struct LoggedDialog {
  DialogKind kind = DialogKind::Open;
  FileDialogSetup setup;
};

class ScriptedPlatform final : public IPlatform {
 public:
  using FailureHandler = std::function<void(const std::string&)>;

  ScriptedPlatform() = default;
  // onFailure runs for every unexpected box or dialog (a test passes ADD_FAILURE here).
  explicit ScriptedPlatform(FailureHandler onFailure) : onFailure_(std::move(onFailure)) {}

  void Answer(ScriptedAnswer answer) { answers_.push_back(std::move(answer)); }
  void SetOsVersion(OsVersion version) { os_ = version; }
  // An Ok box needs no scripted answer unless this is switched off.
  void SetOkBoxesNeedAnswers(bool need) { okBoxesNeedAnswers_ = need; }

  const std::vector<LoggedBox>& Boxes() const { return boxes_; }
  const std::vector<LoggedDialog>& Dialogs() const { return dialogs_; }
  std::size_t PendingAnswers() const { return answers_.size(); }
  const std::vector<std::string>& Failures() const { return failures_; }
  void ClearLog();

  MessageResult ShowMessage(QWidget* owner, const QString& text, const QString& title,
                            MessageButtons buttons) override;
  std::optional<QString> OpenFileName(QWidget* owner, const FileDialogSetup& setup) override;
  std::optional<QString> SaveFileName(QWidget* owner, const FileDialogSetup& setup) override;
  OsVersion QueryOsVersion() override { return os_; }
  void ShowException(QWidget* owner, const QString& message) override;

 private:
  std::optional<QString> FileName(DialogKind kind, const FileDialogSetup& setup);
  ScriptedAnswer Next(const QString& what);
  [[noreturn]] void Fail(const std::string& what);

  std::deque<ScriptedAnswer> answers_;
  std::vector<LoggedBox> boxes_;
  std::vector<LoggedDialog> dialogs_;
  OsVersion os_{true, kPlatformNT};
  bool okBoxesNeedAnswers_ = false;
  FailureHandler onFailure_;
  std::vector<std::string> failures_;
};

}  // namespace platform
