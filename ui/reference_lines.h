// Reference lines beside the results: the band edges, mid-gap and impurity levels of the
// shown run on the Fermi-level chart, its intrinsic density on the density charts. The engine
// computes them at the temperatures of the shown points.
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "engine/calc_state.h"
#include "ui/charts.h"

namespace ui {

struct ReferenceLine {
  const char* name;  // the series name its read-out goes by: "Ec", "ni", ...
  QString tag;       // written on the line at one end of the plot
  bool tagAtLeft;    // at the high-temperature end; else at the low-temperature end
  QColor colour;
  QSharedPointer<QCPGraphDataContainer> data;
};

// Ec, Ev, mid-gap and the levels of the species that take part (concentration not 0), at
// the keys (1000/T) of points. run: constants prepared.
std::vector<ReferenceLine> BandDiagramLines(const engine::CalcState& run,
                                            const QCPGraphDataContainer& points);

// n_i at the keys of points.
ReferenceLine IntrinsicDensityLine(const engine::CalcState& run,
                                   const QCPGraphDataContainer& points);

// The read-out of a reference line's points, by its name.
std::optional<Readout> ReferenceLineReadout(const QString& name);

}  // namespace ui
