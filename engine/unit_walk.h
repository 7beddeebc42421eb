// The bisection's moves towards a known root, taken in whole units of the last place of the
// Fermi level instead of in floating point.
#pragma once

#include <cstdint>
#include <cstring>

namespace engine {

// Where the passes are known without evaluating: while the Fermi level lies farther than
// reach from root (as the double difference says) and within [downTo, upTo], before the
// pass cap, each pass moves towards root.
struct KnownPasses {
  double root = 0;
  double reach = 0;
  double downTo = 0;
  double upTo = 0;
};

// Makes those passes as MoveFermiLevel would, the halved step added in extended precision
// and the sum rounded to a double, while the Fermi level, root and every sum lie in root's
// binade; returns how many. Where it stops, the record is as that many moves leave it, and
// the caller goes on in floating point from there.
int WalkInUnits(const KnownPasses& known, double& ef, double& step, double& iteration);

// The power of two at or below |v| for a normal v; 0 for 0 and subnormals, infinity for
// infinities and NaNs.
inline double BinadeOf(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  bits &= 0x7FF0000000000000ULL;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace engine
