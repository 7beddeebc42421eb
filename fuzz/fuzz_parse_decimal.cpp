// Any text typed into an input field: a finite value, a conversion error or an overflow,
// and the general number text of a value reads back within 15 significant digits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/arithmetic.h"
#include "engine/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  try {
    value = engine::ParseDecimalToDouble(text);
  } catch (const engine::ConversionError& e) {
    if (e.text() != text) std::abort();
    return 0;
  } catch (const engine::ArithmeticError& e) {
    if (e.fault() != engine::ArithmeticFault::Overflow) std::abort();
    return 0;
  }
  if (!std::isfinite(value)) std::abort();

  const std::string general = engine::FormatGeneral(value);
  const double back = engine::ParseDecimalToDouble(general);
  if (value == 0) {
    if (back != 0) std::abort();
    return 0;
  }
  if (std::fabs(value) < 1e-300) return 0;  // subnormals keep fewer digits
  if (std::fabs(back - value) > std::fabs(value) * 1e-14) std::abort();
  return 0;
}
