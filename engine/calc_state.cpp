#include "engine/calc_state.h"

namespace engine {
namespace {

void AssignSiliconBand(CalcState& state) {
  state.VarshniAlpha = 4.73e-4;
  state.VarshniBeta = 636;
  state.Eg0 = 1.17;
  state.MassRatioE = 0.33;
  state.MassRatioH = 0.55;
}

}  // namespace

void PrepareConstants(CalcState& state) {
  state.ElectronMass = 9.109e-31;
  if (state.MaterialSet != 1) {
    AssignSiliconBand(state);
  }
  state.PiValue = 3.1415;
  state.ValleyCount = 6;
  state.PlanckH = 6.626e-34;
  state.BoltzmannK = 1.381e-23;
  state.ElemCharge = 1.602e-19;
  // Extended product, rounded to a double when stored.
  state.EffMassE =
      static_cast<double>(static_cast<long double>(state.MassRatioE) * state.ElectronMass);
  state.EffMassH =
      static_cast<double>(static_cast<long double>(state.MassRatioH) * state.ElectronMass);
}

void SelectSilicon(CalcState& state) {
  AssignSiliconBand(state);
  state.ValleyCount = 6;
  state.MaterialSet = 1;
}

}  // namespace engine
