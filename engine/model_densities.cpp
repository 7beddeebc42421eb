#include "engine/model_densities.h"

#include "engine/sweep.h"

namespace engine {

std::vector<ModelPoint> SolveAtTemperatures(const CalcState& prepared,
                                            std::span<const double> temperatures) {
  CalcState s = prepared;
  std::vector<ModelPoint> points;
  points.reserve(temperatures.size());
  for (const double temp : temperatures) {
    s.Temp = temp;
    SolveAtTemperature(s);
    points.push_back({s.Ef, s.Nt, s.Pt});
  }
  return points;
}

}  // namespace engine
