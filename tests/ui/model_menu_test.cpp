// The carrier model chosen in the file menu: the run, the notice beside the Run button, the
// kept runs' legend and the 98 file that records the model.
#include <qcustomplot.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "support/window_fixture.h"
#include "ui/chart_overlay.h"

namespace {

class ModelMenuTest : public WindowTest {
 protected:
  void SetUp() override { Show(); }

  QAction* Action(const char* name) { return form.findChild<QAction*>(QLatin1String(name)); }
  QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
  // Silicon with 1e20 cm^-3 of 45 meV donors: degenerate from about 100 K up.
  void RunHeavilyDoped() {
    c.Edit1->setText(QStringLiteral("45"));
    c.ComboBox1->setEditText(QStringLiteral("1e20"));
    c.Button1->click();
  }
  std::vector<std::string> LegendTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < c.Chart1->legend->itemCount(); ++i) {
      if (const auto* item = dynamic_cast<const ui::RunLegendItem*>(c.Chart1->legend->item(i))) {
        texts.push_back(Utf8(item->Text()));
      }
    }
    return texts;
  }

  QTemporaryDir dir;
};

TEST_F(ModelMenuTest, TheFileMenuOffersTheModelsWithTheDefaultChecked) {
  const auto* menu = form.findChild<QMenu*>(QStringLiteral("ModelMenu"));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(c.FileF1->actions().contains(menu->menuAction()));
  EXPECT_EQ(Utf8(menu->title()), "計算モデル(&M)");
  EXPECT_TRUE(Action("BoltzmannStatistics")->isChecked());
  EXPECT_FALSE(Action("FermiDiracStatistics")->isChecked());
  EXPECT_FALSE(Action("LoweredIonisation")->isChecked());
  EXPECT_EQ(form.ForTests().state.Model, engine::CarrierModel{});
}

// Boltzmann statistics beyond their reach are noticed beside the Run button, with no box
// added; Fermi-Dirac statistics hold there and need no notice. A kept run names its model.
TEST_F(ModelMenuTest, TheBandEdgeNoticeAndTheKeptRunsFollowTheModel) {
  RunHeavilyDoped();
  ASSERT_EQ(platform.Boxes().size(), 1u);
  EXPECT_FALSE(c.UnconvergedNotice->isHidden());
  const std::string notice = Utf8(c.UnconvergedNotice->text());
  EXPECT_TRUE(notice.starts_with("注意：")) << notice;
  EXPECT_TRUE(notice.ends_with("～700.0 K で Ef がバンド端から 3kT 以内")) << notice;
  Action("KeepRun")->trigger();

  Action("FermiDiracStatistics")->trigger();
  Action("LoweredIonisation")->trigger();
  EXPECT_EQ(form.ForTests().state.Model,
            (engine::CarrierModel{engine::Statistics::FermiDirac, true}));
  RunHeavilyDoped();
  EXPECT_TRUE(c.UnconvergedNotice->isHidden());
  Action("KeepRun")->trigger();
  form.Results().Flush();
  EXPECT_EQ(LegendTexts(),
            (std::vector<std::string>{
                "現在: 条件1: ΔED1 45 meV, ND1 1e20（フェルミ・ディラック統計・ΔE低下）",
                "条件1: ΔED1 45 meV, ND1 1e20",
                "条件1: ΔED1 45 meV, ND1 1e20（フェルミ・ディラック統計・ΔE低下）"}));
}

// The 98 file records the model after the material line ("Si" for silicon); its load sets the
// model again and the menu shows it.
TEST_F(ModelMenuTest, TheParameterFileRecordsTheModelAndItsLoadChoosesIt) {
  Action("FermiDiracStatistics")->trigger();
  c.Button1->click();
  platform.Answer(Path("fd.ke9"));
  c.N981->trigger();
  QFile file(Path("fd.ke9"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(),
            "39\r\n1E16\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\nSi\r\nFermiDirac\r\n");

  Action("BoltzmannStatistics")->trigger();
  EXPECT_EQ(form.ForTests().state.Model, engine::CarrierModel{});
  platform.Answer(Path("fd.ke9"));
  c.N982->trigger();
  EXPECT_EQ(form.ForTests().state.Model.statistics, engine::Statistics::FermiDirac);
  emit form.findChild<QMenu*>(QStringLiteral("ModelMenu"))->aboutToShow();
  EXPECT_TRUE(Action("FermiDiracStatistics")->isChecked());
  EXPECT_FALSE(Action("BoltzmannStatistics")->isChecked());
}

}  // namespace
