#include "ui/panels.h"

#include <QWidget>

namespace ui {

// The panels keep the stacking order of the layout (history over version over help), so
// showing one never raises it above another.
void Panels::ShowHelp() { help_.show(); }
void Panels::HideHelp() { help_.hide(); }
void Panels::ShowVersion() { version_.show(); }
void Panels::HideVersion() { version_.hide(); }
void Panels::ShowHistory() { history_.show(); }
void Panels::HideHistory() { history_.hide(); }

}  // namespace ui
