#include "analysis/ionisation_lowering.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/materials.h"
#include "engine/species.h"

namespace analysis {

double LoweredIonisationEnergy(double energyMeV, double concentrationCm3, double alphaEvCm) {
  return std::max(0.0, energyMeV - alphaEvCm * std::cbrt(concentrationCm3) * 1e3);
}

void LowerIonisationEnergies(engine::CalcState& prepared) {
  const engine::MaterialRow& material = engine::MaterialRowOf(prepared.Material);
  for (const engine::Species& s : engine::kSpecies) {
    const double alpha =
        s.kind == engine::DopantKind::Donor ? material.LoweringDonor : material.LoweringAcceptor;
    if (std::isnan(alpha)) {
      throw std::runtime_error(
          "材料 " + std::string(material.name) +
          " には permittivity（比誘電率）がないので、イオン化エネルギーを濃度で下げられません");
    }
    prepared.*s.energy = LoweredIonisationEnergy(
        prepared.*s.energy, prepared.*s.concentration / engine::kPerCm3ToPerM3, alpha);
  }
}

}  // namespace analysis
