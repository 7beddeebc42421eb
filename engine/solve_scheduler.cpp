#include "engine/solve_scheduler.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>

#if defined(__linux__)
#include <sched.h>
#endif

#include "engine/exact_solver.h"
#include "engine/float_environment.h"
#include "engine/number_text.h"
#include "engine/worker_pool.h"

namespace engine {
namespace {

// Left uninitialised until a helper writes it: a block's storage is a megabyte, which the
// caller would otherwise clear before any helper starts.
struct SolvedTemperature {
  double fields[kSolverFieldCount];
  std::uint64_t certified;  // the PassCounts of the solve
  std::uint64_t exact;
  std::uint64_t repeated;
  bool failed;  // the caller solves it again in turn and meets the fault there
  // The row in place when it fits (nearly always); a longer one the caller writes from the
  // fields, as the row is theirs alone.
  std::uint8_t rowSize;
  char shortRow[95];

  static constexpr std::uint8_t kLong = 0xFF;

  void SetRow(std::string_view row) {
    if (row.size() <= sizeof shortRow) {
      rowSize = static_cast<std::uint8_t>(row.size());
      std::memcpy(shortRow, row.data(), row.size());
    } else {
      rowSize = kLong;
    }
  }
};
static_assert(std::is_trivially_default_constructible_v<SolvedTemperature>);

// The last row written, in place: handed on as it stands rather than copied into a string.
class RowText {
 public:
  void Write(const CalcState& s) { size_ = WriteResultRow(s, text_); }
  std::string_view View() const { return {text_, size_}; }

 private:
  char text_[kResultRowRoom];
  std::size_t size_ = 0;
};

// One temperature of the record, by the model's solver or the bisection.
void Solve(CalcState& s, const ITemperatureSolver* solver, PassCounts* counts, RootHint& hint) {
  if (solver != nullptr) {
    solver->Solve(s);
  } else {
    SolveCertified(s, counts, &hint);
  }
}

constexpr std::size_t kGroupSize = 8;  // temperatures a helper takes at a time
constexpr std::size_t kParallelFrom = 128;
constexpr std::size_t kPrefetchAhead = 4;  // temperatures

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
  SolveBlock(const CalcState& inputs, std::span<const double> temps, unsigned helpers,
             const ITemperatureSolver* solver, bool rowTexts)
      : inputs_(inputs),
        solver_(solver),
        rowTexts_(rowTexts),
        temps_(temps),
        helpers_(helpers),
        first_(temps.size() / (helpers + 1)),
        solved_(std::make_unique_for_overwrite<SolvedTemperature[]>(temps.size() - first_)),
        done_(new std::atomic<bool>[temps.size() - first_]),
        bounds_(new std::atomic<std::uint64_t>[helpers]) {
    for (std::size_t i = 0; i < temps.size() - first_; ++i) {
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
    RowText row;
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
    if (!done_[i - first_].load(std::memory_order_acquire)) {
      return nullptr;
    }
    // The helpers' results reach this core a cache line at a time; asking for those a few
    // temperatures ahead overlaps the transfers instead of waiting for each in turn.
    if (const std::size_t ahead = i - first_ + kPrefetchAhead; ahead < temps_.size() - first_) {
      const char* bytes = reinterpret_cast<const char*>(&solved_[ahead]);
      for (std::size_t at = 0; at < sizeof(SolvedTemperature); at += 64) {
        __builtin_prefetch(bytes + at);
      }
    }
    return &solved_[i - first_];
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
  void SolveOne(std::size_t i, RootHint& hint, RowText& row) {
    SolvedTemperature& out = solved_[i - first_];
    try {
      CalcState s = inputs_;
      s.Temp = temps_[i];
      PassCounts counts;
      Solve(s, solver_, &counts, hint);
      for (std::size_t f = 0; f < kSolverFieldCount; ++f) {
        out.fields[f] = s.*kSolverFields[f];
      }
      out.certified = counts.certified;
      out.exact = counts.exact;
      out.repeated = counts.repeated;
      if (rowTexts_) row.Write(s);
      out.SetRow(row.View());
      out.failed = false;
    } catch (...) {
      out.failed = true;
    }
  }

  const CalcState& inputs_;
  const ITemperatureSolver* solver_;
  bool rowTexts_;
  std::span<const double> temps_;
  const unsigned helpers_;
  const std::size_t first_;  // the caller's own part ends here
  std::unique_ptr<SolvedTemperature[]> solved_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> bounds_;  // open front and back per segment
  std::atomic<bool> stop_{false};
};

// The helpers of a block; stopped and finished however the block ends.
class Crew {
 public:
  explicit Crew(SolveBlock& block) : block_(block), run_(block.Helpers(), &Crew::Help, &block) {}
  ~Crew() {
    block_.Stop();
    run_.Finish();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

 private:
  static void Help(void* block, unsigned helper) {
    // A helper thread holds whatever environment it started with or the last task left.
    const FloatEnvironment environment;
    static_cast<SolveBlock*>(block)->Work(helper);
  }

  SolveBlock& block_;
  HelperRun run_;
};

}  // namespace

unsigned UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
#endif
  return std::max(1U, std::thread::hardware_concurrency());
}

unsigned DefaultThreads() { return std::min(UsableCores(), 8U); }

void SolveTemperatures(CalcState& state, std::span<const double> temps, unsigned threads,
                       RootHint& hint, PassCounts* counts, const ITemperatureSolver* solver,
                       bool rowTexts, ISolvedTemperatures& out) {
  RowText row;
  if (threads <= 1 || temps.size() < kParallelFrom) {
    for (const double temp : temps) {
      state.Temp = temp;
      Solve(state, solver, counts, hint);
      if (rowTexts) row.Write(state);
      out.Solved(state, row.View());
    }
    return;
  }
  const CalcState inputs = state;
  SolveBlock block(inputs, temps, threads - 1, solver, rowTexts);
  const Crew crew(block);
  for (std::size_t i = 0; i < temps.size(); ++i) {
    const SolvedTemperature* solved = block.Take(i);
    state.Temp = temps[i];
    if (solved == nullptr || solved->failed) {
      // As a plain loop would, from the record the temperature before left; a fault is
      // met here in turn.
      Solve(state, solver, counts, hint);
      if (rowTexts) row.Write(state);
      out.Solved(state, row.View());
      continue;
    }
    for (std::size_t f = 0; f < kSolverFieldCount; ++f) {
      state.*kSolverFields[f] = solved->fields[f];
    }
    if (counts != nullptr) {
      counts->certified += solved->certified;
      counts->exact += solved->exact;
      counts->repeated += solved->repeated;
    }
    if (solved->rowSize == SolvedTemperature::kLong) {
      row.Write(state);
      out.Solved(state, row.View());
    } else {
      out.Solved(state, std::string_view(solved->shortRow, solved->rowSize));
    }
  }
}

}  // namespace engine
