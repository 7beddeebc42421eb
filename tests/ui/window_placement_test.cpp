// Where the fit window opens: beside the main window, never over it while the screen has room.
#include "ui/window_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(BesideWindow, RightLeftOrAsLargeAsTheRoomAllows) {
  const QRect screen(0, 0, 1920, 1040);
  const QSize wanted(1000, 640);
  const QSize least(600, 400);
  struct Case {
    const char* name;
    QRect window;
    QRect expected;
  };
  const Case cases[] = {
      {"room on the right", {0, 0, 667, 490}, {667, 0, 1000, 640}},
      {"room on the left only", {1100, 100, 667, 490}, {100, 100, 1000, 640}},
      {"less than wanted on both sides: the larger room", {700, 0, 667, 490}, {0, 0, 700, 640}},
      {"low on the screen: moved up to stay whole", {0, 800, 667, 200}, {667, 400, 1000, 640}},
      // Not even the least width beside it: as little overlap as the screen allows.
      {"no room anywhere", {0, 0, 1800, 900}, {1320, 0, 600, 640}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::BesideWindow(c.window, wanted, least, screen), c.expected) << c.name;
  }
}

}  // namespace
