#include "engine/mobility.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/user_material.h"

namespace engine {
namespace {

using enum MaterialValue;
using enum MobilityForm;

struct MobilityRow {
  MaterialValue material;
  MaterialMobility mobility;
};

// Each row: mu_min and its exponent, mu_max and its exponent, N_ref and its exponent, alpha
// and its exponent, the form. Sources:
// Silicon: N. D. Arora, J. R. Hauser and D. J. Roulston, IEEE Trans. Electron Devices 29, 292
// (1982), fitted to measured drift mobilities from 250 K to 500 K; mu_max is their mu_min + mu_0
// (88 + 1252 and 54.3 + 407).
// Germanium: the lightly doped mobilities of S. M. Sze and K. K. Ng, Physics of Semiconductor
// Devices, 3rd ed. (2007), ch. 1, with the power laws of the lightly doped fits collected in
// M. Levinshtein, S. Rumyantsev and M. Shur (eds.), Handbook Series on Semiconductor
// Parameters, vol. 1 (World Scientific 1996): mu_n ~ T^-1.66, mu_p ~ T^-2.33; the impurity
// term of C. Hilsum, Electron. Lett. 10, 259 (1974), mu = mu_L / (1 + (N / 1e17)^(1/2)), a
// 300 K fit with no temperature law of its own.
// Gallium arsenide: M. Sotoodeh, A. H. Khalid and A. A. Rezazadeh, J. Appl. Phys. 87, 2890
// (2000), Table I and their Eq. (4); mu_min does not depend on T there.
// 4H silicon carbide: M. Roschke and F. Schwierz, IEEE Trans. Electron Devices 48, 1442 (2001),
// electrons moving in the basal plane; N_ref and alpha do not depend on T there.
// Wurtzite gallium nitride, electrons: M. Farahmand et al., IEEE Trans. Electron Devices 48,
// 535 (2001), a fit to their Monte Carlo mobilities of uncompensated GaN, so mu_max is the
// mobility of a crystal without dislocations. Holes: the 300 K values of
// T. T. Mnatsakanov et al., Solid-State Electron. 47, 111 (2003).
constexpr MobilityRow kMobilities[] = {
    {Silicon,
     {{88, -0.57, 1340, -2.33, 1.26e17, 2.4, 0.88, -0.146, Span},  // Arora et al. 1982
      {54.3, -0.57, 461.3, -2.23, 2.35e17, 2.4, 0.88, -0.146, Span}}},
    {Germanium,
     {{0, 0, 3900, -1.66, 1e17, 0, 0.5, 0, Limits},  // Sze & Ng; Levinshtein et al.; Hilsum
      {0, 0, 1900, -2.33, 1e17, 0, 0.5, 0, Limits}}},
    {GalliumArsenide,
     {{500, 0, 9400, -2.1, 6.0e16, 3.0, 0.394, 0, Limits},  // Sotoodeh et al. 2000
      {20, 0, 491.5, -2.2, 1.48e17, 3.0, 0.38, 0, Limits}}},
    {SiliconCarbide,
     {{40, -0.5, 950, -2.40, 1.94e17, 0, 0.61, 0, Limits},  // Roschke & Schwierz 2001
      {15.9, -0.5, 125, -2.15, 1.76e19, 0, 0.34, 0, Limits}}},
    // Electrons: Farahmand et al. 2001. Holes: Mnatsakanov et al. 2003 at 300 K; their law in
    // T is not of this form, and the lattice exponent -2 is our estimate, between acoustic-phonon
    // scattering alone (-1.5) and the steeper fall polar optical phonons add when hot.
    {GalliumNitride,
     {{295, -1.02, 1460.7, -3.84, 1e17, 3.02, 0.66, 0.81, Span},
      {3, 0, 170, -2.0, 3e17, 0, 2.0, 0, Limits}}},
};

std::string Text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

const MaterialMobility& MobilityOf(MaterialValue material) {
  if (IsUserMaterial(material)) return UserMaterialMobility(material);
  for (const MobilityRow& row : kMobilities) {
    if (row.material == material) {
      return row.mobility;
    }
  }
  throw std::out_of_range("base material");
}

double Mobility(const MobilityModel& model, double temperature, double ionisedImpurities) {
  if (!std::isfinite(temperature) || temperature <= 0) {
    throw std::invalid_argument("A mobility needs a temperature above 0 K; got " +
                                Text(temperature) + " K.");
  }
  if (!std::isfinite(ionisedImpurities) || ionisedImpurities < 0) {
    throw std::invalid_argument("A mobility needs an ionised-impurity density of 0 or more; got " +
                                Text(ionisedImpurities) + " cm^-3.");
  }
  const double t = temperature / 300;
  double minimum = model.minimum * std::pow(t, model.minimumExponent);
  double span = (model.maximum - model.minimum) * std::pow(t, model.maximumExponent);
  if (model.form == Limits) {
    // Hot enough (4H-SiC holes from about 1050 K, GaAs from about 1200 K), the lattice limit
    // falls below mu_min. Impurities cannot make a carrier faster than the lattice lets it
    // be, so the floor is then the lattice mobility and the span 0.
    const double lattice = model.maximum * std::pow(t, model.maximumExponent);
    minimum = std::min(minimum, lattice);
    span = lattice - minimum;
  }
  const double reference = model.reference * std::pow(t, model.referenceExponent);
  const double alpha = model.alpha * std::pow(t, model.alphaExponent);
  return minimum + span / (1 + std::pow(ionisedImpurities / reference, alpha));
}

double ElectronMobility(MaterialValue material, double temperature, double ionisedImpurities) {
  return Mobility(MobilityOf(material).electrons, temperature, ionisedImpurities);
}

double HoleMobility(MaterialValue material, double temperature, double ionisedImpurities) {
  return Mobility(MobilityOf(material).holes, temperature, ionisedImpurities);
}

}  // namespace engine
