#include "engine/sweep.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/band_lines.h"
#include "engine/certified_pass.h"
#include "engine/float_environment.h"
#include "engine/number_text.h"

namespace engine {
namespace {

using Ext = long double;

constexpr double kTemperatureStep = 0.1;
constexpr double kStopImbalance = 1e8;  // m^-3
constexpr double kMaxPasses = 100;

// Fast: the fault flags are looked at once per temperature, and the effective densities of
// states, which do not depend on the Fermi level, are evaluated in the first pass only (the
// same values every pass). Careful: the flags after every formula, so that a fault is
// reported where it arises.
struct FastCheck {
  static constexpr bool kReuseDensitiesOfStates = true;
  static void After() {}
};
struct CarefulCheck {
  static constexpr bool kReuseDensitiesOfStates = false;
  static void After() { ThrowIfFaultRaised(); }
};

template <class Check>
void SetUp(CalcState& s) {
  s.Eg = BandGapAt(s);
  Check::After();
  s.Ef = static_cast<double>(static_cast<Ext>(s.Eg) * 0.5);
  SetBandLevels(s);
  s.Step = static_cast<double>(static_cast<Ext>(s.Eg) * 0.5);
  s.Iteration = 1;
  Check::After();
}

Ext ThermalEnergy(const CalcState& s) { return static_cast<Ext>(s.BoltzmannK) * s.Temp; }

// One pass at s.Ef in extended precision; leaves the densities and charges of the pass in
// the record and returns true when the stop test is met.
template <class Check>
bool ExactPass(CalcState& s, bool densitiesOfStates) {
  const Ext kT = ThermalEnergy(s);
  const auto reduced = [&](double level) {
    return ((static_cast<Ext>(level) - s.Ef) * s.ElemCharge) / kT;
  };
  const auto donor = [&](double level, double n) {
    return static_cast<double>((1 - 1 / ((ExpExtended(reduced(level)) * 0.5L) + 1)) * n);
  };
  const auto acceptor = [&](double level, double n) {
    return static_cast<double>((1 / ((ExpExtended(reduced(level)) * 4) + 1)) * n);
  };

  s.ND1Ionized = s.ND1 == 0 ? 0 : donor(s.ED1, s.ND1);
  Check::After();
  s.NA1Ionized = s.NA1 == 0 ? 0 : acceptor(s.EA1, s.NA1);
  Check::After();
  s.ND2Ionized = s.ND2 == 0 ? 0 : donor(s.ED2, s.ND2);
  Check::After();
  s.NA2Ionized = s.NA2 == 0 ? 0 : acceptor(s.EA2, s.NA2);
  Check::After();

  if (densitiesOfStates) {
    s.Nv = ValenceDensityOfStates(s);
    Check::After();
  }
  s.Pt = static_cast<double>(ExpExtended(-(((static_cast<Ext>(s.Ef) - s.Ev) * s.ElemCharge) / kT)) *
                             s.Nv);
  Check::After();
  if (densitiesOfStates) {
    s.Nc = ConductionDensityOfStates(s);
    Check::After();
  }
  s.Nt = static_cast<double>(ExpExtended((-((static_cast<Ext>(s.Ec) - s.Ef) * s.ElemCharge)) / kT) *
                             s.Nc);
  Check::After();

  s.Imbalance = static_cast<double>(((static_cast<Ext>(s.ND1Ionized) + s.ND2Ionized) + s.Pt) -
                                    ((static_cast<Ext>(s.Nt) + s.NA1Ionized) + s.NA2Ionized));
  s.PositiveCharge = static_cast<double>((static_cast<Ext>(s.ND1Ionized) + s.ND2Ionized) + s.Pt);
  s.NegativeCharge = static_cast<double>((static_cast<Ext>(s.Nt) + s.NA1Ionized) + s.NA2Ionized);
  Check::After();
  if (!(s.Imbalance > 0)) {
    s.Imbalance = static_cast<double>(-1 * static_cast<Ext>(s.Imbalance));
  }
  return !(s.Imbalance > kStopImbalance);
}

// a + b rounded to extended precision, then to a double, as the Fermi level moves; done in
// double arithmetic. With sum + error = a + b exactly: when sum + error (1 + 2^-10) still
// rounds to sum, a + b lies farther than 2^-11 of half a double unit from either half-way
// point around sum (on the side below a power of two too, whose half-way point is nearer);
// that is more than half an extended unit, so the extended rounding cannot reach a half-way
// point and the double rounding ends at sum. Otherwise, and near the edges of the range,
// the x87 does it.
double AddRoundedTwice(double a, double b) {
  const double sum = a + b;
  const double bVirtual = sum - a;
  const double error = (a - (sum - bVirtual)) + (b - bVirtual);
  if (sum + error * (1 + 0x1p-10) == sum && std::fabs(sum) >= 0x1p-1000) {
    return sum;
  }
  return static_cast<double>(static_cast<Ext>(a) + b);
}

// Halves the step and moves the Fermi level by it; the next pass.
void MoveFermiLevel(CalcState& s, bool down) {
  s.Step = static_cast<double>(static_cast<Ext>(s.Step) * 0.5);
  if (down) {
    s.Ef = static_cast<double>(static_cast<Ext>(s.Ef) - s.Step);
  } else {
    s.Ef = static_cast<double>(static_cast<Ext>(s.Ef) + s.Step);
  }
  s.Iteration = static_cast<double>(static_cast<Ext>(s.Iteration) + 1);
}

template <class Check>
void SolveImpl(CalcState& s) {
  SetUp<Check>(s);
  while (!(s.Iteration > kMaxPasses)) {
    if (ExactPass<Check>(s, !Check::kReuseDensitiesOfStates || s.Iteration == 1)) {
      return;
    }
    MoveFermiLevel(s, s.NegativeCharge >= s.PositiveCharge);
    Check::After();
  }
}

// The roots found at the temperatures solved just before, on the same thread: the start of
// the Newton steps at the next one, extrapolated through the last three. Only speed depends
// on it.
class RootHint {
 public:
  bool Guess(double temp, double& guess) const {
    if (count_ == 0) {
      return false;
    }
    // Newton's divided differences through the points kept, newest first: at each order,
    // difference[i] is taken over points i to i + order.
    double difference[kKept];
    std::copy(root_, root_ + kKept, difference);
    guess = difference[0];
    double product = 1;
    for (int order = 1; order < count_; ++order) {
      for (int i = 0; i + order < count_; ++i) {
        difference[i] = (difference[i] - difference[i + 1]) / (temp_[i] - temp_[i + order]);
      }
      product *= temp - temp_[order - 1];
      guess += difference[0] * product;
    }
    return std::isfinite(guess);
  }
  void Add(double temp, double root) {
    for (int j = kKept - 1; j > 0; --j) {
      temp_[j] = temp_[j - 1];
      root_[j] = root_[j - 1];
    }
    temp_[0] = temp;
    root_[0] = root;
    count_ = std::min(count_ + 1, kKept);
  }

 private:
  static constexpr int kKept = 3;
  double temp_[kKept] = {};
  double root_[kKept] = {};
  int count_ = 0;
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Levels around the root where the exact pass is certified: Raise at lo and at every level
// from downTo up to lo, Lower from hi up to upTo. Every intermediate of the exact pass is
// monotone in the Fermi level, so below lo the charges only part further and the decision
// stays; what remains is that no fault arises. Between two levels where none arises, none
// does. And the bisection only visits levels from 0 to Eg: a path is never below the one
// that always lowers, nor above the one that always raises. There the holes' and the
// electrons' exponentials are at most 1, a donor's never faults, and an acceptor's only
// where it is finite but 4 times it is not, which stays out of reach while its u at level 0
// is below 1e4.
struct Bracket {
  bool active = false;
  double root = 0;
  double lo = 0;
  double hi = 0;
  double reach = 0;  // |root - ef| rounded beyond it: ef is not between lo and hi
  double downTo = 0;
  double upTo = 0;

  // Sets the bracket around the root the cheap balance gives near the guess.
  void Place(CertifiedPass& cheap, double guess, double eg) {
    root = guess;
    double width = 0;
    if (!(eg > 0) || !cheap.RefineRoot(root, width)) {
      return;
    }
    for (int attempt = 0; attempt < 3 && !active; ++attempt, width *= 16) {
      lo = root - width;
      hi = root + width;
      // root - lo and hi - root are within half a unit of root of width.
      reach = (width + std::fabs(root) * 0x1p-51) * (1 + 0x1p-50);
      active = lo < root && root < hi && cheap.Decide(lo) == PassOutcome::Raise &&
               cheap.Decide(hi) == PassOutcome::Lower;
    }
    const bool tame = cheap.AcceptorsTameAbove(0);
    downTo = tame ? std::min(0.0, lo) : lo;
    upTo = tame ? std::max(eg, hi) : hi;
  }

  PassOutcome Decide(const CertifiedPass& cheap, double ef) {
    if (ef <= lo) {
      if (ef < downTo && cheap.Decide(ef) == PassOutcome::Raise) {
        downTo = ef;
      }
      return ef >= downTo ? PassOutcome::Raise : PassOutcome::Uncertain;
    }
    if (ef >= hi) {
      if (ef > upTo && cheap.Decide(ef) == PassOutcome::Lower) {
        upTo = ef;
      }
      return ef <= upTo ? PassOutcome::Lower : PassOutcome::Uncertain;
    }
    return cheap.Decide(ef);
  }

  // Runs the passes the covered levels decide, without evaluating them, short of the last
  // pass; returns how many. The moves are those of MoveFermiLevel: halving a double is
  // exact, and so is counting.
  int Run(CalcState& s) const {
    double ef = s.Ef;
    double step = s.Step;
    double iteration = s.Iteration;
    int passes = 0;
    while (iteration < kMaxPasses) {
      // Each test holds pass after pass and then fails once. The direction would be a
      // branch as random as the digits of the root; it is the sign towards the root.
      const double towards = root - ef;
      if (!(std::fabs(towards) > reach) || !(ef >= downTo && ef <= upTo)) {
        break;
      }
      step *= 0.5;
      ef = AddRoundedTwice(ef, std::copysign(step, towards));
      iteration += 1;
      ++passes;
    }
    s.Ef = ef;
    s.Step = step;
    s.Iteration = iteration;
    return passes;
  }
};

// The bisection with the passes decided, where it can be, by the certified double
// evaluation: far from the root through the bracket, near it one by one. A pass it cannot
// decide, and always the last one, whose values stay in the record, is evaluated exactly;
// a pass at the Fermi level of the pass before repeats its decision. Leaves the record as
// SolveImpl would, unless a fault flag was raised.
void SolveCertified(CalcState& s, PassCounts* counts, RootHint* hint) {
  SetUp<FastCheck>(s);
  s.Nv = ValenceDensityOfStates(s);
  s.Nc = ConductionDensityOfStates(s);
  CertifiedPass cheap;
  const bool usable = cheap.Prepare(s, ThermalEnergy(s));
  // Without a guess from the temperatures before, or when it leads nowhere, the first
  // passes go one by one until the step is small enough for Newton steps from the Fermi
  // level to settle.
  const bool bracketable = usable && cheap.Monotone();
  Bracket bracket;
  double guess = 0;
  if (bracketable && hint != nullptr && hint->Guess(s.Temp, guess)) {
    bracket.Place(cheap, guess, s.Eg);
  }
  bool placed = bracket.active;

  PassCounts n;
  double previousEf = 0;
  PassOutcome previous = PassOutcome::Uncertain;
  bool previousExact = false;
  while (!(s.Iteration > kMaxPasses)) {
    if (bracketable && !placed && s.Step < std::fabs(s.Eg) * 0x1p-16) {
      placed = true;
      bracket.Place(cheap, s.Ef, s.Eg);
    }
    if (bracket.active) {
      if (const int run = bracket.Run(s); run > 0) {
        n.certified += static_cast<std::uint64_t>(run);
        previous = PassOutcome::Uncertain;
      }
    }
    const bool last = !(s.Iteration < kMaxPasses);
    const double ef = s.Ef;
    PassOutcome outcome = PassOutcome::Uncertain;
    if (previous != PassOutcome::Uncertain && SameBits(ef, previousEf) &&
        (previousExact || !last)) {
      outcome = previous;
      ++n.repeated;
    } else {
      if (usable && !last) {
        outcome = bracket.active ? bracket.Decide(cheap, ef) : cheap.Decide(ef);
      }
      previousExact = outcome == PassOutcome::Uncertain;
      if (previousExact) {
        ++n.exact;
        if (ExactPass<FastCheck>(s, false)) {
          break;
        }
        outcome = s.NegativeCharge >= s.PositiveCharge ? PassOutcome::Lower : PassOutcome::Raise;
      } else {
        ++n.certified;
      }
    }
    previousEf = ef;
    previous = outcome;
    MoveFermiLevel(s, outcome == PassOutcome::Lower);
  }
  if (hint != nullptr) {
    hint->Add(s.Temp, bracket.active ? bracket.root : s.Ef);
  }
  if (counts != nullptr) {
    counts->certified += n.certified;
    counts->exact += n.exact;
    counts->repeated += n.repeated;
  }
}

void SolveExact(CalcState& state) {
  const CalcState before = state;
  const FaultWatch watch;
  SolveImpl<FastCheck>(state);
  if (watch.Raised()) {
    // Replay from the same start, stopping at the formula where the fault arises.
    state = before;
    const FaultWatch replay;
    SolveImpl<CarefulCheck>(state);
  }
}

void Solve(CalcState& state, PassCounts* counts, RootHint* hint) {
  const CalcState before = state;
  {
    const FaultWatch watch;
    SolveCertified(state, counts, hint);
    if (!watch.Raised()) {
      return;
    }
  }
  state = before;
  SolveExact(state);
}

__extension__ using UInt128 = unsigned __int128;

// "%.*f": the exact binary value rounded to `decimals` places, ties to even. Below 2^52 and
// 2^63 / 10^decimals this is done in integers: a = m 2^-s with m < 2^53 and s > 0, so
// a 10^d = m 10^d 2^-s, and m 10^d < 2^87 fits 128 bits.
void AppendFixed(std::string& out, double value, int decimals) {
  static constexpr std::uint64_t kPowers[] = {
      1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};
  const double magnitude = std::fabs(value);
  if (decimals <= 10 && magnitude >= 0x1p-60 && magnitude < 0x1p52 &&
      magnitude < 0x1p63 / static_cast<double>(kPowers[decimals])) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const std::uint64_t significand = (bits & 0x000FFFFFFFFFFFFFULL) | (1ULL << 52);
    const int shift = 1075 - static_cast<int>(bits >> 52);  // magnitude = significand 2^-shift
    const UInt128 scaled = static_cast<UInt128>(significand) * kPowers[decimals];
    auto rounded = static_cast<std::uint64_t>(scaled >> shift);
    const UInt128 rest = scaled & ((static_cast<UInt128>(1) << shift) - 1);
    const UInt128 half = static_cast<UInt128>(1) << (shift - 1);
    if (rest > half || (rest == half && (rounded & 1) != 0)) {
      ++rounded;
    }
    char buffer[48];
    char* end = buffer + sizeof buffer;
    char* p = end;
    for (int i = 0; i < decimals; ++i) {
      *--p = static_cast<char>('0' + rounded % 10);
      rounded /= 10;
    }
    if (decimals > 0) {
      *--p = '.';
    }
    do {
      *--p = static_cast<char>('0' + rounded % 10);
      rounded /= 10;
    } while (rounded != 0);
    if (std::signbit(value)) {
      *--p = '-';
    }
    out.append(p, end);
    return;
  }
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  out.append(buffer, result.ptr);
}

void WriteResultRow(const CalcState& state, std::string& row) {
  row.clear();
  AppendFixed(row, state.Temp, 1);
  row += ' ';
  AppendFixed(row, state.Ef, 10);
  row += ' ';
  AppendGeneral(row, state.Nt);
  row += ' ';
  AppendGeneral(row, state.Pt);
}

// Where a solve ended at the pass cap: whether charge neutrality lies within a unit of the
// Fermi level, that is whether the exact pass at the neighbouring double on the side the
// last pass pointed to turns back or stops. Most solves that reach the cap end so, held back
// only by a stop threshold finer than a unit of Ef (96 of the default run); an Ef pinned at
// an end of the gap does not. A fault there counts as not met. Depends on the record alone,
// so the fast and the exact loop judge alike.
bool MetAtTheCap(const CalcState& s) {
  const bool down = s.NegativeCharge >= s.PositiveCharge;
  CalcState probe = s;
  probe.Ef = std::nextafter(s.Ef, down ? -HUGE_VAL : HUGE_VAL);
  const FaultWatch watch;
  const bool met =
      ExactPass<FastCheck>(probe, false) || (probe.NegativeCharge >= probe.PositiveCharge) != down;
  if (watch.Raised()) {
    std::feclearexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return false;
  }
  return met;
}

// The temperatures of a loop whose solve ended at the pass cap away from charge neutrality.
class Unconverged {
 public:
  void Add(const CalcState& s) {
    if (s.Iteration > kMaxPasses && !MetAtTheCap(s)) {
      if (count_ == 0) {
        first_ = s.Temp;
      }
      ++count_;
    }
  }
  void Report(ISweepSink& sink) const {
    if (count_ > 0) {
      sink.ReportUnconverged(count_, first_);
    }
  }

 private:
  std::size_t count_ = 0;
  double first_ = 0;
};

// The row, then the point of the temperature just solved.
void Deliver(CalcState& state, ISweepSink& sink, std::string_view row, Unconverged& unconverged) {
  unconverged.Add(state);
  sink.AppendResultRow(row);
  if (state.Temp >= 0x1p-1000 && state.Temp <= DBL_MAX) {
    state.InvTemp = static_cast<double>(1000.0L / state.Temp);  // cannot fault
  } else {
    const FaultWatch watch;
    state.InvTemp = static_cast<double>(1000.0L / state.Temp);
    watch.ThrowIfRaised();
  }
  sink.PlotPoint(state.InvTemp, state.Nt, state.Pt, state.Ef);
}

// Every field a solve writes; a worker's record hands them to the caller's.
constexpr double CalcState::*kSolverFields[] = {
    &CalcState::Eg,
    &CalcState::Ef,
    &CalcState::Ec,
    &CalcState::Ev,
    &CalcState::ED1,
    &CalcState::ED2,
    &CalcState::EA1,
    &CalcState::EA2,
    &CalcState::Step,
    &CalcState::Iteration,
    &CalcState::ND1Ionized,
    &CalcState::NA1Ionized,
    &CalcState::ND2Ionized,
    &CalcState::NA2Ionized,
    &CalcState::Nv,
    &CalcState::Pt,
    &CalcState::Nc,
    &CalcState::Nt,
    &CalcState::Imbalance,
    &CalcState::PositiveCharge,
    &CalcState::NegativeCharge,
};
constexpr std::size_t kSolverFieldCount = std::size(kSolverFields);

struct SolvedTemperature {
  double fields[kSolverFieldCount];
  PassCounts counts;
  bool failed = false;  // the caller solves it again in turn and meets the fault there
  // The row, in place when it fits (nearly always): no allocation crosses the threads.
  std::uint8_t rowSize = 0;
  char shortRow[95];
  std::string longRow;

  void SetRow(const std::string& row) {
    if (row.size() <= sizeof shortRow) {
      rowSize = static_cast<std::uint8_t>(row.size());
      std::memcpy(shortRow, row.data(), row.size());
    } else {
      rowSize = kLong;
      longRow = row;
    }
  }
  std::string_view Row() const {
    return rowSize == kLong ? std::string_view(longRow) : std::string_view(shortRow, rowSize);
  }

 private:
  static constexpr std::uint8_t kLong = 0xFF;
};

constexpr std::size_t kBlockSize = 8192;  // temperatures laid out ahead of the solves
constexpr std::size_t kGroupSize = 8;     // temperatures a helper takes at a time
constexpr std::size_t kParallelFrom = 128;

// A block of temperatures solved by the caller and helper threads. The caller solves them
// in order from the front; each helper has a segment of the rest and solves it from the
// back. The caller takes what a helper has done when it gets there and goes on where the
// helper has not been: they meet wherever the load puts them, and each keeps its guesses
// from the temperature next to the last. A temperature still in a helper's hands the caller
// solves itself rather than wait for a thread the system may have set aside; a result
// solved twice is the same. Only the inputs of the record are read: a solve writes every
// field it reads first, so each result is independent of the one before, except when it
// faults.
class SolveBlock {
 public:
  SolveBlock(const CalcState& inputs, const std::vector<double>& temps, unsigned helpers)
      : inputs_(inputs),
        temps_(temps),
        helpers_(helpers),
        first_(temps.size() / (helpers + 1)),
        solved_(temps.size() - first_),
        done_(new std::atomic<bool>[temps.size() - first_]),
        bounds_(new std::atomic<std::uint64_t>[helpers]) {
    for (std::size_t i = 0; i < solved_.size(); ++i) {
      done_[i].store(false, std::memory_order_relaxed);
    }
    const std::size_t size = (temps.size() - first_ + helpers - 1) / helpers;
    for (unsigned h = 0; h < helpers; ++h) {
      const std::size_t begin = std::min(temps.size(), first_ + h * size);
      const std::size_t end = std::min(temps.size(), begin + size);
      bounds_[h].store(Pack(begin, end), std::memory_order_relaxed);
    }
  }

  // A helper's part: groups from the back of its segment until the caller or the end.
  void Work(unsigned helper) {
    RootHint hint;
    std::string row;
    std::atomic<std::uint64_t>& bounds = bounds_[helper];
    while (!stop_.load(std::memory_order_relaxed)) {
      std::uint64_t old = bounds.load(std::memory_order_relaxed);
      std::size_t front = 0;
      std::size_t back = 0;
      do {
        front = Front(old);
        back = Back(old);
        if (back <= front) {
          return;
        }
      } while (!bounds.compare_exchange_weak(
          old, Pack(front, std::max(front, back - std::min(back, kGroupSize)))));
      for (std::size_t i = back; i-- > std::max(front, back - std::min(back, kGroupSize));) {
        SolveOne(i, hint, row);
        done_[i - first_].store(true, std::memory_order_release);
      }
    }
  }

  void Stop() { stop_.store(true, std::memory_order_relaxed); }
  unsigned Helpers() const { return helpers_; }

  // Temperature i as a helper solved it; null when the caller is to solve it.
  const SolvedTemperature* Take(std::size_t i) {
    if (i < first_) {
      return nullptr;
    }
    std::atomic<std::uint64_t>& bounds = bounds_[Segment(i)];
    std::uint64_t old = bounds.load(std::memory_order_relaxed);
    while (i < Back(old)) {
      // Still open: the caller takes it from the front.
      if (bounds.compare_exchange_weak(old, Pack(i + 1, Back(old)))) {
        return nullptr;
      }
    }
    return done_[i - first_].load(std::memory_order_acquire) ? &solved_[i - first_] : nullptr;
  }

 private:
  static std::uint64_t Pack(std::size_t front, std::size_t back) {
    return static_cast<std::uint64_t>(back) << 32 | front;
  }
  static std::size_t Front(std::uint64_t b) { return static_cast<std::size_t>(b & 0xFFFFFFFFU); }
  static std::size_t Back(std::uint64_t b) { return static_cast<std::size_t>(b >> 32); }

  unsigned Segment(std::size_t i) const {
    const std::size_t size = (temps_.size() - first_ + helpers_ - 1) / helpers_;
    return static_cast<unsigned>((i - first_) / size);
  }

  // Each thread has its own floating-point flags, which the solve watches.
  void SolveOne(std::size_t i, RootHint& hint, std::string& row) {
    SolvedTemperature& out = solved_[i - first_];
    try {
      CalcState s = inputs_;
      s.Temp = temps_[i];
      out.counts = PassCounts{};
      Solve(s, &out.counts, &hint);
      for (std::size_t f = 0; f < kSolverFieldCount; ++f) {
        out.fields[f] = s.*kSolverFields[f];
      }
      WriteResultRow(s, row);
      out.SetRow(row);
      out.failed = false;
    } catch (...) {
      out.failed = true;
    }
  }

  const CalcState& inputs_;
  const std::vector<double>& temps_;
  const unsigned helpers_;
  const std::size_t first_;  // the caller's own part ends here
  std::vector<SolvedTemperature> solved_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> bounds_;  // open front and back per segment
  std::atomic<bool> stop_{false};
};

// The helper threads of a block; stopped and joined however the block ends.
class Crew {
 public:
  explicit Crew(SolveBlock& block) : block_(block) {
    try {
      for (unsigned h = 0; h < block.Helpers(); ++h) {
        threads_.emplace_back([this, h] {
          // A new thread may start with the system's environment rather than the caller's.
          const FloatEnvironment environment;
          block_.Work(h);
        });
      }
    } catch (const std::system_error&) {
      // Fewer threads: the caller solves the rest itself.
    }
  }
  ~Crew() {
    block_.Stop();
    for (std::thread& t : threads_) {
      t.join();
    }
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

 private:
  SolveBlock& block_;
  std::vector<std::thread> threads_;
};

// The temperatures of a block in order; the rows and points reach the sink in that order.
void RunBlock(CalcState& state, ISweepSink& sink, const std::vector<double>& temps,
              unsigned threads, RootHint& hint, PassCounts* counts, Unconverged& unconverged) {
  std::string row;
  if (threads <= 1 || temps.size() < kParallelFrom) {
    for (const double temp : temps) {
      state.Temp = temp;
      Solve(state, counts, &hint);
      WriteResultRow(state, row);
      Deliver(state, sink, row, unconverged);
    }
    return;
  }
  const CalcState inputs = state;
  SolveBlock block(inputs, temps, threads - 1);
  const Crew crew(block);
  for (std::size_t i = 0; i < temps.size(); ++i) {
    const SolvedTemperature* solved = block.Take(i);
    state.Temp = temps[i];
    if (solved == nullptr || solved->failed) {
      // As a plain loop would, from the record the temperature before left; a fault is
      // met here in turn.
      Solve(state, counts, &hint);
      WriteResultRow(state, row);
      Deliver(state, sink, row, unconverged);
      continue;
    }
    for (std::size_t f = 0; f < kSolverFieldCount; ++f) {
      state.*kSolverFields[f] = solved->fields[f];
    }
    if (counts != nullptr) {
      counts->certified += solved->counts.certified;
      counts->exact += solved->counts.exact;
      counts->repeated += solved->counts.repeated;
    }
    Deliver(state, sink, solved->Row(), unconverged);
  }
}

// The temperature after temp, and the extended bound the loop compares it with.
double NextTemperature(double temp) {
  return StoreDouble(static_cast<Ext>(temp) + kTemperatureStep);
}
Ext TemperatureBound(double tEnd) { return static_cast<Ext>(tEnd) + kTemperatureStep; }

void RequireSweepEnds(const CalcState& state) {
  if (!SweepEnds(state.TStart, state.TEnd)) {
    throw EndlessSweepError();
  }
}

unsigned DefaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1U, 8U);
}

}  // namespace

EndlessSweepError::EndlessSweepError() : std::runtime_error(kEndlessSweepText) {}

bool SweepEnds(double tStart, double tEnd) {
  const FloatEnvironment environment;
  const Ext bound = TemperatureBound(tEnd);
  if (!(bound >= tStart)) {
    return true;  // not one temperature
  }
  // The step stalls only where half a unit of the temperature exceeds 0.1, from 2^50 K on
  // in magnitude, and then on every temperature of a larger magnitude too. The temperatures
  // reached lie between tStart and the last double within the bound: the two ends decide.
  double last = static_cast<double>(bound);
  if (last > bound) {
    last = std::nextafter(last, -HUGE_VAL);
  }
  const auto advances = [](double temp) { return NextTemperature(temp) > temp; };
  return advances(tStart) && advances(last);
}

void SolveAtTemperatureExact(CalcState& state) {
  const FloatEnvironment environment;
  SolveExact(state);
}

void SolveAtTemperature(CalcState& state) {
  const FloatEnvironment environment;
  Solve(state, nullptr, nullptr);
}

std::string FormatResultRow(const CalcState& state) {
  const FloatEnvironment environment;
  std::string row;
  row.reserve(80);
  WriteResultRow(state, row);
  return row;
}

void RunSweepLoop(CalcState& state, ISweepSink& sink, const SweepOptions& options) {
  const FloatEnvironment environment;
  RequireSweepEnds(state);
  const unsigned threads = options.threads != 0 ? options.threads : DefaultThreads();
  // The bound keeps its 64-bit significand: rounded to a double, a 300-to-300 run would
  // give a second row.
  const Ext bound = TemperatureBound(state.TEnd);
  std::vector<double> temps;
  RootHint hint;
  Unconverged unconverged;
  state.Temp = state.TStart;
  // The temperatures only depend on each other; they are laid out a block ahead.
  for (;;) {
    temps.clear();
    double next = state.Temp;
    std::exception_ptr stepFault;
    while (temps.size() < kBlockSize && bound >= next) {
      temps.push_back(next);
      try {
        next = NextTemperature(next);
      } catch (const ArithmeticError&) {
        stepFault = std::current_exception();
        break;
      }
    }
    if (temps.empty()) {
      unconverged.Report(sink);
      return;
    }
    RunBlock(state, sink, temps, threads, hint, options.counts, unconverged);
    if (stepFault) {
      std::rethrow_exception(stepFault);
    }
    state.Temp = next;
  }
}

void RunSweepLoop(CalcState& state, ISweepSink& sink) { RunSweepLoop(state, sink, {}); }

void RunSweepLoopExact(CalcState& state, ISweepSink& sink) {
  const FloatEnvironment environment;
  RequireSweepEnds(state);
  std::string row;
  Unconverged unconverged;
  state.Temp = state.TStart;
  while (TemperatureBound(state.TEnd) >= state.Temp) {
    SolveExact(state);
    WriteResultRow(state, row);
    Deliver(state, sink, row, unconverged);
    state.Temp = NextTemperature(state.Temp);
  }
  unconverged.Report(sink);
}

void ShowSweepJudgement(const CalcState& state, ISweepSink& sink) {
  sink.ShowJudgement(state.Nt > state.Pt);
}

void RunSweep(CalcState& state, ISweepSink& sink, const SweepOptions& options) {
  RunSweepLoop(state, sink, options);
  ShowSweepJudgement(state, sink);
  sink.NotifyCompletion();
  state.RunCount += 1;
}

void RunSweep(CalcState& state, ISweepSink& sink) { RunSweep(state, sink, {}); }

}  // namespace engine
