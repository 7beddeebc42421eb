// A material of the user's own: the text read, refused line by line, written back, and the
// rows it gives against the same constants built in.
#include "engine/user_material.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/materials.h"
#include "engine/mobility.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "engine/sweep.h"
#include "support/recording_sink.h"

namespace {

using engine::DopantKind;
using engine::UserMaterial;

// 4H-SiC written as a user would: the built-in row's constants.
constexpr const char* kSiliconCarbide =
    "# 4H-SiC as measured in our lab\n"
    "name = 4H-SiC (my sample)\n"
    "eg0 = 3.265            # eV, band gap at 0 K\n"
    "varshni_alpha = 6.5e-4 # eV/K\n"
    "varshni_beta = 1300    # K\n"
    "\n"
    "valleys = 3            # equivalent conduction-band minima\n"
    "electron_mass = 0.39   # m0, one minimum\n"
    "hole_mass = 1.0        # m0, density of states\r\n"
    "donor N(h) = 61        # meV\n"
    "donor N(k) = 126\n"
    "acceptor Al = 200      # meV";

TEST(UserMaterial, ReadsTheTextAndWritesItBack) {
  const UserMaterial m = engine::ParseUserMaterial(kSiliconCarbide);
  EXPECT_EQ(m.name, "4H-SiC (my sample)");
  EXPECT_EQ(m.eg0, 3.265);
  EXPECT_EQ(m.varshniAlpha, 6.5e-4);
  EXPECT_EQ(m.varshniBeta, 1300);
  EXPECT_EQ(m.valleys, 3);
  EXPECT_EQ(m.electronMass, 0.39);
  EXPECT_EQ(m.holeMass, 1.0);
  EXPECT_EQ(m.permittivity, 0);
  EXPECT_EQ(m.species, (std::vector<engine::UserSpecies>{{DopantKind::Donor, "N(h)", 61},
                                                         {DopantKind::Donor, "N(k)", 126},
                                                         {DopantKind::Acceptor, "Al", 200}}));
  std::string text;
  for (const std::string& line : engine::UserMaterialLines(m)) text += line + '\n';
  EXPECT_EQ(engine::ParseUserMaterial(text), m);
  UserMaterial odd = m;
  odd.eg0 = 0.1 + 0.2;  // a double that needs its 17 digits
  odd.permittivity = 9.7;
  text.clear();
  for (const std::string& line : engine::UserMaterialLines(odd)) text += line + '\n';
  EXPECT_EQ(engine::ParseUserMaterial(text), odd);
}

TEST(UserMaterial, RefusesABadTextNamingTheLineAndTheKey) {
  const std::string good = kSiliconCarbide;
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    std::string text;
    int line;
    std::string key;
  } cases[] = {
      {replaced("eg0 = 3.265", "eg0 3.265"), 3, ""},                        // no '='
      {replaced("eg0 = 3.265", "eg0 = -3.265"), 3, "eg0"},                  // not positive
      {replaced("eg0 = 3.265", "eg0 = 3,265"), 3, "eg0"},                   // a decimal comma
      {replaced("eg0 = 3.265", "eg0 = 1e999"), 3, "eg0"},                   // beyond a double
      {replaced("eg0 = 3.265", "eg0 ="), 3, "eg0"},                         // empty
      {replaced("eg0 = 3.265", "band_gap = 3.265"), 3, "band_gap"},         // unknown
      {replaced("valleys = 3", "valleys = 3\nvalleys = 6"), 8, "valleys"},  // twice
      {replaced("hole_mass = 1.0", ""), 0, "hole_mass"},                    // missing
      {replaced("name = 4H-SiC (my sample)", ""), 0, "name"},
      {replaced("acceptor Al = 200", ""), 0, "acceptor"},
      {replaced("donor N(k) = 126", "donor = 126"), 11, "donor"},
      {replaced("donor N(k) = 126", "donor N(k) = 0"), 11, "donor N(k)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      engine::ParseUserMaterial(c.text);
      ADD_FAILURE() << "read";
    } catch (const engine::UserMaterialError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.key(), c.key);
    }
  }
}

// The optional mobility keys: both carriers give the material its models, written back with
// the rest; a carrier with some of its keys, or a material without them, is refused.
TEST(UserMaterial, MobilityKeysGiveTheMaterialItsModels) {
  const std::string mobility =
      "electron_mobility_min = 40\nelectron_mobility_max = 950\n"
      "electron_mobility_max_exponent = -2.4\nelectron_mobility_nref = 2e17\n"
      "electron_mobility_alpha = 0.76\nhole_mobility_min = 15.9\nhole_mobility_max = 125\n"
      "hole_mobility_nref = 1.76e19\nhole_mobility_alpha = 0.34\n";
  const UserMaterial m = engine::ParseUserMaterial(std::string(kSiliconCarbide) + "\n" + mobility);
  ASSERT_TRUE(m.electronMobility.has_value());
  EXPECT_EQ(m.electronMobility->maximumExponent, -2.4);
  EXPECT_EQ(m.holeMobility->reference, 1.76e19);
  std::string text;
  for (const std::string& line : engine::UserMaterialLines(m)) text += line + '\n';
  EXPECT_EQ(engine::ParseUserMaterial(text), m);
  const engine::MaterialValue value = engine::RegisterUserMaterial(m);
  EXPECT_EQ(engine::MobilityOf(value).electrons, *m.electronMobility);
  EXPECT_NEAR(engine::ElectronMobility(value, 300, 0), 950, 1e-9);

  const engine::MaterialValue without =
      engine::RegisterUserMaterial(engine::ParseUserMaterial(kSiliconCarbide));
  EXPECT_THROW(engine::MobilityOf(without), std::invalid_argument);
  try {
    engine::ParseUserMaterial(std::string(kSiliconCarbide) + "\nhole_mobility_max = 125\n");
    ADD_FAILURE();
  } catch (const engine::UserMaterialError& e) {
    EXPECT_EQ(e.key(), "hole_mobility_min");
  }
  EXPECT_THROW(engine::ParseUserMaterial(std::string(kSiliconCarbide) +
                                         "\nhole_mobility_nref_exponent = x\n"),
               engine::UserMaterialError);
}

std::vector<std::string> Rows(engine::MaterialValue material) {
  engine::CalcState state;
  engine::SelectMaterial(state, material);
  state.ConditionType = engine::ConditionTypeValue::OneDonorOneAcceptor;
  state.ConditionChosen = true;
  engine::ImpurityTexts fields = engine::PresetTexts(state.ConditionType);
  fields.ed1 = "61";
  fields.nd1 = "5e15";
  fields.ea1 = "200";
  fields.na1 = "1e15";
  engine::NoWindowSteps steps;
  EXPECT_FALSE(engine::PrepareRun(state, {"10", "700", fields}, steps).has_value());
  test_support::RecordingSink sink;
  engine::RunSweep(state, sink);
  return sink.rows;
}

// The same constants give the same rows as the built-in material, to the last digit; the
// table offers its species, the first of each kind as the presets'.
TEST(UserMaterial, GivesTheRowsOfTheSameConstantsBuiltIn) {
  const engine::MaterialValue mine =
      engine::RegisterUserMaterial(engine::ParseUserMaterial(kSiliconCarbide));
  EXPECT_TRUE(engine::IsUserMaterial(mine));
  EXPECT_EQ(engine::RegisterUserMaterial(engine::ParseUserMaterial(kSiliconCarbide)), mine);
  EXPECT_EQ(engine::MaterialRowOf(mine).name, "4H-SiC (my sample)");
  EXPECT_EQ(engine::PresetDopant(mine, DopantKind::Donor).caption, "N(h)");
  EXPECT_EQ(engine::DopantsOf(mine, DopantKind::Donor).size(), 2u);
  EXPECT_EQ(engine::PresetDopant(mine, DopantKind::Acceptor).energyMeV, 200);
  const std::vector<std::string> rows = Rows(mine);
  ASSERT_EQ(rows.size(), 6901u);
  EXPECT_EQ(rows, Rows(engine::MaterialValue::SiliconCarbide));
  EXPECT_THROW(engine::UserMaterialOf(
                   static_cast<engine::MaterialValue>(static_cast<std::int32_t>(mine) + 1000)),
               std::out_of_range);
}

}  // namespace
