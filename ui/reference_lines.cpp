#include "ui/reference_lines.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/band_lines.h"
#include "engine/species.h"

namespace ui {
namespace {

struct BandLineStyle {
  std::string name;
  std::string readout;
  std::string tag;
  bool tagAtLeft;
  QColor colour;
  double engine::BandLines::*edge;          // a band edge or mid-gap; nullptr for a level
  std::optional<std::size_t> species = {};  // the impurity level's species: drawn when
                                            // its concentration is not 0
};

double ValueOf(const BandLineStyle& style, const engine::BandLines& lines) {
  return style.species ? lines.levels[*style.species] : lines.*style.edge;
}

// The donor levels sit 39 meV or so below Ec and the acceptor levels as far above Ev, a few
// pixels apart: the band edges are tagged at the left, the levels at the right.
const std::vector<BandLineStyle>& BandDiagramStyles() {
  static const std::vector<BandLineStyle> styles = [] {
    std::vector<BandLineStyle> all{
        {"Ec", "伝導帯端 Ec", "Ec", true, QColor(255, 255, 0), &engine::BandLines::Ec},
        {"Ev", "価電子帯端 Ev", "Ev", true, QColor(255, 255, 0), &engine::BandLines::Ev},
        {"Ei", "ミッドギャップ Eg/2", "Eg/2", false, QColor(210, 210, 210),
         &engine::BandLines::midGap},
    };
    for (std::size_t i = 0; i < engine::kSpecies.size(); ++i) {
      const engine::Species& species = engine::kSpecies[i];
      const bool donor = species.kind == engine::DopantKind::Donor;
      const std::string label = species.levelLabel;
      all.push_back({label, (donor ? "ドナー準位 " : "アクセプタ準位 ") + label, label, false,
                     donor ? QColor(255, 110, 255) : QColor(0, 255, 0), nullptr, i});
    }
    return all;
  }();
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

template <class Value>
QSharedPointer<QCPGraphDataContainer> Curve(const QCPGraphDataContainer& points,
                                            const std::vector<engine::BandLines>& lines,
                                            Value value) {
  QVector<QCPGraphData> data;
  data.reserve(points.size());
  auto line = lines.begin();
  for (auto it = points.constBegin(); it != points.constEnd(); ++it, ++line) {
    data.append(QCPGraphData(it->key, value(*line)));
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
    if (!style.species || run.*engine::kSpecies[*style.species].concentration != 0) {
      result.push_back(ReferenceLine{
          style.name.c_str(), QString::fromStdString(style.tag), style.tagAtLeft, style.colour,
          Curve(points, lines, [&](const engine::BandLines& l) { return ValueOf(style, l); })});
    }
  }
  return result;
}

ReferenceLine IntrinsicDensityLine(const engine::CalcState& run,
                                   const QCPGraphDataContainer& points) {
  return ReferenceLine{
      kIntrinsicName, QStringLiteral("ni"), true, QColor(0, 0, 0),
      Curve(points, LinesAtKeys(run, points), [](const engine::BandLines& l) { return l.ni; })};
}

std::optional<Readout> ReferenceLineReadout(const QString& name) {
  if (name == QLatin1String(kIntrinsicName)) {
    return Readout{"真性キャリア密度 ni", true};
  }
  for (const BandLineStyle& style : BandDiagramStyles()) {
    if (name == QString::fromStdString(style.name)) {
      return Readout{style.readout.c_str(), false};
    }
  }
  return std::nullopt;
}

}  // namespace ui
