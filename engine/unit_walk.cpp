#include "engine/unit_walk.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/exact_solver.h"

// Why a move taken here is the move of the bisection.
//
// Let root lie in [2^b, 2^(b+1)) and count in units u = 2^(b-52), the last place of a double
// in that binade: the Fermi level is an integer E in [2^52, 2^53), root an integer too, and
// the step m 2^-s with m the step's 53-bit significand. The pass halves the step (s + 1,
// exact), adds it to Ef in extended precision and rounds the sum to a double. When the
// exact sum V = E +- m 2^-s lies in [2^52, 2^53), the extended grid there is 2^-11 u and the
// double grid u. With m 2^-s = q + f 2^-s (q integer, 0 <= f < 2^s):
//
//   up:   V = (E + q) + f 2^-s. The integer part is untouched by the extended rounding,
//         whose last bit is the 11th place of the fraction: the fraction becomes g 2^-11,
//         g the fraction rounded to 11 places, ties to even. The double rounding then gives
//         E + q below g = 1024, E + q + 1 above, and the even one of the two at 1024.
//   down: V = (E - q - 1) + (2^s - f) 2^-s for f > 0. The 11-place rounding of 1 - x is
//         2048 minus that of x, ties included (2048 is even), so V rounds to E - q - g 2^-11
//         and then to E - q, E - q - 1 or, at 1024, the even of the two; for f = 0 it is
//         E - q exactly. E + q and E - q have one parity.
//
// So each move is E +- r, r = q + [g > 1024] + [g = 1024] ((E + q) mod 2), the same both
// ways. g = 1024 exactly when f lies within half an extended unit, 2^(s-12), of 2^(s-1)
// (the ends are ties that go to the even 1024; for s <= 11 only f = 2^(s-1)); elsewhere
// g > 1024 exactly when f > 2^(s-1), and r is m 2^-s rounded to the nearest integer.
//
// The tests of the walk carry over exactly too: with Ef and root in one binade the double
// difference root - Ef is exact (Sterbenz), so |root - Ef| > reach holds when the integer
// |root - E| exceeds floor(reach / u), and Ef >= downTo when E >= ceil(downTo / u).
//
// Every sum must stay in the binade. Pass by pass, E is kept at least q + 2 units from
// either end for the q of its own move, so that its sum lies within q + 1 of it; a move that
// would leave that range ends the walk before it is made. Once a hull holds, the tests go:
// let rho = q + 1 for the next move. Every later exact move m 2^-k is below rho and every
// rounded one at most rho, as the steps only shrink. A move up starts at E < root, so it
// ends, and its exact sum lies, in [E, root + rho); a move down likewise in (root - rho, E].
// So E and every sum stay in [min(E, root - rho), max(E, root + rho)]: when that lies in
// [low, high] and in the binade, no range test can fail, and only the reach and the pass
// cap end the walk. Every scaling by a power of two is exact: root lies between 2^-900 and
// 2^900, the step starts above 2^-960 and is halved at most 62 times.

namespace engine {
namespace {

constexpr std::int64_t kBottom = std::int64_t{1} << 52;  // 2^b in units
constexpr std::int64_t kTop = std::int64_t{1} << 53;     // 2^(b+1)
constexpr int kExtraBits = 11;                           // extended beyond double

std::uint64_t BitsOf(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// For a positive normal double: 2^e <= v < 2^(e+1), and its 53-bit significand.
int ExponentOf(double v) { return static_cast<int>(BitsOf(v) >> 52) - 1023; }
std::uint64_t SignificandOf(double v) {
  return (BitsOf(v) & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
}

// The shifts n at which the move by m 2^-n may end half-way (g = 1024): for n <= 11 the one
// where f = 2^(n-1), that is m's lowest set bit at n - 1; beyond, wherever the ten bits
// n-11 to n-2 of m are all equal, which every f within 2^(n-12) of 2^(n-1) has.
std::uint64_t TieCandidates(std::uint64_t m) {
  std::uint64_t ties = 0;
  const int lowest = std::countr_zero(m);
  if (lowest + 1 <= kExtraBits) {
    ties |= std::uint64_t{1} << (lowest + 1);
  }
  const std::uint64_t same = ~(m ^ (m >> 1));  // bit i: bits i and i + 1 of m are equal
  std::uint64_t run = same & (same >> 1);      // bits i to i + 2 equal
  run &= run >> 2;                             // to i + 4
  run &= run >> 4;                             // to i + 8
  run &= same >> 8;                            // to i + 9
  return ties | ((run & ~std::uint64_t{1}) << kExtraBits);
}

// 2^k for -1022 <= k <= 1023.
double PowerOfTwo(int k) {
  const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The pass from shift next - 1 to next at E, towards root: the move m 2^-next to the
// nearest, or at a tie candidate as the extended sum lands.
std::int64_t Moved(std::int64_t e, std::int64_t root, std::uint64_t m, int next,
                   std::uint64_t ties) {
  std::int64_t r = 0;
  if (((ties >> next) & 1) == 0) {
    r = static_cast<std::int64_t>(((m >> (next - 1)) + 1) >> 1);
  } else {
    const std::uint64_t q = m >> next;
    const std::uint64_t f = m & ((std::uint64_t{1} << next) - 1);
    const std::uint64_t half = std::uint64_t{1} << (next - 1);
    const std::uint64_t slack = next > kExtraBits ? half >> kExtraBits : 0;
    r = static_cast<std::int64_t>(q + (f > half ? 1 : 0));
    if (f - half + slack <= 2 * slack) {
      r = static_cast<std::int64_t>(q) + ((e ^ static_cast<std::int64_t>(q)) & 1);
    }
  }
  const std::int64_t raised = e + r;
  const std::int64_t lowered = e - r;
  return e < root ? raised : lowered;
}

// Hands back the record as the passes from shift first to s leave it.
int Finish(std::int64_t e, std::uint64_t m, int s, int first, int toUnits, double& ef, double& step,
           double& iteration) {
  const int passes = s - first;
  const double unit = PowerOfTwo(-toUnits);
  ef = static_cast<double>(e) * unit;
  step = static_cast<double>(m) * PowerOfTwo(-s) * unit;
  iteration += passes;
  return passes;
}

}  // namespace

int WalkInUnits(const KnownPasses& known, double& ef, double& step, double& iteration) {
  if (!(known.root >= 0x1p-900 && known.root <= 0x1p900 && known.reach >= 0 && step > 0 &&
        iteration < kMaxPasses)) {
    return 0;
  }
  const int b = ExponentOf(known.root);
  const double bottom = PowerOfTwo(b);
  if (!(ef >= bottom && ef < 2 * bottom && step < bottom && step >= 0x1p-960)) {
    return 0;
  }
  const int toUnits = 52 - b;
  const double scale = PowerOfTwo(toUnits);
  const double reach = known.reach * scale;
  if (!(reach < 0x1p62)) {
    return 0;
  }
  const auto reachUnits = static_cast<std::int64_t>(reach);  // floor: reach >= 0
  std::int64_t low = kBottom;
  if (!(known.downTo <= bottom)) {
    const double d = std::ceil(known.downTo * scale);
    if (!(d < kTop)) {
      return 0;
    }
    low = static_cast<std::int64_t>(d);
  }
  std::int64_t high = kTop - 1;
  if (!(known.upTo >= 2 * bottom)) {
    const double u = std::floor(known.upTo * scale);
    if (!(u >= kBottom)) {
      return 0;
    }
    high = static_cast<std::int64_t>(u);
  }
  if (high < low) {
    return 0;
  }
  const auto rootUnits = static_cast<std::int64_t>(known.root * scale);
  auto e = static_cast<std::int64_t>(ef * scale);
  const std::uint64_t m = SignificandOf(step);
  int s = b - ExponentOf(step);  // step = m 2^-s units; s >= 1 as step < 2^b
  if (s >= 62) {
    return 0;
  }
  const int first = s;
  // Short of the pass cap: no more passes than kMaxPasses - iteration, whole.
  const int last = s + static_cast<int>(std::clamp(kMaxPasses - iteration, 0.0, 62.0 - s));
  const auto nearBelow = static_cast<std::uint64_t>(rootUnits - reachUnits);
  const auto nearWidth = static_cast<std::uint64_t>(2 * reachUnits);
  // One unsigned comparison; a test of the side would be a branch as random as the digits
  // of the root.
  const auto near = [&](std::int64_t at) {
    return static_cast<std::uint64_t>(at) - nearBelow <= nearWidth;
  };
  const std::uint64_t ties = TieCandidates(m);
  // Pass by pass while the hull test fails: each E tested against [low, high] and kept
  // q + 2 units from the binade's ends for the q of its own move, which bounds its sum.
  for (;;) {
    if (s == last || near(e)) {
      return Finish(e, m, s, first, toUnits, ef, step, iteration);
    }
    const auto rho = static_cast<std::int64_t>(m >> (s + 1)) + 1;
    if (std::min(e, rootUnits - rho) >= low && std::max(e, rootUnits + rho) <= high) {
      break;
    }
    if (e < std::max(low, kBottom + rho + 1) || e > std::min(high, kTop - rho - 1)) {
      return Finish(e, m, s, first, toUnits, ef, step, iteration);
    }
    e = Moved(e, rootUnits, m, s + 1, ties);
    ++s;
  }
  // Every E from here on lies in the hull, so only the reach and the cap can end the walk.
  // Between the shifts where a move may end half-way, m 2^-s is carried shifted by one a
  // pass rather than shifted anew, and the move is it to the nearest.
  for (;;) {
    const std::uint64_t later = ties & ~((std::uint64_t{2} << s) - 1);  // shifts s + 1 on
    const int tie = later == 0 ? 64 : std::countr_zero(later);
    const int stop = std::min(last, tie - 1);
    std::uint64_t shifted = m >> s;
    // Four passes a round: one test of the count for four. The round's moves come from one
    // shifted m: ((x >> (j - 1)) + 1) >> 1 = (x + 2^(j-1)) >> j, as floor((floor(y) + 1) / 2)
    // = floor((y + 1) / 2) for y = x 2^(1-j), and x + 2^(j-1) stays below 2^54. So the four
    // are formed side by side, off the chain of compares that carries E.
    while (s + 3 < stop) {
      const auto r1 = static_cast<std::int64_t>((shifted + 1) >> 1);
      const auto r2 = static_cast<std::int64_t>((shifted + 2) >> 2);
      const auto r3 = static_cast<std::int64_t>((shifted + 4) >> 3);
      const auto r4 = static_cast<std::int64_t>((shifted + 8) >> 4);
      if (near(e)) {
        return Finish(e, m, s, first, toUnits, ef, step, iteration);
      }
      e = e < rootUnits ? e + r1 : e - r1;
      if (near(e)) {
        return Finish(e, m, s + 1, first, toUnits, ef, step, iteration);
      }
      e = e < rootUnits ? e + r2 : e - r2;
      if (near(e)) {
        return Finish(e, m, s + 2, first, toUnits, ef, step, iteration);
      }
      e = e < rootUnits ? e + r3 : e - r3;
      if (near(e)) {
        return Finish(e, m, s + 3, first, toUnits, ef, step, iteration);
      }
      e = e < rootUnits ? e + r4 : e - r4;
      shifted >>= 4;
      s += 4;
    }
    while (s < stop) {
      if (near(e)) {
        return Finish(e, m, s, first, toUnits, ef, step, iteration);
      }
      const auto r = static_cast<std::int64_t>((shifted + 1) >> 1);
      shifted >>= 1;
      const std::int64_t raised = e + r;
      const std::int64_t lowered = e - r;
      e = e < rootUnits ? raised : lowered;
      ++s;
    }
    if (s == last || near(e)) {
      return Finish(e, m, s, first, toUnits, ef, step, iteration);
    }
    e = Moved(e, rootUnits, m, s + 1, ties);
    ++s;
  }
}
}  // namespace engine
