// The base materials and the dopant species of "設定２", driven through the window: the
// buttons, what a pick writes, runs with germanium's constants, and files that keep the
// material.
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/user_material.h"
#include "support/window_fixture.h"
#include "ui/file_commands.h"

namespace {

using MaterialsWindowTest = WindowTest;

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// The captions of a box's shown species buttons, stored button first.
std::vector<std::string> Offered(const std::vector<QRadioButton*>& buttons) {
  std::vector<std::string> captions;
  for (const QRadioButton* b : buttons) {
    if (!b->isHidden()) captions.push_back(Utf8(b->text()));
  }
  return captions;
}

TEST_F(MaterialsWindowTest, NewButtonsSitInTheirBoxesWithCaptionsThatFit) {
  Show();
  const struct {
    QRadioButton* button;
    const char* parent;
    int x, y, w;
    const char* caption;
  } cases[] = {
      {c.RadioButton12, "GroupBox6", 24, 48, 161, "Ｇｅ（ゲルマニウム）"},
      {c.RadioButton13, "GroupBox6", 24, 72, 161, "ＧａＡｓ（ガリウムヒ素）"},
      {c.RadioButton14, "GroupBox4", 8, 48, 145, "Ｐ（リン）"},
      {c.RadioButton15, "GroupBox4", 8, 72, 145, "Ａｓ（ヒ素）"},
      {c.RadioButton16, "GroupBox4", 8, 96, 145, "Ｂｉ（ビスマス）"},
      {c.RadioButton18, "GroupBox5", 16, 48, 145, "Ｂ（ホウ素）"},
      {c.RadioButton19, "GroupBox5", 16, 72, 145, "Ａｌ（アルミニウム）"},
      {c.RadioButton20, "GroupBox5", 16, 96, 145, "Ｇａ（ガリウム）"},
      {c.RadioButton21, "GroupBox5", 16, 120, 145, "Ｉｎ（インジウム）"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(Utf8(k.button->objectName()));
    EXPECT_EQ(Utf8(k.button->parentWidget()->objectName()), k.parent);
    EXPECT_EQ(k.button->geometry(), QRect(k.x, k.y, k.w, 17));
    EXPECT_EQ(Utf8(k.button->text()), k.caption);
    EXPECT_FALSE(k.button->isHidden());
    EXPECT_FALSE(k.button->isChecked());
    EXPECT_GE(k.button->width(), k.button->sizeHint().width()) << "caption cut off";
    EXPECT_LE(k.button->geometry().bottom(), k.button->parentWidget()->height() - 4);
  }
  EXPECT_TRUE(c.RadioButton17->isHidden());  // silicon's antimony is the stored button
  for (QRadioButton* stored : {c.RadioButton9, c.RadioButton10, c.RadioButton11}) {
    EXPECT_TRUE(stored->isChecked()) << Utf8(stored->objectName());
  }
  // The widest caption of every material fits too.
  for (QRadioButton* material : {c.RadioButton12, c.RadioButton13, c.RadioButton11}) {
    material->setChecked(true);
    for (QRadioButton* b : {c.RadioButton14, c.RadioButton15, c.RadioButton16, c.RadioButton17,
                            c.RadioButton18, c.RadioButton19, c.RadioButton20, c.RadioButton21}) {
      EXPECT_GE(b->width(), b->sizeHint().width()) << Utf8(b->text());
    }
  }
}

TEST_F(MaterialsWindowTest, KeyboardVisitsEachBoxsNewButtonsAfterItsStoredOne) {
  const std::vector<std::string> expected = {
      "RadioButton8",  "RadioButton9",  "RadioButton14", "RadioButton15", "RadioButton16",
      "RadioButton17", "RadioButton10", "RadioButton18", "RadioButton19", "RadioButton20",
      "RadioButton21", "RadioButton11", "RadioButton12", "RadioButton13", "Memo1"};
  std::vector<std::string> chain;
  QWidget* w = c.RadioButton8;
  do {
    const std::string name = Utf8(w->objectName());
    if (std::find(expected.begin(), expected.end(), name) != expected.end()) chain.push_back(name);
    w = w->nextInFocusChain();
  } while (w != c.RadioButton8 && chain.size() < expected.size());
  EXPECT_EQ(chain, expected);
}

TEST_F(MaterialsWindowTest, PickingASpeciesWritesItsEnergyAsAPresetWritesItsTexts) {
  Show();
  c.Edit1->setText(QStringLiteral("50"));
  c.RadioButton9->click();  // already selected: nothing runs
  EXPECT_EQ(Utf8(c.Edit1->text()), "50");

  c.RadioButton14->click();  // Ｐ（リン）
  EXPECT_EQ(Utf8(c.Edit1->text()), "45");
  EXPECT_FALSE(c.RadioButton9->isChecked());
  c.RadioButton9->click();  // back to Ｓｂ（アンチモン）, now a species like the others
  EXPECT_EQ(Utf8(c.Edit1->text()), "39");
  c.RadioButton21->click();  // Ｉｎ（インジウム）
  EXPECT_EQ(Utf8(c.Edit2->text()), "160");
  c.RadioButton10->click();  // "Ｐ（リン）" names no acceptor: it takes part in nothing
  EXPECT_EQ(Utf8(c.Edit2->text()), "160");
  EXPECT_TRUE(c.RadioButton10->isChecked());
  EXPECT_EQ(Utf8(c.Edit1->text()), "39");
  EXPECT_EQ(form.ForTests().state.ConditionType, engine::ConditionTypeValue{});  // not touched
  EXPECT_TRUE(platform.Boxes().empty());
}

TEST_F(MaterialsWindowTest, ChangingTheMaterialOffersItsSpeciesWithTheirEnergies) {
  Show();
  const std::vector<QRadioButton*> donors = {c.RadioButton9, c.RadioButton14, c.RadioButton15,
                                             c.RadioButton16, c.RadioButton17};
  const std::vector<QRadioButton*> acceptors = {c.RadioButton10, c.RadioButton18, c.RadioButton19,
                                                c.RadioButton20, c.RadioButton21};
  c.RadioButton15->click();  // silicon's arsenic
  ASSERT_EQ(Utf8(c.Edit1->text()), "54");

  c.RadioButton12->click();  // germanium
  EXPECT_FALSE(c.RadioButton11->isChecked());
  EXPECT_EQ(form.ForTests().state.Material, engine::MaterialValue::Germanium);
  EXPECT_EQ(Offered(donors),
            (std::vector<std::string>{"Ｓｂ（アンチモン）", "Ｐ（リン）", "Ａｓ（ヒ素）"}));
  EXPECT_EQ(Offered(acceptors),
            (std::vector<std::string>{"Ｐ（リン）", "Ｂ（ホウ素）", "Ａｌ（アルミニウム）",
                                      "Ｇａ（ガリウム）", "Ｉｎ（インジウム）"}));
  // The energy a pick wrote follows the material: germanium's phosphorus, checked.
  EXPECT_EQ(Utf8(c.Edit1->text()), "12");
  EXPECT_TRUE(c.RadioButton14->isChecked());
  c.RadioButton15->click();
  EXPECT_EQ(Utf8(c.Edit1->text()), "12.7");
  c.RadioButton9->click();
  EXPECT_EQ(Utf8(c.Edit1->text()), "9.6");
  c.RadioButton18->click();
  EXPECT_EQ(Utf8(c.Edit2->text()), "10.4");
  EXPECT_EQ(Utf8(c.RadioButton18->toolTip()), "イオン化エネルギー 10.4 meV");

  c.RadioButton13->click();  // gallium arsenide
  EXPECT_EQ(Offered(donors),
            (std::vector<std::string>{"Ｓｂ（アンチモン）", "Ｓｉ（シリコン）", "Ｓｎ（スズ）",
                                      "Ｓ（硫黄）", "Ｓｅ（セレン）"}));
  EXPECT_EQ(Utf8(c.Edit1->text()), "5.8");
  EXPECT_EQ(Utf8(c.Edit2->text()), "26");
  c.RadioButton15->click();
  EXPECT_EQ(Utf8(c.Edit1->text()), "6");
  c.RadioButton9->click();  // antimony is no donor in gallium arsenide
  EXPECT_EQ(Utf8(c.Edit1->text()), "6");
  c.RadioButton21->click();
  EXPECT_EQ(Utf8(c.Edit2->text()), "31");

  c.RadioButton11->click();  // back to silicon, its presets' energies
  EXPECT_EQ(form.ForTests().state.Material, engine::MaterialValue::Silicon);
  EXPECT_EQ(Utf8(c.Edit1->text()), "39");
  EXPECT_EQ(Utf8(c.Edit2->text()), "45");
  EXPECT_EQ(Offered(donors), (std::vector<std::string>{"Ｓｂ（アンチモン）", "Ｐ（リン）",
                                                       "Ａｓ（ヒ素）", "Ｂｉ（ビスマス）"}));
  EXPECT_TRUE(platform.Boxes().empty());
}

TEST_F(MaterialsWindowTest, AnotherMaterialsPresetsAndSpeciesWriteItsEnergiesWhereNoneWasTyped) {
  Show();
  QTest::keyClicks(c.Edit2, QStringLiteral("50"));  // typed over; ΔED1 holds the layout's "39"
  c.RadioButton12->click();                         // germanium
  EXPECT_EQ(Utf8(c.Edit1->text()), "12");
  EXPECT_EQ(Utf8(c.Edit2->text()), "50");
  EXPECT_TRUE(c.RadioButton14->isChecked());  // germanium's phosphorus
  for (QRadioButton* b :
       {c.RadioButton10, c.RadioButton18, c.RadioButton19, c.RadioButton20, c.RadioButton21}) {
    EXPECT_FALSE(b->isChecked()) << Utf8(b->objectName());  // no acceptor was written
  }
  // "Ｐ（リン）" names no acceptor: in its place, out of use; germanium has antimony.
  EXPECT_FALSE(c.RadioButton10->isEnabled());
  EXPECT_TRUE(c.RadioButton9->isEnabled());

  c.RadioButton4->click();  // two donors, two acceptors: germanium's P and B, the deep levels
  const std::vector<std::string> preset = {"12",   "2e15", "100", "2e15",
                                           "10.4", "1e15", "100", "1e15"};
  EXPECT_EQ((std::vector<std::string>{Utf8(c.Edit1->text()), Utf8(c.ComboBox1->currentText()),
                                      Utf8(c.Edit3->text()), Utf8(c.ComboBox3->currentText()),
                                      Utf8(c.Edit2->text()), Utf8(c.ComboBox2->currentText()),
                                      Utf8(c.Edit4->text()), Utf8(c.ComboBox4->currentText())}),
            preset);

  // A click on the species already selected writes its energy again.
  c.Edit1->selectAll();
  QTest::keyClicks(c.Edit1, QStringLiteral("20"));
  ASSERT_TRUE(c.RadioButton14->isChecked());
  c.RadioButton14->click();
  EXPECT_EQ(Utf8(c.Edit1->text()), "12");

  c.RadioButton13->click();  // gallium arsenide: no antimony, no phosphorus acceptor
  EXPECT_FALSE(c.RadioButton9->isEnabled());
  EXPECT_FALSE(c.RadioButton10->isEnabled());
  EXPECT_EQ(Utf8(c.Edit1->text()), "5.8");
  EXPECT_EQ(Utf8(c.Edit2->text()), "26");

  c.RadioButton11->click();  // silicon: the boxes as laid out
  EXPECT_TRUE(c.RadioButton9->isEnabled());
  EXPECT_TRUE(c.RadioButton10->isEnabled());
  EXPECT_TRUE(c.RadioButton9->isChecked());
  EXPECT_TRUE(c.RadioButton10->isChecked());
  EXPECT_EQ(Utf8(c.Edit1->text()), "39");
  c.Edit1->selectAll();
  QTest::keyClicks(c.Edit1, QStringLiteral("50"));
  c.RadioButton9->click();  // already selected: nothing runs
  EXPECT_EQ(Utf8(c.Edit1->text()), "50");
  EXPECT_TRUE(platform.Boxes().empty());
}

// The electron and hole densities of the pane row whose temperature reads "300.0".
std::pair<double, double> DensitiesAt300K(const QTextDocument& pane) {
  for (const QString& line : ui::PaneLines(pane)) {
    if (line.startsWith(QStringLiteral("300.0 "))) {
      const QStringList f = line.split(u' ');
      return {f[2].toDouble(), f[3].toDouble()};
    }
  }
  ADD_FAILURE() << "no row at 300.0";
  return {0, 0};
}

TEST_F(MaterialsWindowTest, GermaniumThenAConditionThenRunComputesWithGermaniumsRow) {
  Show();
  c.RadioButton12->click();
  c.RadioButton3->click();  // one donor, one acceptor: "12" 1e16, "10.4" 1e15
  c.Button1->click();
  form.Results().Flush();
  ASSERT_EQ(platform.Boxes().size(), 1u);
  EXPECT_EQ(Utf8(platform.Boxes()[0].text), "計算終了しました");

  const auto [n, p] = DensitiesAt300K(*c.RichEdit1->document());
  // sqrt(n p) is germanium's n_i at 300 K, worked out with mpmath from the model and the
  // germanium constants (0.7437 eV, 4.774e-4 eV/K, 235 K, 4 minima, 0.22, 0.29):
  // 1.7145583591072329e19 m^-3. Silicon's is 6.18e15.
  EXPECT_NEAR(std::sqrt(n * p) / 1.7145583591072329e19, 1.0, 1e-9);
  // Net doping 9e21 m^-3, the donors ionised to within 1 % at 300 K.
  EXPECT_NEAR(n / 9e21, 1.0, 0.01);
  EXPECT_EQ(form.ForTests().state.ValleyCount, 4);
}

class MaterialFilesTest : public WindowTest {
 protected:
  MaterialFilesTest() { Show(); }
  QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
  std::vector<std::string> OfferedDonors() const {
    return Offered(
        {c.RadioButton9, c.RadioButton14, c.RadioButton15, c.RadioButton16, c.RadioButton17});
  }
  QTemporaryDir dir;
};

TEST_F(MaterialFilesTest, ResultFileKeepsTheMaterialAndSelectsItAgainOnLoad) {
  c.RadioButton8->setChecked(true);  // the memo pane, whose text the file is
  c.RadioButton13->click();          // gallium arsenide: ΔED1 follows, silicon's 5.8 meV
  c.Button1->click();
  platform.Answer(Path("gaas.kek"));
  c.NT1->trigger();
  const QByteArray bytes = FileBytes(Path("gaas.kek"));
  EXPECT_TRUE(bytes.endsWith("\r\n5.8\r\n1E16\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\nGaAs"))
      << bytes.right(60).toStdString();
  EXPECT_EQ(bytes.count("\r\n"), 6911);  // 6912 lines: the material line is the last

  c.RadioButton11->click();
  platform.Answer(Path("gaas.kek"));
  c.NT2->trigger();
  EXPECT_TRUE(c.RadioButton13->isChecked());
  EXPECT_EQ(form.ForTests().state.Material, engine::MaterialValue::GalliumArsenide);
  EXPECT_EQ(form.ForTests().state.Eg0, 1.519);
  EXPECT_EQ(OfferedDonors(),
            (std::vector<std::string>{"Ｓｂ（アンチモン）", "Ｓｉ（シリコン）", "Ｓｎ（スズ）",
                                      "Ｓ（硫黄）", "Ｓｅ（セレン）"}));
  EXPECT_EQ(Utf8(platform.Boxes().back().text), "読み込み完了しました");
}

TEST_F(MaterialFilesTest, ParameterFileKeepsTheMaterialAndItsLoadRecomputesWithIt) {
  c.RadioButton8->setChecked(true);
  c.RadioButton12->click();  // germanium: ΔED1 follows, phosphorus's 12 meV
  c.Button1->click();
  form.Results().Flush();
  const QStringList germaniumRows = ui::PaneLines(*c.Memo1->document());
  platform.Answer(Path("ge.ke9"));
  c.N981->trigger();
  EXPECT_EQ(FileBytes(Path("ge.ke9")), "12\r\n1E16\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\nGe\r\n");

  c.RadioButton11->click();
  platform.Answer(Path("ge.ke9"));
  c.N982->trigger();
  form.Results().Flush();
  EXPECT_TRUE(c.RadioButton12->isChecked());
  EXPECT_EQ(form.ForTests().state.Material, engine::MaterialValue::Germanium);
  EXPECT_EQ(OfferedDonors(),
            (std::vector<std::string>{"Ｓｂ（アンチモン）", "Ｐ（リン）", "Ａｓ（ヒ素）"}));
  EXPECT_EQ(ui::PaneLines(*c.Memo1->document()), germaniumRows);
}

TEST_F(MaterialFilesTest, SiliconFilesAreTheBytesOfOldAfterAVisitToGermanium) {
  c.RadioButton12->click();
  c.RadioButton11->click();
  c.Button1->click();
  platform.Answer(Path("si.ke9"));
  c.N981->trigger();
  EXPECT_EQ(FileBytes(Path("si.ke9")), "39\r\n1E16\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n");

  // A silicon file loaded while germanium is selected selects silicon again.
  c.RadioButton12->click();
  platform.Answer(Path("si.ke9"));
  c.N982->trigger();
  EXPECT_TRUE(c.RadioButton11->isChecked());
  EXPECT_EQ(form.ForTests().state.Material, engine::MaterialValue::Silicon);
  EXPECT_EQ(form.ForTests().state.Eg0, 1.17);
}

TEST_F(MaterialFilesTest, AnUnknownMaterialIsRefusedBeforeAnythingChanges) {
  QFile file(Path("inp.ke9"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("39\r\n1E16\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\nInP\r\n");
  file.close();
  c.RadioButton12->click();
  c.Button1->click();
  form.Results().Flush();
  const QString rows = c.RichEdit1->toPlainText();
  platform.ClearLog();

  platform.Answer(Path("inp.ke9"));
  c.N982->trigger();
  ASSERT_EQ(platform.Boxes().size(), 1u);
  EXPECT_EQ(
      Utf8(platform.Boxes()[0].text),
      Utf8(QStringLiteral("ファイル %1 の 10 行目のベース材料名が分かりません（Si、Ge、GaAs、SiC、"
                          "GaN のいずれかです）")
               .arg(Path("inp.ke9"))));
  EXPECT_EQ(Utf8(platform.Boxes()[0].title), "エラー");
  EXPECT_TRUE(c.RadioButton12->isChecked());
  EXPECT_EQ(form.ForTests().state.Material, engine::MaterialValue::Germanium);
  EXPECT_EQ(c.RichEdit1->toPlainText(), rows);
}

// A material file opened under その他の材料: its name on the file material's button, its
// species on offer, its rows those of the same constants built in; saved with the run it
// comes back from the 98 file alone. A file that does not read changes nothing.
TEST_F(MaterialFilesTest, AMaterialFileStandsOnItsButtonAndTravelsWithTheRun) {
  const auto write = [&](const char* name, const char* text) {
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  write("sic.txt",
        "name = my SiC\neg0 = 3.265\nvarshni_alpha = 6.5e-4\nvarshni_beta = 1300\n"
        "valleys = 3\nelectron_mass = 0.39\nhole_mass = 1.0\ndonor N(h) = 61\n"
        "donor N(k) = 126\nacceptor Al = 200\n");
  write("bad.txt", "name = my SiC\neg0 = 3.265\nvalleys = three\n");
  c.RadioButton8->setChecked(true);
  EXPECT_FALSE(c.UserMaterialButton->isEnabled());

  platform.Answer(Path("bad.txt"));
  c.OpenMaterialFile->click();
  ASSERT_EQ(platform.Boxes().size(), 1u);
  EXPECT_EQ(Utf8(platform.Boxes()[0].text),
            Utf8(QStringLiteral("材料ファイル %1 の 3 行目（valleys）：値が正の数ではありません")
                     .arg(Path("bad.txt"))));
  EXPECT_EQ(form.ForTests().state.Material, engine::MaterialValue::Silicon);
  EXPECT_FALSE(c.UserMaterialButton->isEnabled());

  platform.Answer(Path("sic.txt"));
  c.OpenMaterialFile->click();
  EXPECT_TRUE(c.UserMaterialButton->isChecked());
  EXPECT_EQ(Utf8(c.UserMaterialButton->toolTip()), "my SiC");
  EXPECT_TRUE(engine::IsUserMaterial(form.ForTests().state.Material));
  EXPECT_EQ(OfferedDonors(), (std::vector<std::string>{"Ｓｂ（アンチモン）", "N(h)", "N(k)"}));
  c.RadioButton3->click();  // one donor, one acceptor: N(h) and Al as its presets
  EXPECT_EQ(c.Edit1->text(), "61");
  c.Button1->click();
  form.Results().Flush();
  const QStringList mine = ui::PaneLines(*c.Memo1->document());
  platform.Answer(Path("mine.ke9"));
  c.N981->trigger();

  c.SiliconCarbideButton->click();
  c.Button1->click();
  form.Results().Flush();
  EXPECT_EQ(ui::PaneLines(*c.Memo1->document()), mine);

  QFile::remove(Path("sic.txt"));
  c.RadioButton11->click();
  platform.Answer(Path("mine.ke9"));
  c.N982->trigger();
  form.Results().Flush();
  EXPECT_TRUE(c.UserMaterialButton->isChecked());
  EXPECT_EQ(ui::PaneLines(*c.Memo1->document()), mine);
}

}  // namespace
