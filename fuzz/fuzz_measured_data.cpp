// Any bytes as measured data for a fit: refused whole with a file error, or at most 10,000
// points of positive finite numbers, every point with an uncertainty or none.
#include <QByteArrayView>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files/measured_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  files::MeasuredData measured;
  try {
    measured = files::ParseMeasuredData(QByteArrayView(data, static_cast<qsizetype>(size)),
                                        QStringLiteral("fuzz.csv"));
  } catch (const files::FileError&) {
    return 0;
  }
  if (measured.points.empty() || measured.points.size() > files::kMaxMeasuredPoints) std::abort();
  for (const files::MeasuredPoint& p : measured.points) {
    if (!(p.temperature > 0) || !std::isfinite(p.temperature)) std::abort();
    if (!(p.density > 0) || !std::isfinite(p.density)) std::abort();
    if (measured.hasUncertainties != (p.uncertainty > 0) || !std::isfinite(p.uncertainty)) {
      std::abort();
    }
  }
  return 0;
}
