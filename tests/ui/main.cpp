// One QApplication for the whole test process.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "platform/qt_platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // As the program does; the tests of Qt's own texts fail without it.
  if (!platform::InstallJapaneseQtTexts(app)) {
    std::fprintf(stderr, "Qt's Japanese translation (qt6-translations-l10n) is not installed\n");
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
