#include "ui/dialog_save.h"

#include "engine/run_inputs.h"
#include "files/file_io.h"

namespace ui {

void SaveThroughDialog(platform::IPlatform& platform, QWidget* owner,
                       platform::FileDialogSetup& dialog, const FileBytes& bytes,
                       QString* lastFileName) {
  const std::optional<QString> name = platform.SaveFileName(owner, dialog);
  if (!name) {
    return;
  }
  dialog.fileName = *name;
  if (lastFileName != nullptr) {
    *lastFileName = *name;
  }
  files::WriteFileAtomically(*name, bytes(*name));
  platform.ShowMessage(owner, QString::fromUtf8(kSavedText), QString::fromUtf8(engine::kTitleInfo),
                       platform::MessageButtons::Ok);
}

}  // namespace ui
