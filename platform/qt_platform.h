// The platform layer on Qt: the only code that opens QMessageBox and QFileDialog.
#pragma once

#include "platform/platform.h"

namespace platform {

class QtPlatform final : public IPlatform {
 public:
  MessageResult ShowMessage(QWidget* owner, const QString& text, const QString& title,
                            MessageButtons buttons) override;
  std::optional<QString> OpenFileName(QWidget* owner, const FileDialogSetup& setup) override;
  std::optional<QString> SaveFileName(QWidget* owner, const FileDialogSetup& setup) override;
  OsVersion QueryOsVersion() override;
  void ShowException(QWidget* owner, const QString& message) override;
};

// "description|mask" as a Qt name filter, "description (mask)".
QString ToQtNameFilter(const QString& filter);

// The name with the default extension added when the typed name has none.
QString WithDefaultExtension(const QString& fileName, const QString& defaultExt);

}  // namespace platform
