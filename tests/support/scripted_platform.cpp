#include "support/scripted_platform.h"

namespace platform {

void ScriptedPlatform::ClearLog() {
  boxes_.clear();
  dialogs_.clear();
}

void ScriptedPlatform::Fail(const std::string& what) {
  failures_.push_back(what);
  if (onFailure_) {
    onFailure_(what);
  }
  throw UnexpectedDialog(what);
}

ScriptedAnswer ScriptedPlatform::Next(const QString& what) {
  if (answers_.empty()) {
    Fail(("no scripted answer for " + what).toStdString());
  }
  ScriptedAnswer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

MessageResult ScriptedPlatform::ShowMessage(QWidget*, const QString& text, const QString& title,
                                            MessageButtons buttons) {
  boxes_.push_back(LoggedBox{text, title, buttons, false});
  const MessageResult* next =
      answers_.empty() ? nullptr : std::get_if<MessageResult>(&answers_.front());
  const bool okIsNext = next != nullptr && *next == MessageResult::Ok;
  if (buttons == MessageButtons::Ok && !okBoxesNeedAnswers_ && !okIsNext) {
    return MessageResult::Ok;
  }
  const ScriptedAnswer answer = Next(QStringLiteral("message box \"") + text + QLatin1Char('"'));
  const auto* button = std::get_if<MessageResult>(&answer);
  const bool fits =
      button != nullptr &&
      (buttons == MessageButtons::Ok ? *button == MessageResult::Ok : *button != MessageResult::Ok);
  if (!fits) {
    Fail(("scripted answer does not fit box \"" + text + '"').toStdString());
  }
  return *button;
}

std::optional<QString> ScriptedPlatform::FileName(DialogKind kind, const FileDialogSetup& setup) {
  dialogs_.push_back(LoggedDialog{kind, setup});
  const ScriptedAnswer answer = Next(QStringLiteral("file dialog ") + setup.filter);
  if (std::holds_alternative<CancelledDialog>(answer)) {
    return std::nullopt;
  }
  const auto* name = std::get_if<QString>(&answer);
  if (name == nullptr) {
    Fail(("a button answers file dialog " + setup.filter).toStdString());
  }
  return *name;
}

std::optional<QString> ScriptedPlatform::OpenFileName(QWidget*, const FileDialogSetup& setup) {
  return FileName(DialogKind::Open, setup);
}

std::optional<QString> ScriptedPlatform::SaveFileName(QWidget*, const FileDialogSetup& setup) {
  return FileName(DialogKind::Save, setup);
}

void ScriptedPlatform::ShowException(QWidget*, const QString& message) {
  boxes_.push_back(LoggedBox{message, QString(), MessageButtons::Ok, true});
}

}  // namespace platform
