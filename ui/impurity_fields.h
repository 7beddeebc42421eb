// The eight impurity input fields of the "設定1" tab, and the six condition buttons.
#pragma once

#include "engine/run_inputs.h"

class QRadioButton;

namespace Ui {
class Form1;
}

namespace ui {

// The concentration boxes read exactly what was typed: no completion fills in an item.
void SetUpConcentrationBoxes(Ui::Form1& controls);

// The texts the user typed (or a preset wrote) into Edit1..4 and ComboBox1..4.
engine::ImpurityTexts ReadImpurityFields(const Ui::Form1& controls);

// Writes every one of the eight fields.
void WriteImpurityFields(Ui::Form1& controls, const engine::ImpurityTexts& texts);

// The temperature fields Edit6 and Edit7 with the impurity fields, as the Run command reads them.
engine::RunTexts ReadRunFields(const Ui::Form1& controls);

// The radio button of a condition type 1 to 6 (the screen order differs from the type
// numbers); nullptr for any other value.
QRadioButton* ConditionButton(Ui::Form1& controls, int conditionType);

}  // namespace ui
