// Every text a user might type into a field the Run command reads, through the window.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <vector>

#include "support/window_fixture.h"

namespace {

// The refusal of a text that is not a number; a full-width "３９" is named as such.
std::string NotANumber(const std::string& text) {
  std::string message = "'" + text + "' は浮動小数点数ではありません";
  if (text == "３９") message += "\n全角の数字・記号・空白が含まれています。半角で入力してください";
  return message;
}

using BadInputTest = WindowTest;

enum class Outcome { Completed, NotANumber, Overflow, NotPositive };

struct Text {
  std::string text;
  Outcome asTemperature;
  Outcome asLevelOrConcentration;
};

const std::vector<Text>& Texts() {
  static const std::vector<Text> texts = {
      {"", Outcome::NotANumber, Outcome::NotANumber},
      {"abc", Outcome::NotANumber, Outcome::NotANumber},
      {"設定なし", Outcome::NotANumber, Outcome::NotANumber},
      {"３９", Outcome::NotANumber, Outcome::NotANumber},
      {"1..2", Outcome::NotANumber, Outcome::NotANumber},
      {"1e", Outcome::Completed, Outcome::Completed},  // exponent 0: reads as 1
      {"1e400", Outcome::Overflow, Outcome::Overflow},
      {"-0", Outcome::NotPositive, Outcome::Completed},  // not negative, not positive
      {" 39 ", Outcome::Completed, Outcome::Completed},
      {"39meV", Outcome::NotANumber, Outcome::NotANumber},
      {std::string(10000, '1'), Outcome::NotANumber, Outcome::NotANumber},  // beyond extended
  };
  return texts;
}

void SetText(QWidget* field, const std::string& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    edit->setText(QString::fromStdString(text));
  } else {
    qobject_cast<QComboBox*>(field)->setEditText(QString::fromStdString(text));
  }
}

QString TextOf(QWidget* field) {
  if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    return edit->text();
  }
  return qobject_cast<QComboBox*>(field)->currentText();
}

TEST_F(BadInputTest, EveryFieldTheRunReadsGivesTheValueOrTheRightMessage) {
  Show();
  c.RadioButton4->setChecked(true);  // two donors and two acceptors: every field is read
  c.Edit6->setText(QStringLiteral("300"));
  c.Edit7->setText(QStringLiteral("300"));
  const std::vector<QWidget*> fields = {c.Edit6, c.Edit7,     c.Edit1, c.ComboBox1,
                                        c.Edit3, c.ComboBox3, c.Edit2, c.ComboBox2,
                                        c.Edit4, c.ComboBox4};
  for (QWidget* field : fields) {
    const bool isTemperature = field == c.Edit6 || field == c.Edit7;
    const QString good = TextOf(field);
    for (const Text& t : Texts()) {
      SetText(field, t.text);
      if (field == c.Edit7) {
        c.Edit6->setText(QStringLiteral("1"));  // so that an end of 1 K is not below the start
      }
      platform.ClearLog();
      c.PageControl1->setCurrentWidget(c.TabSheet4);  // 実行 is pressed below any tab
      c.Button1->setFocus();
      c.Button1->click();

      const Outcome expected = isTemperature ? t.asTemperature : t.asLevelOrConcentration;
      const std::string where =
          field->objectName().toStdString() + " '" + t.text.substr(0, 12) + "'";
      ASSERT_EQ(platform.Boxes().size(), 1u) << where;
      const platform::LoggedBox& box = platform.Boxes()[0];
      if (expected == Outcome::NotANumber || expected == Outcome::Overflow) {
        // The message keeps its words; the refused field is shown, focused and selected.
        EXPECT_TRUE(c.PageControl1->currentWidget()->isAncestorOf(field)) << where;
        EXPECT_EQ(form.focusWidget(), field) << where;
      }
      switch (expected) {
        case Outcome::Completed:
          EXPECT_EQ(Utf8(box.text), "計算終了しました") << where;
          break;
        case Outcome::NotANumber:
          EXPECT_TRUE(box.isException) << where;
          EXPECT_EQ(Utf8(box.text), NotANumber(t.text)) << where;
          break;
        case Outcome::Overflow:
          EXPECT_TRUE(box.isException) << where;
          EXPECT_EQ(Utf8(box.text), "浮動小数点数のオーバーフロー") << where;
          break;
        case Outcome::NotPositive:
          EXPECT_FALSE(box.isException) << where;
          EXPECT_EQ(Utf8(box.text), "絶対温度は正の数字です") << where;
          break;
      }
      SetText(field, good.toStdString());
      c.Edit6->setText(QStringLiteral("300"));
    }
  }
  // Still usable: a plain run completes and counts.
  const int runs = form.ForTests().state.RunCount;
  platform.ClearLog();
  c.Button1->click();
  ASSERT_EQ(platform.Boxes().size(), 1u);
  EXPECT_EQ(Utf8(platform.Boxes()[0].text), "計算終了しました");
  EXPECT_EQ(form.ForTests().state.RunCount, runs + 1);
  EXPECT_TRUE(c.Button1->isEnabled());
}

TEST_F(BadInputTest, EveryFieldTheSavesReadGivesTheValueOrTheRightMessage) {
  Show();
  c.RadioButton4->setChecked(true);  // every impurity field is read by a save
  const std::vector<QWidget*> fields = {c.Edit1, c.ComboBox1, c.Edit3, c.ComboBox3,
                                        c.Edit2, c.ComboBox2, c.Edit4, c.ComboBox4};
  for (QAction* save : {c.NT1, c.N981}) {
    for (QWidget* field : fields) {
      const QString good = TextOf(field);
      for (const Text& t : Texts()) {
        SetText(field, t.text);
        const std::string where = save->objectName().toStdString() + " " +
                                  field->objectName().toStdString() + " '" + t.text.substr(0, 12) +
                                  "'";
        const Outcome expected = t.asLevelOrConcentration;
        if (expected == Outcome::Completed) {
          platform.Answer(platform::CancelledDialog{});
        }
        platform.ClearLog();
        c.PageControl1->setCurrentWidget(c.TabSheet3);
        save->trigger();
        if (expected != Outcome::Completed) {
          EXPECT_TRUE(c.PageControl1->currentWidget()->isAncestorOf(field)) << where;
          EXPECT_EQ(form.focusWidget(), field) << where;
        }
        if (expected == Outcome::Completed) {
          // The values were read and the dialog offered; cancelled, it reports nothing.
          EXPECT_EQ(platform.Dialogs().size(), 1u) << where;
          EXPECT_TRUE(platform.Boxes().empty()) << where;
        } else {
          ASSERT_EQ(platform.Boxes().size(), 1u) << where;
          const platform::LoggedBox& box = platform.Boxes()[0];
          EXPECT_TRUE(platform.Dialogs().empty()) << where;
          EXPECT_TRUE(box.isException) << where;
          EXPECT_EQ(Utf8(box.text), expected == Outcome::Overflow
                                        ? std::string("浮動小数点数のオーバーフロー")
                                        : NotANumber(t.text))
              << where;
        }
        SetText(field, good.toStdString());
      }
    }
  }
  EXPECT_EQ(platform.PendingAnswers(), 0u);
}

}  // namespace
