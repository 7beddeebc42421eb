// The five file dialogs of the window. Each keeps its proposed name and its overwrite
// prompt between uses, as the save commands rely on.
#pragma once

#include "platform/platform.h"

namespace ui {

struct FileDialogs {
  // NT result file, open; the closing parenthesis is full-width.
  platform::FileDialogSetup OpenDialog1{
      QStringLiteral("実行結果ファイル(*.kek）|*.kek"), QStringLiteral("kek"), {}, false};
  // NT result file, save.
  platform::FileDialogSetup SaveDialog2{
      QStringLiteral("実行結果ファイル(*.kek)|*.kek"), QStringLiteral("kek"), {}, false};
  // 98 parameter file, save; the closing parenthesis is full-width.
  platform::FileDialogSetup SaveDialog3{
      QStringLiteral("98系用結果ファイル(*.ke9）|*.ke9"), QStringLiteral("ke9"), {}, false};
  // 98 parameter file, open; no default extension.
  platform::FileDialogSetup OpenDialog2{
      QStringLiteral("98系用実行結果ファイル(*.ke9)|*.ke9"), {}, {}, false};
  // Text export.
  platform::FileDialogSetup SaveDialog1{
      QStringLiteral("テキストファイル(*.txt)|*.txt"), QStringLiteral("txt"), {}, false};
};

}  // namespace ui
