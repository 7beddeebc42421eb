#include "engine/user_material.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>

#include "engine/materials.h"

namespace engine {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

struct NumberKey {
  std::string_view key;
  double UserMaterial::*field;
  bool required;
};

constexpr NumberKey kNumberKeys[] = {
    {"eg0", &UserMaterial::eg0, true},
    {"varshni_alpha", &UserMaterial::varshniAlpha, true},
    {"varshni_beta", &UserMaterial::varshniBeta, true},
    {"valleys", &UserMaterial::valleys, true},
    {"electron_mass", &UserMaterial::electronMass, true},
    {"hole_mass", &UserMaterial::holeMass, true},
    {"permittivity", &UserMaterial::permittivity, false},
};

// The mobility keys: "<carrier>_mobility_<part>", and "..._exponent" after each part.
struct MobilityPart {
  std::string_view part;
  double MobilityModel::*value;
  double MobilityModel::*exponent;
  bool positive;  // mu_min may be 0
};

constexpr MobilityPart kMobilityParts[] = {
    {"min", &MobilityModel::minimum, &MobilityModel::minimumExponent, false},
    {"max", &MobilityModel::maximum, &MobilityModel::maximumExponent, true},
    {"nref", &MobilityModel::reference, &MobilityModel::referenceExponent, true},
    {"alpha", &MobilityModel::alpha, &MobilityModel::alphaExponent, true},
};

struct MobilityCarrier {
  std::string_view prefix;
  std::optional<MobilityModel> UserMaterial::*model;
};

constexpr MobilityCarrier kMobilityCarriers[] = {
    {"electron_mobility_", &UserMaterial::electronMobility},
    {"hole_mobility_", &UserMaterial::holeMobility},
};

constexpr std::string_view kExponentSuffix = "_exponent";

constexpr std::string_view kName = "name";
constexpr std::string_view kDonor = "donor";
constexpr std::string_view kAcceptor = "acceptor";

// A finite number, the whole value; the C locale's strtod, so "1,5" is refused.
std::optional<double> Number(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> PositiveNumber(std::string_view text) {
  const std::optional<double> value = Number(text);
  return value && *value > 0 ? value : std::nullopt;
}

// Reads a mobility key into the material; false for a key that is none.
bool ReadMobilityKey(UserMaterial& m, std::string_view key, std::string_view value, int line) {
  for (const MobilityCarrier& carrier : kMobilityCarriers) {
    if (!key.starts_with(carrier.prefix)) continue;
    std::string_view rest = key.substr(carrier.prefix.size());
    const bool exponent = rest.ends_with(kExponentSuffix);
    if (exponent) rest.remove_suffix(kExponentSuffix.size());
    for (const MobilityPart& part : kMobilityParts) {
      if (rest != part.part) continue;
      const std::optional<double> number = Number(value);
      if (!number) throw UserMaterialError(line, std::string(key), "値が数ではありません");
      if (!exponent && (*number < 0 || (part.positive && *number == 0))) {
        throw UserMaterialError(line, std::string(key), "値が正の数ではありません");
      }
      std::optional<MobilityModel>& model = m.*carrier.model;
      if (!model) model = MobilityModel{0, 0, 0, 0, 0, 0, 0, 0, MobilityForm::Limits};
      (*model).*(exponent ? part.exponent : part.value) = *number;
      return true;
    }
  }
  return false;
}

// The shortest text that reads back as the same double.
std::string NumberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A registered material with the table rows the built-in materials have.
struct Entry {
  UserMaterial material;
  MaterialRow row;
  std::vector<Dopant> dopants;
  std::optional<MaterialMobility> mobility;
};

// Silicon's static permittivity (Sze & Ng), by which a material's own scales silicon's lowering
// of the ionisation energies: the Coulomb energy goes as 1/permittivity.
constexpr double kSiliconPermittivity = 11.9;

// Entries never move or go, so the rows' and dopants' views of their strings stay valid.
std::mutex registryMutex;
std::deque<Entry> registry;

}  // namespace

UserMaterialError::UserMaterialError(int line, std::string key, const std::string& what)
    : std::runtime_error(what), line_(line), key_(std::move(key)) {}

UserMaterial ParseUserMaterial(std::string_view text) {
  UserMaterial m;
  std::vector<std::string> seen;
  bool named = false;
  int number = 0;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    line = Trimmed(line);
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      throw UserMaterialError(number, {}, "「キー = 値」の形ではありません");
    }
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    const std::size_t space = key.find_first_of(" \t");
    const std::string_view head = key.substr(0, space);
    if (head == kDonor || head == kAcceptor) {
      const std::string_view name =
          space == std::string_view::npos ? std::string_view() : Trimmed(key.substr(space));
      if (name.empty())
        throw UserMaterialError(number, std::string(key), "不純物の名前がありません");
      const auto energy = PositiveNumber(value);
      if (!energy) {
        throw UserMaterialError(number, std::string(key),
                                "イオン化エネルギー（meV）が正の数ではありません");
      }
      m.species.push_back(
          {head == kDonor ? DopantKind::Donor : DopantKind::Acceptor, std::string(name), *energy});
      continue;
    }
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
      throw UserMaterialError(number, std::string(key), "同じキーが2回あります");
    }
    seen.emplace_back(key);
    if (key == kName) {
      if (value.empty()) throw UserMaterialError(number, std::string(key), "名前が空です");
      m.name = value;
      named = true;
      continue;
    }
    const NumberKey* known = nullptr;
    for (const NumberKey& k : kNumberKeys) {
      if (k.key == key) known = &k;
    }
    if (known == nullptr && ReadMobilityKey(m, key, value, number)) continue;
    if (known == nullptr) throw UserMaterialError(number, std::string(key), "知らないキーです");
    const auto parsed = PositiveNumber(value);
    if (!parsed) throw UserMaterialError(number, std::string(key), "値が正の数ではありません");
    m.*known->field = *parsed;
  }
  if (!named) throw UserMaterialError(0, std::string(kName), "キーがありません");
  for (const NumberKey& k : kNumberKeys) {
    if (k.required && std::find(seen.begin(), seen.end(), k.key) == seen.end()) {
      throw UserMaterialError(0, std::string(k.key), "キーがありません");
    }
  }
  for (const MobilityCarrier& carrier : kMobilityCarriers) {
    if (!(m.*carrier.model)) continue;
    for (const MobilityPart& part : kMobilityParts) {
      const std::string key = std::string(carrier.prefix) + std::string(part.part);
      if (std::find(seen.begin(), seen.end(), key) == seen.end()) {
        throw UserMaterialError(0, key, "キーがありません");
      }
    }
  }
  for (const auto kind : {DopantKind::Donor, DopantKind::Acceptor}) {
    if (std::none_of(m.species.begin(), m.species.end(),
                     [kind](const UserSpecies& s) { return s.kind == kind; })) {
      throw UserMaterialError(0, std::string(kind == DopantKind::Donor ? kDonor : kAcceptor),
                              "の行が少なくとも1つ必要です");
    }
  }
  return m;
}

std::vector<std::string> UserMaterialLines(const UserMaterial& m) {
  std::vector<std::string> lines{std::string(kName) + " = " + m.name};
  for (const NumberKey& k : kNumberKeys) {
    if (k.required || m.*k.field != 0) {
      lines.push_back(std::string(k.key) + " = " + NumberText(m.*k.field));
    }
  }
  for (const MobilityCarrier& carrier : kMobilityCarriers) {
    const std::optional<MobilityModel>& model = m.*carrier.model;
    if (!model) continue;
    for (const MobilityPart& part : kMobilityParts) {
      const std::string key = std::string(carrier.prefix) + std::string(part.part);
      lines.push_back(key + " = " + NumberText((*model).*part.value));
      if ((*model).*part.exponent != 0) {
        lines.push_back(key + std::string(kExponentSuffix) + " = " +
                        NumberText((*model).*part.exponent));
      }
    }
  }
  for (const UserSpecies& s : m.species) {
    lines.push_back(std::string(s.kind == DopantKind::Donor ? kDonor : kAcceptor) + ' ' + s.name +
                    " = " + NumberText(s.energyMeV));
  }
  return lines;
}

MaterialValue RegisterUserMaterial(const UserMaterial& material) {
  const std::lock_guard lock(registryMutex);
  std::size_t index = 0;
  while (index < registry.size() && !(registry[index].material == material)) ++index;
  const auto value =
      static_cast<MaterialValue>(kFirstUserMaterial + static_cast<std::int32_t>(index));
  if (index < registry.size()) return value;
  Entry& e = registry.emplace_back();
  e.material = material;
  const UserMaterial& m = e.material;
  const double scale = m.permittivity > 0 ? kSiliconPermittivity / m.permittivity : NAN;
  const MaterialRow& silicon = MaterialRowOf(MaterialValue::Silicon);
  e.row = {value,
           m.name,
           m.eg0,
           m.varshniAlpha,
           m.varshniBeta,
           m.valleys,
           m.electronMass,
           m.holeMass,
           silicon.LoweringDonor * scale,
           silicon.LoweringAcceptor * scale};
  if (m.electronMobility && m.holeMobility) {
    e.mobility = MaterialMobility{*m.electronMobility, *m.holeMobility};
  }
  bool firstDonor = true;
  bool firstAcceptor = true;
  for (const UserSpecies& s : m.species) {
    bool& first = s.kind == DopantKind::Donor ? firstDonor : firstAcceptor;
    e.dopants.push_back({value, s.kind, s.name, s.energyMeV, first});
    first = false;
  }
  return value;
}

bool IsUserMaterial(MaterialValue material) {
  return static_cast<std::int32_t>(material) >= kFirstUserMaterial;
}

namespace {

const Entry& EntryOf(MaterialValue material) {
  const std::lock_guard lock(registryMutex);
  const std::int32_t index = static_cast<std::int32_t>(material) - kFirstUserMaterial;
  if (index < 0 || static_cast<std::size_t>(index) >= registry.size()) {
    throw std::out_of_range("user material");
  }
  return registry[static_cast<std::size_t>(index)];
}

}  // namespace

const UserMaterial& UserMaterialOf(MaterialValue material) { return EntryOf(material).material; }

const MaterialRow& UserMaterialRow(MaterialValue material) { return EntryOf(material).row; }

const std::vector<Dopant>& UserMaterialDopants(MaterialValue material) {
  return EntryOf(material).dopants;
}

const MaterialMobility& UserMaterialMobility(MaterialValue material) {
  const Entry& e = EntryOf(material);
  if (!e.mobility) {
    throw std::invalid_argument("材料 " + e.material.name +
                                " の移動度がファイルにありません（electron_mobility_min, _max, "
                                "_nref, _alpha と hole_mobility_ の同じキー）");
  }
  return *e.mobility;
}

}  // namespace engine
