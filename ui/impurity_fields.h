// The eight impurity input fields of the 設定1 tab and the two temperature fields, as texts.
#pragma once

#include <exception>

#include "engine/run_inputs.h"
#include "ui/control_roles.h"

namespace ui {

// The concentration boxes read exactly what was typed: no completion fills in an item.
void SetUpConcentrationBoxes(const ImpurityFields& fields);

// The texts the user typed (or a preset or a load wrote).
engine::ImpurityTexts ReadImpurityFields(const ImpurityFields& fields);

// Writes every one of the eight fields.
void WriteImpurityFields(const ImpurityFields& fields, const engine::ImpurityTexts& texts);

// The temperature fields with the impurity fields, as the Run command reads them.
engine::RunTexts ReadRunFields(const RunWidgets& widgets);

// When error is a field's refusal (engine::FieldError), brings that field to view: its tab in
// front, the focus in it and its text selected, so that the message names it by place. The
// temperature fields may be absent (nullptr).
void RevealRefusedField(const ImpurityFields& impurities, const TemperatureFields* temperatures,
                        const std::exception& error);

}  // namespace ui
