#include "analysis/transport.h"

#include <algorithm>
#include <numbers>
#include <stdexcept>

#include "engine/mobility.h"
#include "engine/species.h"

namespace analysis {
namespace {

constexpr double kElementaryCharge = 1.602176634e-19;  // C, exact in the SI

// The Hall factors of the two scattering mechanisms for a parabolic band and Boltzmann
// statistics: acoustic phonons 3 pi / 8 = 1.18, ionised impurities 315 pi / 512 = 1.93 (K.
// Seeger, Semiconductor Physics, 9th ed. (2004), ch. 6).
constexpr double kLatticeHallFactor = 3 * std::numbers::pi / 8;
constexpr double kImpurityHallFactor = 315 * std::numbers::pi / 512;

}  // namespace

double ScatteringHallFactor(double mobility, double latticeMobility) {
  const double lattice = 1 / latticeMobility;
  const double impurity = std::max(0.0, 1 / mobility - lattice);
  return (kLatticeHallFactor * lattice + kImpurityHallFactor * impurity) / (lattice + impurity);
}

Transport TransportAt(const engine::CalcState& s, const HallFactor& factor) {
  const double ionised =
      (s.ND1Ionized + s.ND2Ionized + s.NA1Ionized + s.NA2Ionized) * engine::kPerM3ToPerCm3;
  const engine::MaterialMobility* models = nullptr;
  try {
    models = &engine::MobilityOf(s.Material);
  } catch (const std::invalid_argument& e) {  // a material file without them
    throw std::runtime_error(e.what());
  }
  const double muN = engine::Mobility(models->electrons, s.Temp, ionised);
  const double muP = engine::Mobility(models->holes, s.Temp, ionised);
  const double rN = factor.fromScattering
                        ? ScatteringHallFactor(muN, engine::Mobility(models->electrons, s.Temp, 0))
                        : factor.value;
  const double rP = factor.fromScattering
                        ? ScatteringHallFactor(muP, engine::Mobility(models->holes, s.Temp, 0))
                        : factor.value;
  const double n = s.Nt * engine::kPerM3ToPerCm3;
  const double p = s.Pt * engine::kPerM3ToPerCm3;
  const double conduction = n * muN + p * muP;  // sigma / q
  return {muN, muP,
          (rP * p * muP * muP - rN * n * muN * muN) / (kElementaryCharge * conduction * conduction),
          1 / (kElementaryCharge * conduction)};
}

}  // namespace analysis
