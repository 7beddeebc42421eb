// Low-field drift mobilities of electrons and holes in each base material, as functions of
// the lattice temperature and the density of ionised impurities: lattice scattering as power
// laws in T, ionised-impurity scattering in the Caughey-Thomas form.
#pragma once

#include "engine/calc_state.h"

namespace engine {

// How the impurity term's span, the part of the mobility that ionised impurities take away,
// follows the temperature. Published fits come in both forms and their numbers hold only in
// their own.
enum class MobilityForm {
  // The limits scale each by its own law and the span is their difference:
  // mu_max t^maximumExponent - mu_min t^minimumExponent (Caughey-Thomas with temperature exponents,
  // as Sotoodeh et al. and Roschke & Schwierz write it).
  Limits,
  // The span at 300 K, mu_max - mu_min, scales as a whole by t^maximumExponent (Arora, Hauser &
  // Roulston; Farahmand et al.).
  Span,
};

// One carrier's mobility, t = T / 300 K:
//   mu(T, N) = mu_min t^minimumExponent + span(T) / (1 + (N / (N_ref t^referenceExponent))^a),
//   a = alpha t^alphaExponent,
// span(T) as the form says. Without impurities mu = mu_max t^maximumExponent in the Limits
// form and mu_min t^minimumExponent + (mu_max - mu_min) t^maximumExponent in the Span form; at
// 300 K both give mu_max. In the Limits form a lattice limit below mu_min t^minimumExponent
// is the mobility at every density. Mobilities in cm^2/(V s), densities in cm^-3.
struct MobilityModel {
  double minimum;  // mu_min at 300 K: what ionised impurities leave at high density
  double minimumExponent;
  double maximum;          // mu_max at 300 K: the mobility of the pure crystal
  double maximumExponent;  // the lattice-scattering power law
  double reference;        // N_ref at 300 K: where the impurity term takes half the span
  double referenceExponent;
  double alpha;  // how steeply the mobility falls about N_ref
  double alphaExponent;
  MobilityForm form;
  friend bool operator==(const MobilityModel&, const MobilityModel&) = default;
};

struct MaterialMobility {
  MobilityModel electrons;
  MobilityModel holes;
};

// The mobility models of a base material, or of a material file that gives them; throws
// std::invalid_argument for a material file without them, std::out_of_range for any other
// number.
const MaterialMobility& MobilityOf(MaterialValue material);

// The mobility of the model at temperature T (K) and ionised-impurity density
// N_I = N_D+ + N_A- (cm^-3), in cm^2/(V s). Throws std::invalid_argument, with a message the
// caller can show, for a temperature that is not a finite number above 0 or a density that
// is not a finite number of at least 0.
double Mobility(const MobilityModel& model, double temperature, double ionisedImpurities);

// The same for the material's electrons and holes.
double ElectronMobility(MaterialValue material, double temperature, double ionisedImpurities);
double HoleMobility(MaterialValue material, double temperature, double ionisedImpurities);

}  // namespace engine
