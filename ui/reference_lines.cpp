#include "ui/reference_lines.h"

#include <array>

#include "engine/band_lines.h"

namespace ui {
namespace {

struct BandLineStyle {
  const char* name;
  const char* readout;
  const char* tag;
  bool tagAtLeft;
  QColor colour;
  double engine::BandLines::*value;
  double engine::CalcState::*concentration;  // nullptr: always drawn
};

// The donor levels sit 39 meV or so below Ec and the acceptor levels as far above Ev, a few
// pixels apart: the band edges are tagged at the left, the levels at the right.
const std::array<BandLineStyle, 7>& BandDiagramStyles() {
  static const std::array<BandLineStyle, 7> styles{{
      {"Ec", "伝導帯端 Ec", "Ec", true, QColor(255, 255, 0), &engine::BandLines::Ec, nullptr},
      {"Ev", "価電子帯端 Ev", "Ev", true, QColor(255, 255, 0), &engine::BandLines::Ev, nullptr},
      {"Ei", "ミッドギャップ Eg/2", "Eg/2", false, QColor(210, 210, 210),
       &engine::BandLines::midGap, nullptr},
      {"ED1", "ドナー準位 ED1", "ED1", false, QColor(255, 110, 255), &engine::BandLines::ED1,
       &engine::CalcState::ND1},
      {"ED2", "ドナー準位 ED2", "ED2", false, QColor(255, 110, 255), &engine::BandLines::ED2,
       &engine::CalcState::ND2},
      {"EA1", "アクセプタ準位 EA1", "EA1", false, QColor(0, 255, 0), &engine::BandLines::EA1,
       &engine::CalcState::NA1},
      {"EA2", "アクセプタ準位 EA2", "EA2", false, QColor(0, 255, 0), &engine::BandLines::EA2,
       &engine::CalcState::NA2},
  }};
  return styles;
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

constexpr char kIntrinsicName[] = "ni";

}  // namespace

std::vector<ReferenceLine> BandDiagramLines(const engine::CalcState& run,
                                            const QCPGraphDataContainer& points) {
  const std::vector<engine::BandLines> lines = LinesAtKeys(run, points);
  std::vector<ReferenceLine> result;
  for (const BandLineStyle& style : BandDiagramStyles()) {
    if (style.concentration == nullptr || run.*style.concentration != 0) {
      result.push_back(ReferenceLine{style.name, QString::fromLatin1(style.tag), style.tagAtLeft,
                                     style.colour, Curve(points, lines, style.value)});
    }
  }
  return result;
}

ReferenceLine IntrinsicDensityLine(const engine::CalcState& run,
                                   const QCPGraphDataContainer& points) {
  return ReferenceLine{kIntrinsicName, QStringLiteral("ni"), true, QColor(0, 0, 0),
                       Curve(points, LinesAtKeys(run, points), &engine::BandLines::ni)};
}

std::optional<Readout> ReferenceLineReadout(const QString& name) {
  if (name == QLatin1String(kIntrinsicName)) {
    return Readout{"真性キャリア密度 ni", true};
  }
  for (const BandLineStyle& style : BandDiagramStyles()) {
    if (name == QLatin1String(style.name)) {
      return Readout{style.readout, false};
    }
  }
  return std::nullopt;
}

}  // namespace ui
