// The measured constant set: exact physical constants and each material's band gap and
// density-of-states masses as measured, silicon's as functions of temperature.
#pragma once

#include "engine/calc_state.h"

namespace engine {

// The physical constants of the set (the SI defining constants and CODATA 2018) and the
// effective masses where they do not depend on temperature; the mass ratios stay the
// material's. Called by PrepareConstants for a record whose model takes the measured set.
void AssignMeasuredConstants(CalcState& state);

// Eg at state.Temp, and the effective masses that depend on temperature (silicon's), for
// the measured set.
void SetMeasuredBand(CalcState& state);

// Silicon's intrinsic density (cm^-3) as P. Misiakos and D. Tsamakis, J. Appl. Phys. 74, 3293
// (1993), measured it: 5.29e19 (T/300)^2.54 exp(-6726/T), as its natural logarithm.
double LogMisiakosTsamakisDensity(double temperature);

}  // namespace engine
