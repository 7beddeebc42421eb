// Keyboard and mouse input as a user gives it: lone radio buttons, Tab, the combo boxes.
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <string>
#include <vector>

#include "support/window_fixture.h"
#include "ui/impurity_fields.h"

namespace {

class WindowInputTest : public WindowTest {
 protected:
  void ShowActive() {
    Show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  // The controls Tab visits on a tab, from its tab bar round to the tab bar again.
  std::vector<std::string> TabStops(QWidget* sheet) {
    c.PageControl1->setCurrentWidget(sheet);
    c.PageControl1->tabBar()->setFocus(Qt::TabFocusReason);
    std::vector<std::string> stops;
    for (int i = 0; i < 30; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      if (focus == nullptr || focus == c.PageControl1->tabBar()) break;
      stops.push_back(Utf8(focus->objectName()));
    }
    return stops;
  }
};

TEST_F(WindowInputTest, LoneRadioButtonsStaySelectedWhateverTheUserDoes) {
  ShowActive();
  c.PageControl1->setCurrentWidget(c.TabSheet2);
  for (QRadioButton* lone : {c.RadioButton9, c.RadioButton10, c.RadioButton11}) {
    SCOPED_TRACE(Utf8(lone->objectName()));
    QTest::mouseClick(lone, Qt::LeftButton);
    EXPECT_TRUE(lone->isChecked());
    QTest::mouseClick(lone, Qt::LeftButton);
    EXPECT_TRUE(lone->isChecked());
    QTest::keyClick(lone, Qt::Key_Space);
    EXPECT_TRUE(lone->isChecked());
  }
  // The arrow keys move within the operating-system pair and never reach the lone buttons.
  c.RadioButton8->setFocus();
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up}) {
    QTest::keyClick(QApplication::focusWidget(), key);
  }
  EXPECT_TRUE(c.RadioButton7->isChecked());
  for (QRadioButton* lone : {c.RadioButton9, c.RadioButton10, c.RadioButton11}) {
    EXPECT_TRUE(lone->isChecked()) << Utf8(lone->objectName());
  }
  EXPECT_FALSE(form.ForTests().state.MaterialSet);  // RadioButton11Click never ran
}

TEST_F(WindowInputTest, TabVisitsEachTabInTheLayoutOrder) {
  ShowActive();
  using Stops = std::vector<std::string>;
  struct Step {
    const char* what;
    std::function<void()> action;
    QWidget* sheet;
    Stops stops;
  };
  const Step steps[] = {
      {"start", [] {}, c.TabSheet1,
       Stops{"RadioButton1", "Edit1", "ComboBox3", "Edit3", "ComboBox2", "ComboBox4", "Edit2",
             "Edit4", "ComboBox1", "Button1", "Button5"}},
      {"start", [] {}, c.TabSheet2,
       Stops{"Edit6", "Edit7", "Edit9", "RadioButton7", "RadioButton9", "RadioButton10",
             "RadioButton11", "OpenMaterialFile", "Button1", "Button5"}},
      {"start", [] {}, c.TabSheet3, Stops{"Memo1", "Edit5", "Edit8", "Button1", "Button5"}},
      {"start", [] {}, c.TabSheet4, Stops{"Chart1", "Button3", "Button4", "Button1", "Button5"}},
      {"start", [] {}, c.TabSheet5, Stops{"Chart2", "Button1", "Button5"}},
      // The selected button is its group's one stop, also when code selects it.
      {"condition chosen by code", [this] { c.RadioButton5->setChecked(true); }, c.TabSheet1,
       Stops{"Edit1", "ComboBox3", "Edit3", "ComboBox2", "ComboBox4", "Edit2", "Edit4", "ComboBox1",
             "RadioButton5", "Button1", "Button5"}},
      {"windows NT chosen", [this] { QTest::mouseClick(c.RadioButton8, Qt::LeftButton); },
       c.TabSheet2,
       Stops{"Edit6", "Edit7", "Edit9", "RadioButton8", "RadioButton9", "RadioButton10",
             "RadioButton11", "OpenMaterialFile", "Button1", "Button5"}},
      {"windows 98 chosen again", [this] { c.RadioButton7->setChecked(true); }, c.TabSheet3,
       Stops{"RichEdit1", "Edit5", "Edit8", "Button1", "Button5"}},
      {"logarithmic chart", [this] { c.Button3->click(); }, c.TabSheet4,
       Stops{"Button3", "Button4", "Chart3", "Button1", "Button5"}},
      {"all panels open",
       [this] {
         c.U1->trigger();
         c.About1->trigger();
         c.Button7->click();
       },
       c.TabSheet5,
       Stops{"Chart2", "Button1", "Memo2", "Button2", "Button5", "Button6", "Button7", "Memo4",
             "Button8"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.action();
    EXPECT_EQ(TabStops(step.sheet), step.stops) << Utf8(step.sheet->objectName());
  }
}

TEST_F(WindowInputTest, EnterOrSpaceOnAFocusedOkClosesItsPanel) {
  ShowActive();
  const struct {
    QAction* open;
    QPushButton* ok;
    QWidget* panel;
  } cases[] = {{c.U1, c.Button2, c.Panel1}, {c.About1, c.Button6, c.Panel2}};
  for (const auto& k : cases) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
      SCOPED_TRACE(Utf8(k.ok->objectName()) + " " + std::to_string(key));
      k.open->trigger();
      k.ok->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(k.ok->hasFocus());
      QTest::keyClick(k.ok, key);
      EXPECT_FALSE(k.panel->isVisible());
    }
  }
  c.About1->trigger();
  c.Button7->click();
  c.Button8->setFocus(Qt::TabFocusReason);
  QTest::keyClick(c.Button8, Qt::Key_Return);
  EXPECT_FALSE(c.Panel3->isVisible());
  EXPECT_TRUE(c.Panel2->isVisible());
}

// A panel opens with the focus on its O K, so Enter closes it at once; closing the history
// hands the focus back to the version panel under it.
TEST_F(WindowInputTest, APanelOpensWithTheFocusOnItsOk) {
  ShowActive();
  c.U1->trigger();
  EXPECT_TRUE(c.Button2->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(c.Panel1->isVisible());

  c.About1->trigger();
  EXPECT_TRUE(c.Button6->hasFocus());
  c.Button7->click();
  EXPECT_TRUE(c.Button8->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(c.Panel3->isVisible());
  EXPECT_TRUE(c.Button6->hasFocus());
  // Help opened under the version panel leaves the focus on the panel in view.
  c.U1->trigger();
  EXPECT_TRUE(c.Button6->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(c.Panel2->isVisible());
  EXPECT_TRUE(c.Button2->hasFocus());
}

TEST_F(WindowInputTest, TabInATextPaneMovesTheFocusAndLeavesTheTextAsItIs) {
  ShowActive();
  c.PageControl1->setCurrentWidget(c.TabSheet3);
  const auto text = [](QWidget* pane) {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(pane)) return memo->toPlainText();
    return qobject_cast<QTextEdit*>(pane)->toPlainText();
  };
  for (QWidget* pane : std::initializer_list<QWidget*>{c.Memo1, c.RichEdit1, c.Memo2, c.Memo4}) {
    SCOPED_TRACE(Utf8(pane->objectName()));
    if (pane == c.Memo2) c.U1->trigger();
    if (pane == c.Memo4) {
      c.About1->trigger();
      c.Button7->click();
    }
    pane->show();  // the rich pane shares the memo's place and is hidden at start
    pane->setFocus();
    ASSERT_TRUE(pane->hasFocus());
    const QString before = text(pane);
    QTest::keyClick(pane, Qt::Key_Tab);
    EXPECT_EQ(Utf8(text(pane)), Utf8(before));
    EXPECT_FALSE(pane->hasFocus());
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_Backtab);
    EXPECT_EQ(Utf8(text(pane)), Utf8(before));
    EXPECT_FALSE(pane->hasFocus());
  }
}

TEST_F(WindowInputTest, ConcentrationBoxesReadWhatWasTypedAndKeepTheirFourItems) {
  ShowActive();
  c.PageControl1->setCurrentWidget(c.TabSheet1);
  QComboBox* boxes[] = {c.ComboBox1, c.ComboBox2, c.ComboBox3, c.ComboBox4};
  for (const char* typed : {"1", "2", "3e15", "1e1"}) {
    for (QComboBox* box : boxes) {
      SCOPED_TRACE(Utf8(box->objectName()) + " typed " + typed);
      QStringList items;
      for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
      box->setFocus();
      QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(box, QString::fromLatin1(typed));
      EXPECT_EQ(Utf8(box->currentText()), typed);
      QTest::keyClick(box, Qt::Key_Return);
      EXPECT_EQ(Utf8(box->currentText()), typed);
      QStringList after;
      for (int i = 0; i < box->count(); ++i) after << box->itemText(i);
      EXPECT_EQ(after, items);
    }
    const engine::ImpurityTexts read = ui::ReadImpurityFields(ui::ImpurityFieldsOf(c));
    EXPECT_EQ(read.nd1, typed);
    EXPECT_EQ(read.na1, typed);
    EXPECT_EQ(read.nd2, typed);
    EXPECT_EQ(read.na2, typed);
  }
}

}  // namespace
