// Any bytes as a 98 parameter file: refused whole with a file error, or nine finite values
// and a material that write back as a block the reader reads again unchanged.
#include <QByteArrayView>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/calc_state.h"
#include "engine/species.h"
#include "files/file_error.h"
#include "files/material_line.h"
#include "files/parameter_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  files::ParameterValues values;
  try {
    values = files::ParseParameterFile(QByteArrayView(data, static_cast<qsizetype>(size)),
                                       QStringLiteral("fuzz.ke9"));
  } catch (const files::FileError&) {
    return 0;
  }
  engine::CalcState state;
  files::ApplyParameters(values, state);
  for (const engine::Species& s : engine::kSpecies) {
    if (!std::isfinite(state.*s.energy) || !std::isfinite(state.*s.concentration)) std::abort();
  }
  // The block of these values reads back to values within 15 significant digits.
  const QByteArray again = files::EncodeParameterFile(files::ParameterBlockWithMaterial(state));
  const files::ParameterValues back = files::ParseParameterFile(again, QStringLiteral("again"));
  if (back.ConditionType != values.ConditionType) std::abort();
  if (back.Material != values.Material) std::abort();
  for (std::size_t i = 0; i < values.species.size(); ++i) {
    for (const auto value : {&files::SpeciesValues::energy, &files::SpeciesValues::concentration}) {
      const double a = values.species[i].*value;
      const double b = back.species[i].*value;
      if (std::fabs(a) < 1e-300) continue;  // subnormals keep fewer digits
      if (std::fabs(a - b) > std::fabs(a) * 1e-14) std::abort();
    }
  }
  return 0;
}
