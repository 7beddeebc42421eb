// Pictures of the window for the README: a default run on each result tab, and the
// comparison views. Usage: ui_screenshots OUTPUT_DIR [default|docs]
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <cstdio>

#include "platform/scripted_platform.h"
#include "ui/tform1.h"
#include "ui_tform1.h"

namespace {

void Save(QWidget& widget, const QDir& dir, const char* name) {
  QApplication::processEvents();
  widget.grab().save(dir.filePath(QString::fromLatin1(name)));
}

// A default run from start, as a user who clicks 実行 and then looks at each result tab.
void DefaultRun(ui::TForm1& form, const QDir& dir) {
  Ui::Form1& c = form.Controls();
  c.Button1->click();
  c.PageControl1->setCurrentWidget(c.TabSheet3);
  Save(form, dir, "default-results.png");
  c.PageControl1->setCurrentWidget(c.TabSheet4);
  Save(form, dir, "default-densities.png");
  c.Button3->click();
  Save(form, dir, "default-densities-log.png");
  c.Button4->click();
  c.PageControl1->setCurrentWidget(c.TabSheet5);
  Save(form, dir, "default-fermi-level.png");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fputs("usage: ui_screenshots OUTPUT_DIR [default|docs]\n", stderr);
    return 1;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  platform::ScriptedPlatform platform;
  ui::TForm1 form(platform);
  form.show();
  QApplication::processEvents();
  DefaultRun(form, dir);
  return 0;
}
