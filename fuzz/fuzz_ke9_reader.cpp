// Any bytes as a 98 parameter file: refused whole with a file error, or nine finite values
// and a material that write back as a block the reader reads again unchanged.
#include <QByteArrayView>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/calc_state.h"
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
  for (double v : {state.DeltaED1, state.ND1, state.DeltaED2, state.ND2, state.DeltaEA1, state.NA1,
                   state.DeltaEA2, state.NA2}) {
    if (!std::isfinite(v)) std::abort();
  }
  // The block of these values reads back to values within 15 significant digits.
  const QByteArray again = files::EncodeParameterFile(files::ParameterBlockWithMaterial(state));
  const files::ParameterValues back = files::ParseParameterFile(again, QStringLiteral("again"));
  if (back.ConditionType != values.ConditionType) std::abort();
  if (back.Material != values.Material) std::abort();
  const double a[] = {values.DeltaED1, values.ND1, values.DeltaED2, values.ND2,
                      values.DeltaEA1, values.NA1, values.DeltaEA2, values.NA2};
  const double b[] = {back.DeltaED1, back.ND1, back.DeltaED2, back.ND2,
                      back.DeltaEA1, back.NA1, back.DeltaEA2, back.NA2};
  for (int i = 0; i < 8; ++i) {
    if (std::fabs(a[i]) < 1e-300) continue;  // subnormals keep fewer digits
    if (std::fabs(a[i] - b[i]) > std::fabs(a[i]) * 1e-14) std::abort();
  }
  return 0;
}
