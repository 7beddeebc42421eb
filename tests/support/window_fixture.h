// A main window right after start on the scripted platform; a box or dialog the test did not
// script fails it. Window tests build on WindowTest; a test that needs a second window, as it
// is after start, makes a FreshWindow.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <string>

#include "support/scripted_platform.h"
#include "ui/result_view.h"
#include "ui/tform1.h"
#include "ui_tform1.h"

namespace test_support {

struct FreshWindow {
  FreshWindow()
      : platform([](const std::string& what) { ADD_FAILURE() << "unexpected dialog: " << what; }),
        form(platform),
        c(form.Controls()) {}

  // Shows the window and lets the event loop lay it out.
  void Show() {
    form.show();
    QApplication::processEvents();
  }

  platform::ScriptedPlatform platform;
  ui::TForm1 form;
  Ui::Form1& c;
};

}  // namespace test_support

class WindowTest : public ::testing::Test, public test_support::FreshWindow {};

inline std::string Utf8(const QString& text) { return text.toStdString(); }
