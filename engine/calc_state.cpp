#include "engine/calc_state.h"

#include "engine/materials.h"
#include "engine/measured_constants.h"

namespace engine {
namespace {

void AssignBand(CalcState& state, const MaterialRow& row) {
  state.VarshniAlpha = row.VarshniAlpha;
  state.VarshniBeta = row.VarshniBeta;
  state.Eg0 = row.Eg0;
  state.MassRatioE = row.MassRatioE;
  state.MassRatioH = row.MassRatioH;
}

}  // namespace

void PrepareConstants(CalcState& state) {
  const MaterialRow& material = MaterialRowOf(state.Material);
  state.ElectronMass = 9.109e-31;
  // Once MaterialSet, the band fields hold what the selection assigned; for silicon
  // that is the same row, so a silicon run never depends on whether it was selected.
  if (!state.MaterialSet || state.Material != MaterialValue::Silicon) {
    AssignBand(state, material);
  }
  state.PiValue = 3.1415;
  state.ValleyCount = material.ValleyCount;
  state.PlanckH = 6.626e-34;
  state.BoltzmannK = 1.381e-23;
  state.ElemCharge = 1.602e-19;
  // Extended product, rounded to a double when stored.
  state.EffMassE =
      static_cast<double>(static_cast<long double>(state.MassRatioE) * state.ElectronMass);
  state.EffMassH =
      static_cast<double>(static_cast<long double>(state.MassRatioH) * state.ElectronMass);
  if (state.Model.constants == ConstantSet::Measured) AssignMeasuredConstants(state);
}

void SelectMaterial(CalcState& state, MaterialValue material) {
  const MaterialRow& row = MaterialRowOf(material);
  AssignBand(state, row);
  state.ValleyCount = row.ValleyCount;
  state.Material = material;
  state.MaterialSet = true;
}

}  // namespace engine
