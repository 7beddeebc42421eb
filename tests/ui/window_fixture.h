// A main window on the scripted platform; a box or dialog the test did not script fails it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <string>

#include "platform/scripted_platform.h"
#include "ui/result_view.h"
#include "ui/tform1.h"
#include "ui_tform1.h"

class WindowTest : public ::testing::Test {
 protected:
  WindowTest()
      : platform([](const std::string& what) { ADD_FAILURE() << "unexpected dialog: " << what; }),
        form(platform),
        c(form.Controls()) {}

  void Show() {
    form.show();
    QApplication::processEvents();
  }

  platform::ScriptedPlatform platform;
  ui::TForm1 form;
  Ui::Form1& c;
};

inline std::string Utf8(const QString& text) { return text.toStdString(); }
