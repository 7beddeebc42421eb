#include "engine/materials.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "engine/user_material.h"

namespace engine {
namespace {

using enum MaterialValue;

// Varshni fits: C. D. Thurmond, J. Electrochem. Soc. 122, 1133 (1975), as quoted in S. M. Sze
// and K. K. Ng, Physics of Semiconductor Devices, 3rd ed. (2007), ch. 1; silicon's row is the
// one the calculator has always used. Masses: silicon's and germanium's electron mass is that
// of one ellipsoidal minimum, (ml mt^2)^(1/3); the hole mass is the density-of-states mass.
// Lowering of the ionisation energy: the form of G. L. Pearson and J. Bardeen, Phys. Rev. 75,
// 865 (1949), dE0 - alpha N^(1/3), the Coulomb energy of an ion at the mean distance N^(-1/3)
// of its neighbours. Silicon's alpha is the one of the incomplete-ionisation model device
// simulation has long used (donors 3.1e-8, acceptors 3.037e-8 eV cm). For germanium and
// gallium arsenide we found no measured alpha; theirs is silicon's scaled by the ratio of the
// static dielectric constants (Sze & Ng: Si 11.9, Ge 16.0, GaAs 12.9), as the Coulomb energy
// scales. It brings germanium's and gallium arsenide's donors to 0 near 1e17 and 1e16 cm^-3,
// where their metal-insulator transitions lie.
// 4H silicon carbide: Varshni fit and masses as collected by M. E. Levinshtein, S. L. Rumyantsev
// and M. S. Shur (eds.), Properties of Advanced Semiconductor Materials (Wiley 2001), ch. 5;
// three minima at the M points, each with the masses of N. T. Son et al., Appl. Phys. Lett. 65,
// 3209 (1994): 0.58, 0.31 and 0.33. Wurtzite gallium nitride: Varshni fit and electron mass of
// I. Vurgaftman and J. R. Meyer, J. Appl. Phys. 94, 3675 (2003); the hole density-of-states
// mass that gives the Nv of 4.6e19 cm^-3 at 300 K of Levinshtein et al., ch. 1. Their lowering
// of the ionisation energy is silicon's scaled by the static dielectric constants (4H-SiC
// 9.7, GaN 8.9), as for germanium and gallium arsenide.
constexpr std::array<MaterialRow, 5> kMaterials{{
    {Silicon, "Si",
     1.17,     // Thurmond 1975
     4.73e-4,  // Thurmond 1975
     636,      // Thurmond 1975
     6,        // six minima along <100>
     0.33,     // (0.98 x 0.19^2)^(1/3), Sze & Ng
     0.55,     // (0.16^1.5 + 0.49^1.5)^(2/3), light and heavy holes, Sze & Ng
     3.1e-8,   // device simulation's incomplete ionisation, after Pearson & Bardeen
     3.037e-8},
    {Germanium, "Ge",
     0.7437,    // Thurmond 1975
     4.774e-4,  // Thurmond 1975
     235,       // Thurmond 1975
     4,         // eight half minima at the L points
     0.22,      // (1.64 x 0.082^2)^(1/3), Sze & Ng; 0.56 / 4^(2/3) of the density-of-states mass
     0.29,      // density-of-states mass, B. Van Zeghbroeck, Principles of Semiconductor
                // Devices, ch. 2 (Ge, Si, GaAs at 300 K); Sze & Ng
     2.31e-8,   // silicon's x 11.9 / 16.0
     2.26e-8},  // silicon's x 11.9 / 16.0
    {GalliumArsenide, "GaAs",
     1.519,     // Thurmond 1975
     5.405e-4,  // Thurmond 1975
     204,       // Thurmond 1975
     1,         // one minimum at Gamma
     0.067,     // Sze & Ng; Van Zeghbroeck
     0.47,      // (0.082^1.5 + 0.45^1.5)^(2/3), Sze & Ng band masses; Van Zeghbroeck 0.47
     2.86e-8,   // silicon's x 11.9 / 12.9
     2.80e-8},  // silicon's x 11.9 / 12.9
    {SiliconCarbide, "SiC",
     3.265,    // Levinshtein et al. 2001: 3.23 eV at 300 K
     6.5e-4,   // Levinshtein et al. 2001
     1300,     // Levinshtein et al. 2001
     3,        // three minima at M
     0.39,     // (0.58 x 0.31 x 0.33)^(1/3), Son et al. 1994
     1.0,      // Levinshtein et al. 2001: Nv 2.5e19 cm^-3 at 300 K
     3.80e-8,  // silicon's x 11.9 / 9.7
     3.73e-8},
    {GalliumNitride, "GaN",
     3.510,    // Vurgaftman & Meyer 2003
     9.09e-4,  // Vurgaftman & Meyer 2003
     830,      // Vurgaftman & Meyer 2003
     1,        // one minimum at Gamma
     0.20,     // Vurgaftman & Meyer 2003
     1.5,      // Nv 4.6e19 cm^-3 at 300 K, Levinshtein et al. 2001
     4.14e-8,  // silicon's x 11.9 / 8.9
     4.06e-8},
}};

constexpr bool kPreset = true;

// Ionisation energies in meV. Silicon and gallium arsenide: measured energies in Sze & Ng,
// ch. 1. Germanium: C. Kittel, Introduction to Solid State Physics, 8th ed., ch. 8. 4H-SiC:
// T. Kimoto and J. A. Cooper, Fundamentals of Silicon Carbide Technology (Wiley 2014), ch. 2,
// nitrogen and phosphorus on the hexagonal (h) and cubic (k) sites, aluminium after H.
// Matsuura et al., Appl. Phys. Lett. 83, 4981 (2003); boron the shallow centre. GaN: silicon
// and oxygen from W. J. Moore et al., J. Cryst. Growth 230, 462 (2001); magnesium and zinc as
// the usual Hall and luminescence values (Levinshtein et al. 2001, ch. 1).
constexpr Dopant kDopants[] = {
    {Silicon, DopantKind::Donor, "Ｐ（リン）", 45},
    {Silicon, DopantKind::Donor, "Ａｓ（ヒ素）", 54},
    {Silicon, DopantKind::Donor, "Ｓｂ（アンチモン）", 39, kPreset},
    {Silicon, DopantKind::Donor, "Ｂｉ（ビスマス）", 69},
    {Silicon, DopantKind::Acceptor, "Ｂ（ホウ素）", 45, kPreset},
    {Silicon, DopantKind::Acceptor, "Ａｌ（アルミニウム）", 57},
    {Silicon, DopantKind::Acceptor, "Ｇａ（ガリウム）", 65},
    {Silicon, DopantKind::Acceptor, "Ｉｎ（インジウム）", 160},
    {Germanium, DopantKind::Donor, "Ｐ（リン）", 12.0, kPreset},
    {Germanium, DopantKind::Donor, "Ａｓ（ヒ素）", 12.7},
    {Germanium, DopantKind::Donor, "Ｓｂ（アンチモン）", 9.6},
    {Germanium, DopantKind::Acceptor, "Ｂ（ホウ素）", 10.4, kPreset},
    {Germanium, DopantKind::Acceptor, "Ａｌ（アルミニウム）", 10.2},
    {Germanium, DopantKind::Acceptor, "Ｇａ（ガリウム）", 10.8},
    {Germanium, DopantKind::Acceptor, "Ｉｎ（インジウム）", 11.2},
    {GalliumArsenide, DopantKind::Donor, "Ｓｉ（シリコン）", 5.8, kPreset},
    {GalliumArsenide, DopantKind::Donor, "Ｓｎ（スズ）", 6},
    {GalliumArsenide, DopantKind::Donor, "Ｓ（硫黄）", 6},
    {GalliumArsenide, DopantKind::Donor, "Ｓｅ（セレン）", 6},
    {GalliumArsenide, DopantKind::Acceptor, "Ｃ（炭素）", 26, kPreset},
    {GalliumArsenide, DopantKind::Acceptor, "Ｂｅ（ベリリウム）", 28},
    {GalliumArsenide, DopantKind::Acceptor, "Ｍｇ（マグネシウム）", 28},
    {GalliumArsenide, DopantKind::Acceptor, "Ｚｎ（亜鉛）", 31},
    {SiliconCarbide, DopantKind::Donor, "Ｎ（窒素，ｈ）", 61, kPreset},
    {SiliconCarbide, DopantKind::Donor, "Ｎ（窒素，ｋ）", 126},
    {SiliconCarbide, DopantKind::Donor, "Ｐ（リン，ｈ）", 60},
    {SiliconCarbide, DopantKind::Donor, "Ｐ（リン，ｋ）", 120},
    {SiliconCarbide, DopantKind::Acceptor, "Ａｌ（アルミニウム）", 200, kPreset},
    {SiliconCarbide, DopantKind::Acceptor, "Ｂ（ホウ素）", 280},
    {SiliconCarbide, DopantKind::Acceptor, "Ｇａ（ガリウム）", 300},
    {GalliumNitride, DopantKind::Donor, "Ｓｉ（シリコン）", 30, kPreset},
    {GalliumNitride, DopantKind::Donor, "Ｏ（酸素）", 33},
    {GalliumNitride, DopantKind::Acceptor, "Ｍｇ（マグネシウム）", 200, kPreset},
    {GalliumNitride, DopantKind::Acceptor, "Ｚｎ（亜鉛）", 340},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::span<const MaterialRow> Materials() { return kMaterials; }

const MaterialRow& MaterialRowOf(MaterialValue material) {
  if (IsUserMaterial(material)) return UserMaterialRow(material);
  for (const MaterialRow& row : kMaterials) {
    if (row.material == material) {
      return row;
    }
  }
  throw std::out_of_range("base material");
}

std::optional<MaterialValue> MaterialNamed(std::string_view name) {
  for (const MaterialRow& row : kMaterials) {
    if (std::ranges::equal(row.name, name, {}, Lower, Lower)) {
      return row.material;
    }
  }
  return std::nullopt;
}

std::vector<std::string> MaterialOptionWords() {
  std::vector<std::string> words;
  for (const MaterialRow& row : kMaterials) {
    std::string& word = words.emplace_back(row.name);
    std::ranges::transform(word, word.begin(), Lower);
  }
  return words;
}

namespace {

// The species table a material's species stand in: its own for a material file.
std::span<const Dopant> DopantTableOf(MaterialValue material) {
  return IsUserMaterial(material) ? std::span<const Dopant>(UserMaterialDopants(material))
                                  : std::span<const Dopant>(kDopants);
}

}  // namespace

std::vector<Dopant> DopantsOf(MaterialValue material, DopantKind kind) {
  std::vector<Dopant> dopants;
  for (const Dopant& d : DopantTableOf(material)) {
    if (d.material == material && d.kind == kind) {
      dopants.push_back(d);
    }
  }
  return dopants;
}

const Dopant& PresetDopant(MaterialValue material, DopantKind kind) {
  for (const Dopant& d : DopantTableOf(material)) {
    if (d.material == material && d.kind == kind && d.usual) {
      return d;
    }
  }
  throw std::out_of_range("base material");
}

}  // namespace engine
