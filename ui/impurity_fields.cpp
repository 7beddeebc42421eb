#include "ui/impurity_fields.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "ui_tform1.h"

namespace ui {
namespace {

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
std::string Text(const QComboBox* combo) { return combo->currentText().toStdString(); }

}  // namespace

void SetUpConcentrationBoxes(Ui::Form1& c) {
  // An editable combo box completes inline by default: "1" would be read as "1e15".
  for (QComboBox* box : {c.ComboBox1, c.ComboBox2, c.ComboBox3, c.ComboBox4}) {
    box->setCompleter(nullptr);
  }
}

engine::ImpurityTexts ReadImpurityFields(const Ui::Form1& c) {
  return {Text(c.Edit1), Text(c.ComboBox1), Text(c.Edit3), Text(c.ComboBox3),
          Text(c.Edit2), Text(c.ComboBox2), Text(c.Edit4), Text(c.ComboBox4)};
}

void WriteImpurityFields(Ui::Form1& c, const engine::ImpurityTexts& t) {
  c.Edit1->setText(QString::fromStdString(t.ed1));
  c.ComboBox1->setEditText(QString::fromStdString(t.nd1));
  c.Edit3->setText(QString::fromStdString(t.ed2));
  c.ComboBox3->setEditText(QString::fromStdString(t.nd2));
  c.Edit2->setText(QString::fromStdString(t.ea1));
  c.ComboBox2->setEditText(QString::fromStdString(t.na1));
  c.Edit4->setText(QString::fromStdString(t.ea2));
  c.ComboBox4->setEditText(QString::fromStdString(t.na2));
}

engine::RunTexts ReadRunFields(const Ui::Form1& c) {
  return {Text(c.Edit6), Text(c.Edit7), ReadImpurityFields(c)};
}

QRadioButton* ConditionButton(Ui::Form1& c, int conditionType) {
  switch (conditionType) {
    case engine::DonorOnly:
      return c.RadioButton1;
    case engine::OneDonorOneAcceptor:
      return c.RadioButton3;
    case engine::OneDonorTwoAcceptors:
      return c.RadioButton5;
    case engine::TwoDonorsTwoAcceptors:
      return c.RadioButton4;
    case engine::TwoDonorsOneAcceptor:
      return c.RadioButton6;
    case engine::AcceptorOnly:
      return c.RadioButton2;
    default:
      return nullptr;
  }
}

}  // namespace ui
