#include "engine/presets.h"

#include <array>
#include <stdexcept>

namespace engine {
namespace {

const std::string kN(kNotSet);

}  // namespace

const ImpurityTexts& StartupTexts() {
  static const ImpurityTexts texts{"39", "1e16", "", "2e15", "", "1e15", "", "1e15"};
  return texts;
}

const ImpurityTexts& PresetTexts(int conditionType) {
  // Fields in the order ed1, nd1, ed2, nd2, ea1, na1, ea2, na2.
  static const std::array<ImpurityTexts, 6> presets{{
      {"39", "1e16", kN, kN, kN, kN, kN, kN},                      // 1 DonorOnly
      {"39", "1e16", kN, kN, "45", "1e15", kN, kN},                // 2 OneDonorOneAcceptor
      {"39", "1e16", kN, kN, "45", "2e16", "100", "2e16"},         // 3 OneDonorTwoAcceptors
      {"39", "2e15", "100", "2e15", "45", "1e15", "100", "1e15"},  // 4 TwoDonorsTwoAcceptors
      {"39", "1e16", "100", "1e16", "45", "1e16", kN, kN},         // 5 TwoDonorsOneAcceptor
      {kN, kN, kN, kN, "45", "1e16", kN, kN},                      // 6 AcceptorOnly
  }};
  if (!IsConditionType(conditionType)) {
    throw std::out_of_range("condition type");
  }
  return presets[static_cast<std::size_t>(conditionType - 1)];
}

}  // namespace engine
