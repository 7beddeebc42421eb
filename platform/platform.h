// The window's access to the operating system: message boxes, file dialogs, version query.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace platform {

enum class MessageButtons { Ok, RetryCancel };
enum class MessageResult { Ok, Retry, Cancel };

// One file dialog as the window configures it. The filter is "description|mask".
struct FileDialogSetup {
  QString filter;
  QString defaultExt;  // added to a typed name that has no extension; empty adds nothing
  QString fileName;    // proposed name
  bool overwritePrompt = false;
};

// The Win32 version record reduced to what the loaders test.
struct OsVersion {
  bool ok = false;
  std::uint32_t platformId = 0;
};

// Platform ids as the version query reports them.
inline constexpr std::uint32_t kPlatformWin32s = 0;
inline constexpr std::uint32_t kPlatformWindows = 1;  // 95, 98, Me
inline constexpr std::uint32_t kPlatformNT = 2;       // NT, 2000 and later

class IPlatform {
 public:
  virtual ~IPlatform() = default;
  // A modal box owned by owner, without an icon; returns the button pressed.
  virtual MessageResult ShowMessage(QWidget* owner, const QString& text, const QString& title,
                                    MessageButtons buttons) = 0;
  // A modal open dialog; the chosen name, or nothing when cancelled.
  virtual std::optional<QString> OpenFileName(QWidget* owner, const FileDialogSetup& setup) = 0;
  // A modal save dialog; the chosen name, or nothing when cancelled.
  virtual std::optional<QString> SaveFileName(QWidget* owner, const FileDialogSetup& setup) = 0;
  virtual OsVersion QueryOsVersion() = 0;
  // The application's display of an exception that ended a command.
  virtual void ShowException(QWidget* owner, const QString& message) = 0;
};

}  // namespace platform
