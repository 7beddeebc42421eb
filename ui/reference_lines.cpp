#include "ui/reference_lines.h"

#include <array>

#include "engine/band_lines.h"

namespace ui {
namespace {

struct LineSpec {
  const char* name;
  const char* tag;
  bool tagAtLeft;
  QColor colour;
  double engine::BandLines::*value;
  double engine::CalcState::*concentration;  // nullptr: always drawn
};

// The donor levels sit 39 meV or so below Ec and the acceptor levels as far above Ev, a few
// pixels apart: the band edges are tagged at the left, the levels at the right.
const std::array<LineSpec, 7>& BandDiagramSpecs() {
  static const std::array<LineSpec, 7> specs{{
      {"Ec", "Ec", true, QColor(255, 255, 0), &engine::BandLines::Ec, nullptr},
      {"Ev", "Ev", true, QColor(255, 255, 0), &engine::BandLines::Ev, nullptr},
      {"Ei", "Eg/2", false, QColor(210, 210, 210), &engine::BandLines::midGap, nullptr},
      {"ED1", "ED1", false, QColor(255, 110, 255), &engine::BandLines::ED1,
       &engine::CalcState::ND1},
      {"ED2", "ED2", false, QColor(255, 110, 255), &engine::BandLines::ED2,
       &engine::CalcState::ND2},
      {"EA1", "EA1", false, QColor(0, 255, 0), &engine::BandLines::EA1, &engine::CalcState::NA1},
      {"EA2", "EA2", false, QColor(0, 255, 0), &engine::BandLines::EA2, &engine::CalcState::NA2},
  }};
  return specs;
}

std::vector<engine::BandLines> LinesAtKeys(const engine::CalcState& run,
                                           const QCPGraphDataContainer& points) {
  std::vector<engine::BandLines> lines;
  lines.reserve(static_cast<std::size_t>(points.size()));
  for (auto it = points.constBegin(); it != points.constEnd(); ++it) {
    lines.push_back(engine::BandLinesAt(run, 1000 / it->key));
  }
  return lines;
}

QSharedPointer<QCPGraphDataContainer> Curve(const QCPGraphDataContainer& points,
                                            const std::vector<engine::BandLines>& lines,
                                            double engine::BandLines::*value) {
  QVector<QCPGraphData> data;
  data.reserve(points.size());
  auto line = lines.begin();
  for (auto it = points.constBegin(); it != points.constEnd(); ++it, ++line) {
    data.append(QCPGraphData(it->key, (*line).*value));
  }
  auto curve = QSharedPointer<QCPGraphDataContainer>::create();
  curve->set(data, true);
  return curve;
}

}  // namespace

std::vector<ReferenceLine> BandDiagramLines(const engine::CalcState& run,
                                            const QCPGraphDataContainer& points) {
  const std::vector<engine::BandLines> lines = LinesAtKeys(run, points);
  std::vector<ReferenceLine> result;
  for (const LineSpec& spec : BandDiagramSpecs()) {
    if (spec.concentration == nullptr || run.*spec.concentration != 0) {
      result.push_back(ReferenceLine{spec.name, QString::fromLatin1(spec.tag), spec.tagAtLeft,
                                     spec.colour, Curve(points, lines, spec.value)});
    }
  }
  return result;
}

ReferenceLine IntrinsicDensityLine(const engine::CalcState& run,
                                   const QCPGraphDataContainer& points) {
  return ReferenceLine{"ni", QStringLiteral("ni"), true, QColor(0, 0, 0),
                       Curve(points, LinesAtKeys(run, points), &engine::BandLines::ni)};
}

}  // namespace ui
