// The Run command and the condition presets, driven through the window's controls.
#include <qcustomplot.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <array>
#include <string>
#include <vector>

#include "engine/sweep.h"
#include "support/test_data.h"
#include "support/window_fixture.h"
#include "ui/file_commands.h"

namespace {

using RunCommandTest = WindowTest;

// The default inputs solved at exactly 300 K (the default sweep reaches 299.9999999999997).
constexpr const char* kRowAtExactly300K = "300.0 0.9186616606 9.96855152148887E21 3828560976.73463";

// The pane's lines as the file commands take them, for comparing with UTF-8 rows.
std::vector<std::string> PaneLines(const QTextDocument& pane) {
  std::vector<std::string> lines;
  for (const QString& line : ui::PaneLines(pane)) {
    lines.push_back(line.toStdString());
  }
  return lines;
}

TEST_F(RunCommandTest, RunRightAfterStartFillsTheRichPaneChartsAndJudgement) {
  Show();
  EXPECT_EQ(c.Button1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));  // "実行(&R)"
  c.Button1->click();

  EXPECT_EQ(PaneLines(*c.RichEdit1->document()),
            test_support::TestDataLines("default_run_rows.txt"));
  EXPECT_EQ(PaneLines(*c.Memo1->document()), std::vector<std::string>{engine::kResultHeaderLine});
  EXPECT_FALSE(c.RichEdit1->isHidden());
  EXPECT_TRUE(c.Memo1->isHidden());
  for (const QCPGraph* series : form.Results().Series()) {
    EXPECT_EQ(series->data()->size(), 6901);
  }
  EXPECT_EQ(Utf8(c.Edit5->text()), "電子");
  EXPECT_EQ(Utf8(c.Edit8->text()), "n型");
  ASSERT_EQ(platform.Boxes().size(), 1u);
  EXPECT_EQ(Utf8(platform.Boxes()[0].text), "計算終了しました");
  EXPECT_EQ(Utf8(platform.Boxes()[0].title), "情報");
  EXPECT_EQ(form.ForTests().state.RunCount, 1);
  EXPECT_EQ(form.ForTests().state.PaneMode, engine::PaneModeValue::Rich);
  EXPECT_EQ(form.ForTests().state.ConditionType, engine::ConditionTypeValue::DonorOnly);
}

// Where charge neutrality was not met the rows stay as computed; the notice beside the Run
// button says so, with no box added to the run's one, and goes with the results.
TEST_F(RunCommandTest, ChargeNeutralityNotMetIsNoticedBesideTheRunButton) {
  Show();
  c.Button1->click();
  EXPECT_TRUE(c.UnconvergedNotice->isHidden());  // the default run meets it everywhere

  c.ComboBox1->setEditText(QStringLiteral("1e30"));
  platform.ClearLog();
  c.Button1->click();
  ASSERT_EQ(platform.Boxes().size(), 1u);
  EXPECT_EQ(Utf8(platform.Boxes()[0].text), "計算終了しました");
  EXPECT_EQ(form.Results().Series()[0]->data()->size(), 6901);
  EXPECT_FALSE(c.UnconvergedNotice->isHidden());
  EXPECT_EQ(Utf8(c.UnconvergedNotice->text()),
            "注意：6839 点で電荷中性条件を満たせず（最初は 16.2 K）\n"
            "注意：13.3～700.0 K で Ef がバンド端から 3kT 以内");
  EXPECT_TRUE(c.UnconvergedNotice->toolTip().contains(QStringLiteral("100回の反復でも")));
  // Each notice whole on its line, both within the window.
  const QFontMetrics metrics(c.UnconvergedNotice->font());
  for (const QString& line : c.UnconvergedNotice->text().split(u'\n')) {
    EXPECT_LE(metrics.horizontalAdvance(line), c.UnconvergedNotice->width()) << Utf8(line);
  }
  EXPECT_GE(c.UnconvergedNotice->height(), 2 * metrics.lineSpacing());
  EXPECT_LE(c.UnconvergedNotice->geometry().bottom(), c.ClientArea->height());

  c.Button5->click();
  EXPECT_TRUE(c.UnconvergedNotice->isHidden());
}

// Rows at 10.0 K, 100.0 K, 300.0 K and 700.0 K of each preset's run. Type 1 is the default
// run of default_run_rows.txt; the others are regression pins: carrier-sweep --type N of the
// release build.
struct PresetRows {
  QRadioButton* button;
  engine::ConditionTypeValue type;
  const char* judgement;
  std::array<const char*, 4> rows;
};

TEST_F(RunCommandTest, EveryPresetRunsOnItsTexts) {
  const PresetRows presets[] = {
      {c.RadioButton2,
       engine::ConditionTypeValue::AcceptorOnly,
       "p型",
       {"10.0 0.0238855291 0 57700080380.1134",
        "100.0 0.0534485689 6.4938740968651E-32 3.99815025119319E21",
        "300.0 0.1798120022 3899660901.28052 9.78680154913138E21",
        "700.0 0.4486275024 1.15979425413249E22 2.15484007341917E22"}},
      {c.RadioButton3,
       engine::ConditionTypeValue::OneDonorOneAcceptor,
       "n型",
       {"10.0 1.1322233663 17586.7094295332 0",
        "100.0 1.1062103332 7.07992481754669E21 3.66719774866125E-32",
        "300.0 0.9159368621 8.97168749341035E21 4253960849.36879",
        "700.0 0.4842616706 2.09335164742801E22 1.19386111683462E22"}},
      {c.RadioButton4,
       engine::ConditionTypeValue::TwoDonorsTwoAcceptors,
       "n型",
       {"10.0 1.0968063564 2.52523167183302E-14 0",
        "100.0 1.0756782242 2.0504008442003E20 1.26626383446133E-30",
        "300.0 0.8769330904 1.98553875047353E21 19221587763.34",
        "700.0 0.4711462044 1.68441614423842E22 1.48370172316055E22"}},
      {c.RadioButton5,
       engine::ConditionTypeValue::OneDonorTwoAcceptors,
       "p型",
       {"10.0 0.0461950515 0 0.332482574135247",
        "100.0 0.0600908373 1.40325784847046E-31 1.85022904948638E21",
        "300.0 0.1576979816 1658299676.32733 2.30146624850489E22",
        "700.0 0.4171406726 6.88285085848687E21 3.63101160712266E22"}},
      {c.RadioButton6,
       engine::ConditionTypeValue::TwoDonorsOneAcceptor,
       "n型",
       {"10.0 1.1013763829 5.06586911400834E-12 0",
        "100.0 1.0819109001 4.22510352270385E20 6.14505282819268E-31",
        "300.0 0.9178389201 9.65640921293373E21 3952318766.54741",
        "700.0 0.4860922523 2.15782884255981E22 1.15818784438957E22"}},
  };
  Show();
  c.RadioButton8->setChecked(true);  // rows into the memo pane
  for (const PresetRows& preset : presets) {
    QTest::mouseClick(preset.button, Qt::LeftButton);
    ASSERT_EQ(form.ForTests().state.ConditionType, preset.type);
    c.Button1->click();
    const std::vector<std::string> lines = PaneLines(*c.Memo1->document());
    ASSERT_EQ(lines.size(), 6902u) << engine::ConditionNumber(preset.type);
    EXPECT_EQ(lines[0], engine::kResultHeaderLine);
    // Rows 1, 901, 2901 and 6901 hold 10.0 K, 100.0 K, 300.0 K and 700.0 K.
    const std::size_t at[] = {1, 901, 2901, 6901};
    for (std::size_t i = 0; i < preset.rows.size(); ++i) {
      EXPECT_EQ(lines[at[i]], preset.rows[i]) << engine::ConditionNumber(preset.type);
    }
    EXPECT_EQ(Utf8(c.Edit8->text()), preset.judgement) << engine::ConditionNumber(preset.type);
  }
  QTest::mouseClick(c.RadioButton1, Qt::LeftButton);
  ASSERT_EQ(form.ForTests().state.ConditionType, engine::ConditionTypeValue::DonorOnly);
  c.Button1->click();
  EXPECT_EQ(PaneLines(*c.Memo1->document()), test_support::TestDataLines("default_run_rows.txt"));
  EXPECT_EQ(form.ForTests().state.RunCount, 6);
}

TEST_F(RunCommandTest, ChecksShowTheirMessageAndLeaveOnlyTheHeader) {
  struct Case {
    QRadioButton* preset;  // nullptr: as after start
    QLineEdit* edit;
    const char* text;
    const char* message;
    const char* title;
  };
  const Case cases[] = {
      {c.RadioButton4, c.Edit1, "-1", "△ＥＤ１は０以上の値です", "注意"},
      {c.RadioButton5, c.Edit4, "-100", "△ＥＡ２は０以上の値です", "注意"},
      {nullptr, c.Edit6, "0", "絶対温度は正の数字です", "注意"},
      {nullptr, c.Edit7, "1e16", "温度が大きすぎて0.1K刻みで計算できません", "注意"},
  };
  Show();
  for (const Case& k : cases) {
    if (k.preset != nullptr) {
      k.preset->setChecked(true);
    }
    if (k.preset == c.RadioButton4) {  // every level negative: donor 1 is named
      for (QLineEdit* e : {c.Edit2, c.Edit3, c.Edit4}) e->setText(QStringLiteral("-1"));
    }
    const QString before = k.edit->text();
    k.edit->setText(QString::fromUtf8(k.text));
    platform.ClearLog();
    c.Button1->click();
    ASSERT_EQ(platform.Boxes().size(), 1u) << k.message;
    EXPECT_EQ(Utf8(platform.Boxes()[0].text), k.message);
    EXPECT_EQ(Utf8(platform.Boxes()[0].title), k.title);
    EXPECT_EQ(PaneLines(*c.RichEdit1->document()),
              std::vector<std::string>{engine::kResultHeaderLine});
    EXPECT_EQ(form.Results().Series()[0]->data()->size(), 0);
    k.edit->setText(before);
  }
  EXPECT_EQ(form.ForTests().state.RunCount, 0);
}

TEST_F(RunCommandTest, ErrorsGoToTheExceptionDisplayAndTheWindowStaysUsable) {
  struct Case {
    QRadioButton* preset;
    QWidget* field;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      // Under type 2 an empty acceptor energy fails as text before any level check.
      {c.RadioButton3, c.Edit2, "", "'' は浮動小数点数ではありません"},
      {c.RadioButton1, c.Edit1, "39meV", "'39meV' は浮動小数点数ではありません"},
      {c.RadioButton1, c.ComboBox1, "1e400", "浮動小数点数のオーバーフロー"},
  };
  Show();
  for (const Case& k : cases) {
    k.preset->setChecked(true);
    if (auto* edit = qobject_cast<QLineEdit*>(k.field)) {
      edit->setText(QString::fromUtf8(k.text));
    } else {
      qobject_cast<QComboBox*>(k.field)->setEditText(QString::fromUtf8(k.text));
    }
    platform.ClearLog();
    c.Button1->click();
    ASSERT_EQ(platform.Boxes().size(), 1u) << k.message;
    EXPECT_TRUE(platform.Boxes()[0].isException);
    EXPECT_EQ(Utf8(platform.Boxes()[0].text), k.message);
    c.RadioButton2->setChecked(true);  // back to clean preset texts for the next case
  }
  // " 39 " reads as 39, and a run after the errors completes.
  c.RadioButton1->setChecked(true);
  c.Edit1->setText(QStringLiteral(" 39 "));
  c.Edit6->setText(QStringLiteral("300"));
  c.Edit7->setText(QStringLiteral("300"));
  platform.ClearLog();
  c.Button1->click();
  ASSERT_EQ(platform.Boxes().size(), 1u);
  EXPECT_EQ(Utf8(platform.Boxes()[0].text), "計算終了しました");
  EXPECT_EQ(PaneLines(*c.RichEdit1->document()).at(1), kRowAtExactly300K);
}

TEST_F(RunCommandTest, TheSecondRunHidesTheNoticesEvenWhenItStopsAtACheck) {
  Show();
  c.Edit6->setText(QStringLiteral("300"));
  c.Edit7->setText(QStringLiteral("300"));
  c.Button1->click();
  EXPECT_TRUE(c.Label32->isVisible());
  EXPECT_TRUE(c.Label33->isVisible());
  c.Edit6->setText(QStringLiteral("-1"));
  c.Button1->click();
  EXPECT_FALSE(c.Label32->isVisible());
  EXPECT_FALSE(c.Label33->isVisible());
}

TEST_F(RunCommandTest, PresetsWriteTheFieldsOnlyWhenTheirButtonBecomesSelected) {
  Show();
  c.Edit2->setText(QStringLiteral("typed"));
  QTest::mouseClick(c.RadioButton1, Qt::LeftButton);  // already selected: nothing runs
  EXPECT_EQ(c.Edit2->text(), QStringLiteral("typed"));
  EXPECT_FALSE(form.ForTests().state.ConditionChosen);
  EXPECT_EQ(form.ForTests().state.ConditionType, engine::ConditionTypeValue{});

  QTest::mouseClick(c.RadioButton2, Qt::LeftButton);
  EXPECT_EQ(form.ForTests().state.ConditionType, engine::ConditionTypeValue::AcceptorOnly);
  EXPECT_TRUE(form.ForTests().state.ConditionChosen);
  EXPECT_EQ(Utf8(c.Edit1->text()), "設定なし");
  EXPECT_EQ(Utf8(c.ComboBox4->currentText()), "設定なし");
  EXPECT_EQ(Utf8(c.Edit2->text()), "45");
  EXPECT_EQ(Utf8(c.ComboBox2->currentText()), "1e16");

  QTest::mouseClick(c.RadioButton5, Qt::LeftButton);
  EXPECT_EQ(form.ForTests().state.ConditionType, engine::ConditionTypeValue::OneDonorTwoAcceptors);
  EXPECT_EQ(Utf8(c.Edit4->text()), "100");
  EXPECT_EQ(Utf8(c.ComboBox4->currentText()), "2e16");

  QTest::mouseClick(c.RadioButton1, Qt::LeftButton);
  EXPECT_EQ(form.ForTests().state.ConditionType, engine::ConditionTypeValue::DonorOnly);
  EXPECT_EQ(Utf8(c.Edit2->text()), "設定なし");
  EXPECT_EQ(form.ForTests().state.RunCount, 0);
  EXPECT_TRUE(platform.Boxes().empty());
}

TEST_F(RunCommandTest, SiliconIsSelectedAtStartAndTheMaterialHandlerSetsTheSameConstants) {
  Show();
  QTest::mouseClick(c.RadioButton11, Qt::LeftButton);
  EXPECT_FALSE(form.ForTests().state.MaterialSet);  // the only button of its group: nothing runs
  form.RadioButton11Click();
  EXPECT_TRUE(form.ForTests().state.MaterialSet);
  EXPECT_EQ(form.ForTests().state.Eg0, 1.17);
  EXPECT_EQ(form.ForTests().state.MassRatioH, 0.55);
  c.Edit6->setText(QStringLiteral("300"));
  c.Edit7->setText(QStringLiteral("300"));
  c.Button1->click();
  EXPECT_EQ(PaneLines(*c.RichEdit1->document()).at(1), kRowAtExactly300K);
}

}  // namespace
