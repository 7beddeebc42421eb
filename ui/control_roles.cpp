#include "ui/control_roles.h"

#include "ui/result_view.h"
#include "ui_tform1.h"

namespace ui {
namespace {

// The condition buttons top to bottom and the type each selects: the acceptor-only
// condition, second on the screen, is type 6.
constexpr struct {
  QRadioButton* Ui::Form1::*button;
  engine::ConditionTypeValue type;
} kConditionButtons[] = {
    {&Ui::Form1::RadioButton1, engine::ConditionTypeValue::DonorOnly},
    {&Ui::Form1::RadioButton2, engine::ConditionTypeValue::AcceptorOnly},
    {&Ui::Form1::RadioButton3, engine::ConditionTypeValue::OneDonorOneAcceptor},
    {&Ui::Form1::RadioButton4, engine::ConditionTypeValue::TwoDonorsTwoAcceptors},
    {&Ui::Form1::RadioButton5, engine::ConditionTypeValue::OneDonorTwoAcceptors},
    {&Ui::Form1::RadioButton6, engine::ConditionTypeValue::TwoDonorsOneAcceptor},
};

TemperatureFields TemperatureFieldsOf(Ui::Form1& c) { return {c.Edit6, c.Edit7}; }

}  // namespace

ConditionButtons::ConditionButtons(Ui::Form1& controls) {
  for (const auto& entry : kConditionButtons) {
    byType_[static_cast<std::size_t>(engine::ConditionNumber(entry.type) - 1)] =
        controls.*entry.button;
  }
}

QRadioButton* ConditionButtons::ButtonOf(engine::ConditionTypeValue conditionType) const {
  return engine::IsConditionType(conditionType)
             ? byType_[static_cast<std::size_t>(engine::ConditionNumber(conditionType) - 1)]
             : nullptr;
}

engine::ConditionTypeValue ConditionButtons::TypeOf(const QRadioButton* button) const {
  for (std::size_t i = 0; i < byType_.size(); ++i) {
    if (byType_[i] == button) {
      return engine::ConditionTypeValue{static_cast<std::int32_t>(i) + 1};
    }
  }
  return engine::ConditionTypeValue{};
}

ImpurityFields ImpurityFieldsOf(Ui::Form1& c) {
  ImpurityFields fields;
  fields[engine::Donor1] = {c.Edit1, c.ComboBox1};
  fields[engine::Donor2] = {c.Edit3, c.ComboBox3};
  fields[engine::Acceptor1] = {c.Edit2, c.ComboBox2};
  fields[engine::Acceptor2] = {c.Edit4, c.ComboBox4};
  return fields;
}

RunWidgets RunWidgetsOf(Ui::Form1& c) {
  return {.impurities = ImpurityFieldsOf(c),
          .temperatures = TemperatureFieldsOf(c),
          .importantNotice = c.Label32,
          .firstUseHint = c.Label33};
}

FileWidgets FileWidgetsOf(Ui::Form1& c) {
  return {.memo = c.Memo1,
          .rich = c.RichEdit1,
          .parameterBlock = c.Memo3,
          .impurities = ImpurityFieldsOf(c),
          .temperatures = TemperatureFieldsOf(c),
          .conditions = ConditionButtons(c)};
}

MaterialWidgets MaterialWidgetsOf(Ui::Form1& c) {
  const ImpurityFields impurities = ImpurityFieldsOf(c);
  return {
      .materials = {c.RadioButton11, c.RadioButton12, c.RadioButton13, c.SiliconCarbideButton,
                    c.GalliumNitrideButton},
      .userMaterial = c.UserMaterialButton,
      .openMaterialFile = c.OpenMaterialFile,
      .materialGroup = c.BaseMaterial,
      .donors = {.group = c.DonorSpecies,
                 .stored = c.RadioButton9,
                 .offered = {c.RadioButton14, c.RadioButton15, c.RadioButton16, c.RadioButton17},
                 .energy = impurities[engine::Donor1].energy},
      .acceptors = {.group = c.AcceptorSpecies,
                    .stored = c.RadioButton10,
                    .offered = {c.RadioButton18, c.RadioButton19, c.RadioButton20, c.RadioButton21},
                    .energy = impurities[engine::Acceptor1].energy}};
}

ResultWidgets ResultWidgetsOf(Ui::Form1& c) {
  return {.memo = c.Memo1,
          .rich = c.RichEdit1,
          .majority = c.Edit5,
          .type = c.Edit8,
          .linear = c.Chart1,
          .fermi = c.Chart2,
          .log = c.Chart3,
          .unconverged = c.UnconvergedNotice};
}

ComparisonWidgets ComparisonWidgetsOf(Ui::Form1& c) {
  return {.linear = c.Chart1,
          .log = c.Chart3,
          .fermi = c.Chart2,
          .fileMenu = c.FileF1,
          .exit = c.Exit1};
}

}  // namespace ui
