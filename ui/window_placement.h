// Where a second window goes so that it hides nothing of the main one: beside it where the
// screen has room, otherwise as large as the room allows.
#pragma once

#include <QRect>
#include <QSize>

namespace ui {

// The frame for a window of the wanted size beside the main window's frame on the screen's
// available area: to its right, else to its left, at the main window's top (moved up as far
// as the screen needs). Where neither side has room for the wanted width, the side with more
// room and a width that fits it, but never less than least; only then may it overlap.
QRect BesideWindow(const QRect& window, QSize wanted, QSize least, const QRect& screen);

}  // namespace ui
