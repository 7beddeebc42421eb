// Every save of the window, the file menu's and the chart exports' alike: a name from the save
// dialog, the file's bytes written whole in place of any old file, and "保存終了しました".
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "platform/platform.h"

class QWidget;

namespace ui {

inline constexpr const char* kSavedText = "保存終了しました";

// What a save writes, made once the name is chosen; the name is for the encoding's errors.
using FileBytes = std::function<QByteArray(const QString& fileName)>;

// Shows the save dialog; a confirmed name becomes the dialog's proposal for next time and,
// given lastFileName, LastFileName too. The bytes then go through files::WriteFileAtomically
// and the completion message follows. A cancelled dialog writes and reports nothing. A
// failure to make or write the bytes throws before the message; the old file stays whole.
void SaveThroughDialog(platform::IPlatform& platform, QWidget* owner,
                       platform::FileDialogSetup& dialog, const FileBytes& bytes,
                       QString* lastFileName = nullptr);

}  // namespace ui
