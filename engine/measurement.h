// One measured carrier density, as a temperature-dependent Hall measurement gives it: the
// files layer reads them, the analysis layer fits the model to them. Plain values, so that
// neither layer converts the other's.
#pragma once

namespace engine {

struct Measurement {
  double temperature;  // K
  double density;      // cm^-3
  double uncertainty;  // cm^-3; 0 when not given
  int line = 0;        // of the data file, for messages; 0 when there is none
};

}  // namespace engine
