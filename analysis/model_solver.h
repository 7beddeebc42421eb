// Charge neutrality for the models beyond the specified one: Fermi-Dirac statistics for the
// bands and ionisation energies lowered by concentration, solved in double precision by GSL's
// Brent root finder on ln(positive / negative charge), which stays finite at any trial level.
// It is the model's root to double precision, not the exact arithmetic of the default rows.
#pragma once

#include "engine/calc_state.h"
#include "engine/carrier_model.h"
#include "engine/sweep.h"

namespace analysis {

// The Brent solve stops once the imbalance is at most this share of the largest of the four
// charge terms (ionised donors, ionised acceptors, electrons, holes), or when no double lies
// between the ends of its bracket.
inline constexpr double kNeutralityTolerance = 1e-12;

// Solves at state.Temp with the record's model (state.Model): Eg, the band edges and levels
// (lowered ones with loweredIonisation), Nc and Nv from the engine's formulas; then Ef, the
// densities, the ionised densities and the charges, Imbalance = |positive - negative|, Step
// the width of the last bracket and Iteration the Brent iterations. The bracket starts from
// the band gap widened by kT, never from the roots of other temperatures, so that each row
// depends on its temperature alone. Throws engine::ArithmeticError where a density is not
// finite.
class ModelSolver final : public engine::ITemperatureSolver {
 public:
  void Solve(engine::CalcState& state) const override;
};

// The solve a sweep of the model needs: none for the default, which the engine's bisection
// solves exactly.
const engine::ITemperatureSolver* SolverFor(const engine::CarrierModel& model);

// The sweep options of a run of the record's model.
engine::SweepOptions SweepOptionsFor(const engine::CalcState& state);

}  // namespace analysis
