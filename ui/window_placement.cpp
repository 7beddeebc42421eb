#include "ui/window_placement.h"

#include <algorithm>

namespace ui {

QRect BesideWindow(const QRect& window, QSize wanted, QSize least, const QRect& screen) {
  const int roomRight = screen.right() - window.right();
  const int roomLeft = window.left() - screen.left();
  const int height = std::max(std::min(wanted.height(), screen.height()), least.height());
  const int top = std::max(screen.top(), std::min(window.top(), screen.bottom() + 1 - height));
  const bool right =
      wanted.width() <= roomRight || (wanted.width() > roomLeft && roomRight >= roomLeft);
  const int room = right ? roomRight : roomLeft;
  const int width = std::max(std::min(wanted.width(), room), least.width());
  // Past the screen's edge only when even the least width does not fit.
  const int left = right ? std::min(window.right() + 1, screen.right() + 1 - width)
                         : std::max(window.left() - width, screen.left());
  return {left, top, width, height};
}

}  // namespace ui
