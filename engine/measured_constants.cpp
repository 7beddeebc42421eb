#include "engine/measured_constants.h"

#include <cmath>
#include <numbers>

#include "engine/band_lines.h"
#include "engine/materials.h"
#include "engine/species.h"

namespace engine {
namespace {

// The SI defining constants (exact since 2019) and the electron mass of CODATA 2018.
constexpr double kBoltzmann = 1.380649e-23;            // J/K
constexpr double kElementaryCharge = 1.602176634e-19;  // C
constexpr double kPlanck = 6.62607015e-34;             // J s
constexpr double kElectronMass = 9.1093837015e-31;     // kg

// Germanium's hole density-of-states mass from its measured Nv, 6.0e18 cm^-3 at 300 K (S. M.
// Sze and K. K. Ng, Physics of Semiconductor Devices, 3rd ed. (2007), appendix), where the
// classic 0.29 gives 4.0e18.
constexpr double kGermaniumHoleMass = 0.3852;

// Silicon, after M. A. Green, J. Appl. Phys. 67, 2944 (1990). The transverse electron mass
// grows as the gap shrinks, mt = 0.1905 Eg(0)/Eg(T), with a fixed longitudinal mass 0.9163;
// the gap of that ratio is the Varshni fit of K. Alex, R. Finkbeiner and J. Weber, J. Appl.
// Phys. 79, 6943 (1996): 1.1692 - 4.9e-4 T^2/(T + 655) eV.
constexpr double kSiliconTransverseMass = 0.1905;
constexpr double kSiliconLongitudinalMass = 0.9163;
constexpr double kAlexGap0 = 1.1692;
constexpr double kAlexAlpha = 4.9e-4;
constexpr double kAlexBeta = 655;

double AlexGap(double t) { return kAlexGap0 - kAlexAlpha * t * t / (t + kAlexBeta); }

// The electron mass of one of silicon's six minima, (mt^2 ml)^(1/3).
double SiliconElectronMass(double t) {
  const double mt = kSiliconTransverseMass * kAlexGap0 / AlexGap(t);
  return std::cbrt(mt * mt * kSiliconLongitudinalMass);
}

// Silicon's hole density-of-states mass: the rational fit of H. D. Barber, Solid-State
// Electron. 10, 1039 (1967), with the coefficients Green (1990) quotes; 1.15 at 300 K.
double SiliconHoleMass(double t) {
  const double numerator =
      0.4435870 + t * (0.3609528e-2 + t * (0.1173515e-3 + t * (0.1263218e-5 + t * 0.3025581e-8)));
  const double denominator =
      1 + t * (0.4683382e-2 + t * (0.2286895e-3 + t * (0.7469271e-6 + t * 0.1727481e-8)));
  return std::pow(numerator / denominator, 2.0 / 3.0);
}

}  // namespace

double LogMisiakosTsamakisDensity(double temperature) {
  return std::log(5.29e19) + 2.54 * std::log(temperature / 300) - 6726 / temperature;
}

void AssignMeasuredConstants(CalcState& state) {
  state.PiValue = std::numbers::pi;
  state.PlanckH = kPlanck;
  state.BoltzmannK = kBoltzmann;
  state.ElemCharge = kElementaryCharge;
  state.ElectronMass = kElectronMass;
  state.EffMassE = state.MassRatioE * kElectronMass;
  state.EffMassH =
      (state.Material == MaterialValue::Germanium ? kGermaniumHoleMass : state.MassRatioH) *
      kElectronMass;
}

void SetMeasuredBand(CalcState& state) {
  const double t = state.Temp;
  if (state.Material != MaterialValue::Silicon) {
    state.Eg = BandGapAt(state);
    return;
  }
  // The masses go to the effective masses alone: the ratios are the material's constants,
  // which the record keeps for the runs after this one.
  state.EffMassE = SiliconElectronMass(t) * kElectronMass;
  state.EffMassH = SiliconHoleMass(t) * kElectronMass;
  // The gap that gives, with these densities of states, the intrinsic density Misiakos and
  // Tsamakis measured: an effective gap, which holds the narrowing undoped silicon already
  // shows. It stays within 10 meV of Alex et al.'s optical gap from 10 K to 700 K.
  const double logNc = std::log(ConductionDensityOfStates(state) * kPerM3ToPerCm3);
  const double logNv = std::log(ValenceDensityOfStates(state) * kPerM3ToPerCm3);
  state.Eg =
      kBoltzmann * t / kElementaryCharge * (logNc + logNv - 2 * LogMisiakosTsamakisDensity(t));
}

}  // namespace engine
