// Mobilities of the base materials against measured and published values, and the
// Caughey-Thomas form against values worked out by hand.
#include "engine/mobility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/materials.h"

namespace {

using engine::MaterialValue;
using engine::MobilityForm;
using engine::MobilityModel;

enum class Carrier { Electron, Hole };

double MobilityIn(MaterialValue material, Carrier carrier, double temperature, double density) {
  return carrier == Carrier::Electron ? engine::ElectronMobility(material, temperature, density)
                                      : engine::HoleMobility(material, temperature, density);
}

std::string Name(MaterialValue material, Carrier carrier) {
  return std::string(engine::MaterialRowOf(material).name) +
         (carrier == Carrier::Electron ? " electrons" : " holes");
}

struct RoomTemperatureCase {
  MaterialValue material;
  Carrier carrier;
  double density;  // ionised impurities, cm^-3
  double low, high;
};

// 300 K, from measurements and the fits of other authors than the tables' own where there are
// any. Silicon: Masetti et al., IEEE Trans. Electron Devices 30, 764 (1983), give 1414, 721
// and 115 for electrons and 470, 290 and 70 for holes at 0, 1e17 and 1e19; Sze & Ng 1450 and
// 500 for pure silicon. Germanium: Sze & Ng 3900 and 1900; the lightly doped fits of
// Levinshtein et al. 3790 and 1780. Gallium arsenide: Sze & Ng 8500 and 400; measured n-type
// layers of 1e17 near 4500, p-type near 250. 4H-SiC: 900-1000 and 115-125 in the basal plane
// (Levinshtein, Rumyantsev & Shur 2001). Gallium nitride: 1034 from first principles (Ponce
// et al., Phys. Rev. B 100, 085204 (2019)), about 1460 by Monte Carlo (Farahmand et al. 2001);
// Mg-doped layers, with 1e18 cm^-3 and more of ionised impurities, show holes of 5-30.
const RoomTemperatureCase kRoomTemperature[] = {
    {MaterialValue::Silicon, Carrier::Electron, 0, 1330, 1450},
    {MaterialValue::Silicon, Carrier::Electron, 1e17, 700, 800},
    {MaterialValue::Silicon, Carrier::Electron, 1e19, 100, 130},
    {MaterialValue::Silicon, Carrier::Hole, 0, 450, 500},
    {MaterialValue::Silicon, Carrier::Hole, 1e17, 280, 350},
    {MaterialValue::Silicon, Carrier::Hole, 1e19, 60, 80},
    {MaterialValue::Germanium, Carrier::Electron, 0, 3700, 4000},
    {MaterialValue::Germanium, Carrier::Hole, 0, 1750, 1950},
    {MaterialValue::GalliumArsenide, Carrier::Electron, 0, 8000, 9500},
    {MaterialValue::GalliumArsenide, Carrier::Electron, 1e17, 4000, 5000},
    {MaterialValue::GalliumArsenide, Carrier::Hole, 0, 400, 500},
    {MaterialValue::GalliumArsenide, Carrier::Hole, 1e17, 200, 300},
    {MaterialValue::SiliconCarbide, Carrier::Electron, 0, 900, 1000},
    {MaterialValue::SiliconCarbide, Carrier::Hole, 0, 110, 130},
    {MaterialValue::GalliumNitride, Carrier::Electron, 0, 1000, 1500},
    {MaterialValue::GalliumNitride, Carrier::Hole, 1e18, 5, 30},
};

TEST(Mobility, RoomTemperatureValuesLieWithinThePublishedRange) {
  for (const RoomTemperatureCase& c : kRoomTemperature) {
    const double mu = MobilityIn(c.material, c.carrier, 300, c.density);
    EXPECT_GE(mu, c.low) << Name(c.material, c.carrier) << " at " << c.density << " cm^-3";
    EXPECT_LE(mu, c.high) << Name(c.material, c.carrier) << " at " << c.density << " cm^-3";
  }
}

// Lightly doped silicon, 250 K to 400 K: time-of-flight and Hall measurements give electrons
// T^-2.42 (Canali et al. 1975, Jacoboni et al., Solid-State Electron. 20, 77 (1977)) and holes
// about T^-2.2; Arora's fit runs a little flatter, as its impurity floor keeps a T^-0.57 part.
TEST(Mobility, LightlyDopedSiliconFallsWithTheLatticePowerLaw) {
  const struct {
    Carrier carrier;
    double steepest, flattest;
  } cases[] = {{Carrier::Electron, -2.5, -2.1}, {Carrier::Hole, -2.3, -1.9}};
  for (const auto& c : cases) {
    const double exponent = std::log(MobilityIn(MaterialValue::Silicon, c.carrier, 400, 1e13) /
                                     MobilityIn(MaterialValue::Silicon, c.carrier, 250, 1e13)) /
                            std::log(400.0 / 250.0);
    EXPECT_GE(exponent, c.steepest) << Name(MaterialValue::Silicon, c.carrier);
    EXPECT_LE(exponent, c.flattest) << Name(MaterialValue::Silicon, c.carrier);
  }
}

// Ionised-impurity scattering weakens as the carriers get faster, so a heavily doped sample's
// mobility falls less with temperature than a pure one's.
TEST(Mobility, HeavyDopingFlattensTheTemperatureDependence) {
  const MaterialValue materials[] = {MaterialValue::Silicon, MaterialValue::GalliumArsenide,
                                     MaterialValue::SiliconCarbide, MaterialValue::GalliumNitride};
  for (MaterialValue m : materials) {
    for (Carrier c : {Carrier::Electron, Carrier::Hole}) {
      const double pure = MobilityIn(m, c, 400, 0) / MobilityIn(m, c, 300, 0);
      const double doped = MobilityIn(m, c, 400, 1e19) / MobilityIn(m, c, 300, 1e19);
      EXPECT_LT(pure, 1) << Name(m, c);
      EXPECT_GT(doped, pure) << Name(m, c);
    }
  }
}

// From cold to the hottest sweeps of wide-gap samples: more impurities never speed a carrier
// up, and none is faster than in the pure crystal.
TEST(Mobility, MoreImpuritiesNeverRaiseTheMobility) {
  const double densities[] = {0, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21};
  for (const engine::MaterialRow& row : engine::Materials()) {
    for (Carrier c : {Carrier::Electron, Carrier::Hole}) {
      for (double temperature : {50.0, 300.0, 700.0, 1100.0, 1500.0}) {
        double previous = std::numeric_limits<double>::infinity();
        for (double n : densities) {
          const double mu = MobilityIn(row.material, c, temperature, n);
          EXPECT_GT(mu, 0) << Name(row.material, c) << " " << temperature << " K " << n;
          EXPECT_LE(mu, previous) << Name(row.material, c) << " " << temperature << " K " << n;
          previous = mu;
        }
        // Hotter, the lattice alone may set the mobility of 4H-SiC holes at every density.
        if (temperature <= 700) {
          EXPECT_LT(previous, MobilityIn(row.material, c, temperature, 0))
              << Name(row.material, c) << " " << temperature << " K";
        }
      }
    }
  }
}

// Each part of the form moved on its own, values worked out by hand: mu_min 100, mu_max 1100,
// N_ref 1e17, alpha 1 and no temperature laws unless a case sets one.
TEST(Mobility, ModelOfOwnNumbersFollowsTheForm) {
  const MobilityModel base{100, 0, 1100, 0, 1e17, 0, 1, 0, MobilityForm::Limits};
  const struct {
    const char* what;
    MobilityModel model;
    double temperature, density, expected;
  } cases[] = {
      {"pure crystal", base, 300, 0, 1100},
      {"half the span at N_ref", base, 300, 1e17, 600},
      {"a quarter at 3 N_ref", base, 300, 3e17, 350},
      {"limits scale apart", {100, -1, 1100, -2, 1e17, 0, 1, 0, MobilityForm::Limits}, 600, 0, 275},
      {"floor from mu_min",
       {100, -1, 1100, -2, 1e17, 0, 1, 0, MobilityForm::Limits},
       600,
       1e30,
       50},
      {"span scales whole", {100, -1, 1100, -2, 1e17, 0, 1, 0, MobilityForm::Span}, 600, 0, 300},
      {"N_ref grows with T",
       {100, 0, 1100, 0, 1e17, 1, 1, 0, MobilityForm::Limits},
       600,
       2e17,
       600},
      {"alpha grows with T",
       {100, 0, 1100, 0, 1e17, 0, 1, 1, MobilityForm::Limits},
       600,
       2e17,
       300},
      {"lattice below mu_min",
       {100, 0, 1100, -2, 1e17, 0, 1, 0, MobilityForm::Limits},
       1200,
       1e18,
       68.75},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(engine::Mobility(c.model, c.temperature, c.density), c.expected, 1e-12 * c.expected)
        << c.what;
  }
}

TEST(Mobility, EveryMaterialHasElectronAndHoleModels) {
  for (const engine::MaterialRow& row : engine::Materials()) {
    const engine::MaterialMobility& m = engine::MobilityOf(row.material);
    EXPECT_GT(m.electrons.maximum, m.electrons.minimum) << row.name;
    EXPECT_GT(m.holes.maximum, m.holes.minimum) << row.name;
  }
  EXPECT_THROW(engine::MobilityOf(static_cast<MaterialValue>(99)), std::out_of_range);
}

TEST(Mobility, RefusesTemperaturesAndDensitiesOutsideTheModel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double temperature, density;
    const char* word;  // the quantity the message names
  } cases[] = {
      {0, 1e16, "temperature"},   {-10, 1e16, "temperature"}, {nan, 1e16, "temperature"},
      {inf, 1e16, "temperature"}, {300, -1, "density"},       {300, nan, "density"},
      {300, inf, "density"},
  };
  for (const auto& c : cases) {
    try {
      engine::ElectronMobility(MaterialValue::Silicon, c.temperature, c.density);
      ADD_FAILURE() << c.temperature << " K, " << c.density << " cm^-3 accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.word), std::string::npos) << e.what();
    }
  }
}

}  // namespace
