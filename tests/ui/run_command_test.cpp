// The Run command and the condition presets, driven through the window's controls.
#include <qcustomplot.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <fstream>
#include <string>
#include <vector>

#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "engine/sweep.h"
#include "ui/file_commands.h"
#include "window_fixture.h"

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

std::vector<std::string> ReferenceLines() {
  std::ifstream in(std::string(CALC_TEST_DATA) + "/default_run_rows.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The rows the engine gives for these field texts, as a fresh window would run them.
class RowSink : public engine::ISweepSink {
 public:
  void AppendResultRow(std::string_view row) override { rows.emplace_back(row); }
  void PlotPoint(double, double, double, double) override {}
  void ShowJudgement(bool) override {}
  void NotifyCompletion() override {}
  std::vector<std::string> rows{engine::kResultHeaderLine};
};
class NoSteps : public engine::IRunSteps {
 public:
  void HideNotices() override {}
  void ShowRichPane() override {}
};
std::vector<std::string> EngineRows(int type) {
  engine::CalcState state;
  state.ConditionType = type;
  state.ConditionChosen = 1.0;
  RowSink sink;
  NoSteps steps;
  EXPECT_FALSE(engine::PrepareRun(state, {"10", "700", engine::PresetTexts(type)}, steps));
  engine::RunSweep(state, sink);
  return sink.rows;
}

TEST_F(RunCommandTest, RunRightAfterStartFillsTheRichPaneChartsAndJudgement) {
  Show();
  EXPECT_EQ(c.Button1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));  // "実行(&R)"
  c.Button1->click();

  EXPECT_EQ(PaneLines(*c.RichEdit1->document()), ReferenceLines());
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
  EXPECT_EQ(form.State().RunCount, 1);
  EXPECT_EQ(form.State().PaneMode, engine::PaneRich);
  EXPECT_EQ(form.State().ConditionType, engine::DonorOnly);
}

TEST_F(RunCommandTest, EveryPresetRunsTheEngineOnItsTexts) {
  Show();
  c.RadioButton8->setChecked(true);  // rows into the memo pane
  for (QRadioButton* button : {c.RadioButton2, c.RadioButton3, c.RadioButton4, c.RadioButton5,
                               c.RadioButton6, c.RadioButton1}) {
    QTest::mouseClick(button, Qt::LeftButton);
    const int type = form.State().ConditionType;
    c.Button1->click();
    EXPECT_EQ(PaneLines(*c.Memo1->document()), EngineRows(type)) << "type " << type;
  }
  EXPECT_EQ(form.State().RunCount, 6);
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
  EXPECT_EQ(form.State().RunCount, 0);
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
  EXPECT_EQ(form.State().ConditionChosen, 0.0);
  EXPECT_EQ(form.State().ConditionType, 0);

  QTest::mouseClick(c.RadioButton2, Qt::LeftButton);
  EXPECT_EQ(form.State().ConditionType, engine::AcceptorOnly);
  EXPECT_EQ(form.State().ConditionChosen, 1.0);
  EXPECT_EQ(Utf8(c.Edit1->text()), "設定なし");
  EXPECT_EQ(Utf8(c.ComboBox4->currentText()), "設定なし");
  EXPECT_EQ(Utf8(c.Edit2->text()), "45");
  EXPECT_EQ(Utf8(c.ComboBox2->currentText()), "1e16");

  QTest::mouseClick(c.RadioButton5, Qt::LeftButton);
  EXPECT_EQ(form.State().ConditionType, engine::OneDonorTwoAcceptors);
  EXPECT_EQ(Utf8(c.Edit4->text()), "100");
  EXPECT_EQ(Utf8(c.ComboBox4->currentText()), "2e16");

  QTest::mouseClick(c.RadioButton1, Qt::LeftButton);
  EXPECT_EQ(form.State().ConditionType, engine::DonorOnly);
  EXPECT_EQ(Utf8(c.Edit2->text()), "設定なし");
  EXPECT_EQ(form.State().RunCount, 0);
  EXPECT_TRUE(platform.Boxes().empty());
}

TEST_F(RunCommandTest, SiliconIsSelectedAtStartAndTheMaterialHandlerSetsTheSameConstants) {
  Show();
  QTest::mouseClick(c.RadioButton11, Qt::LeftButton);
  EXPECT_EQ(form.State().MaterialSet, 0);  // the only button of its group: nothing runs
  form.RadioButton11Click();
  EXPECT_EQ(form.State().MaterialSet, 1);
  EXPECT_EQ(form.State().Eg0, 1.17);
  EXPECT_EQ(form.State().MassRatioH, 0.55);
  c.Edit6->setText(QStringLiteral("300"));
  c.Edit7->setText(QStringLiteral("300"));
  c.Button1->click();
  EXPECT_EQ(PaneLines(*c.RichEdit1->document()).at(1), kRowAtExactly300K);
}

}  // namespace
