// The bisection for the Fermi level with every pass in x87 extended precision: the reference
// a faster solve must reproduce bit for bit, and the passes such a solve falls back on.
#pragma once

#include "engine/calc_state.h"

namespace engine {

// A solve ends after this many passes, met charge neutrality or not.
inline constexpr double kMaxPasses = 100;

// The band gap and band levels at s.Temp, the Fermi level at mid-gap and the first step.
void SetUpSolve(CalcState& s);

// kT as every pass forms it.
long double ThermalEnergy(const CalcState& s);

// One pass at s.Ef in extended precision; leaves the densities and charges of the pass in
// the record and returns true when the stop test is met. Evaluates Nv and Nc only when
// densitiesOfStates is set. A fault is left in the flags for the caller's FaultWatch.
bool ExactPass(CalcState& s, bool densitiesOfStates);

// Halves the step and moves the Fermi level by it, down or up; the next pass.
void MoveFermiLevel(CalcState& s, bool down);

// The whole bisection at s.Temp. A fault throws its ArithmeticError from the formula where
// it arises, with the record as the passes before it left it.
void SolveExact(CalcState& state);

// Where a solve ended at the pass cap: whether charge neutrality lies within a unit of the
// Fermi level, that is whether the exact pass at the neighbouring double on the side the
// last pass pointed to turns back or stops. Most solves that reach the cap end so, held back
// only by a stop threshold finer than a unit of Ef (96 of the default run); an Ef pinned at
// an end of the gap does not. A fault there counts as not met. Depends on the record alone,
// so the fast and the exact loop judge alike.
bool MetAtTheCap(const CalcState& s);

}  // namespace engine
