// A material of the user's own: its text (key = value lines), and the table of such
// materials a run may name beside the built-in ones.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/calc_state.h"
#include "engine/mobility.h"
#include "engine/species.h"

namespace engine {

struct UserSpecies {
  DopantKind kind;
  std::string name;  // "N(h)"
  double energyMeV;
  friend bool operator==(const UserSpecies&, const UserSpecies&) = default;
};

struct UserMaterial {
  std::string name;
  double eg0 = 0;           // eV
  double varshniAlpha = 0;  // eV/K
  double varshniBeta = 0;   // K
  double valleys = 0;       // equivalent conduction-band minima
  double electronMass = 0;  // m0, one minimum
  double holeMass = 0;      // m0, density of states
  // The relative static permittivity, which scales silicon's lowering of the ionisation
  // energies; 0 when the file gives none (the lowering then is refused).
  double permittivity = 0;
  std::vector<UserSpecies> species;  // in the file's order
  // The Caughey-Thomas models of electrons and holes (the Limits form), when the file gives
  // them: keys electron_mobility_min, _max, _nref, _alpha and optionally each with _exponent
  // (0 when not given), the same with hole_.
  std::optional<MobilityModel> electronMobility;
  std::optional<MobilityModel> holeMobility;
  friend bool operator==(const UserMaterial&, const UserMaterial&) = default;
};

// A refused material text: the line (from 1; 0 for the file as a whole), the key it concerns
// (empty when none) and what is wrong, in Japanese.
class UserMaterialError : public std::runtime_error {
 public:
  UserMaterialError(int line, std::string key, const std::string& what);
  int line() const { return line_; }
  const std::string& key() const { return key_; }

 private:
  int line_;
  std::string key_;
};

// Reads the text: "key = value" lines in any order, '#' to the line's end a comment, blank
// lines ignored. Required: name, eg0, varshni_alpha, varshni_beta, valleys, electron_mass,
// hole_mass, and at least one "donor NAME = meV" and one "acceptor NAME = meV" line;
// optional: permittivity and the mobility keys (all four of a carrier, or none). Throws
// UserMaterialError for a line without '=', an unknown or repeated key, a value that is not a
// number or not positive where one must be, or a missing key.
UserMaterial ParseUserMaterial(std::string_view text);

// The text that reads back as the material, every number with the digits of its double.
std::vector<std::string> UserMaterialLines(const UserMaterial& material);

// The material's value for CalcState::Material, registering it the first time; the same
// material (by every field) has the same value for the life of the process. Values of user
// materials start at kFirstUserMaterial.
inline constexpr std::int32_t kFirstUserMaterial = 100;
MaterialValue RegisterUserMaterial(const UserMaterial& material);

bool IsUserMaterial(MaterialValue material);

// The registered material of a value, its table row and its species (the first of each kind
// the usual one); throw std::out_of_range for another value. The row's lowering of the
// ionisation energies is silicon's scaled by the permittivities, NaN without permittivity.
const UserMaterial& UserMaterialOf(MaterialValue material);
struct MaterialRow;
struct Dopant;
const MaterialRow& UserMaterialRow(MaterialValue material);
const std::vector<Dopant>& UserMaterialDopants(MaterialValue material);
// Its mobility models; throws std::invalid_argument naming the keys when the file gave none.
const MaterialMobility& UserMaterialMobility(MaterialValue material);

}  // namespace engine
