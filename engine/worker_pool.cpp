#include "engine/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

// A kept thread's slot. The caller writes the task while the slot is idle and then offers it;
// the thread takes an offer by moving it to running, so a withdrawn offer is never run.
enum : std::uint32_t { kIdle, kOffered, kRunning, kDone };

// How long a kept thread stays awake after its task: sweeps that follow one another (a
// fit, a series of runs) find it there; a longer pause costs a wake-up.
constexpr auto kAwake = std::chrono::microseconds(500);

// Kept threads beyond these are not worth keeping: more helpers than that come and go.
constexpr unsigned kKept = 16;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

struct alignas(64) Slot {
  std::atomic<std::uint32_t> state{kIdle};
  std::atomic<bool> parked{false};
  HelperTask task = nullptr;
  void* context = nullptr;
  unsigned index = 0;

  void WaitForOffer() {
    const auto until = std::chrono::steady_clock::now() + kAwake;
    for (unsigned spins = 1; state.load(std::memory_order_acquire) != kOffered; ++spins) {
      Pause();
      if (spins % 256 == 0 && std::chrono::steady_clock::now() > until) {
        Park();
        return;
      }
    }
  }

  // With the caller's store of the offer and load of parked, both sequentially consistent,
  // either the caller sees the thread parked and wakes it, or the thread sees the offer.
  void Park() {
    parked.store(true);
    for (std::uint32_t seen = state.load(); seen != kOffered; seen = state.load()) {
      state.wait(seen);
    }
    parked.store(false, std::memory_order_relaxed);
  }

  void Serve() {
    for (;;) {
      WaitForOffer();
      std::uint32_t offered = kOffered;
      if (state.compare_exchange_strong(offered, kRunning, std::memory_order_acquire)) {
        task(context, index);
        state.store(kDone, std::memory_order_release);
      }
    }
  }

  void Offer(HelperTask t, void* c, unsigned i) {
    task = t;
    context = c;
    index = i;
    state.store(kOffered);
    if (parked.load()) {
      state.notify_one();
    }
  }

  // Withdraws the offer if it was not taken, else waits for the task to return.
  void Withdraw() {
    std::uint32_t offered = kOffered;
    if (state.compare_exchange_strong(offered, kIdle, std::memory_order_acquire)) {
      return;
    }
    // The task stops soon once its run is being finished; its thread may have been set
    // aside by the system, though.
    for (unsigned spins = 1; state.load(std::memory_order_acquire) != kDone; ++spins) {
      if (spins < 4096) {
        Pause();
      } else {
        std::this_thread::yield();
      }
    }
    state.store(kIdle, std::memory_order_relaxed);
  }
};

class Pool {
 public:
  // Never destroyed: its threads may still be parked in it when the process ends.
  static Pool& Get() {
    Pool* pool = current_.load(std::memory_order_acquire);
    if (pool != nullptr) {
      return *pool;
    }
    auto* made = new Pool;
    if (current_.compare_exchange_strong(pool, made, std::memory_order_acq_rel)) {
      static const int registered = pthread_atfork(nullptr, nullptr, [] {
        // A child has none of the threads, and a busy lock may be held by a thread it lacks.
        current_.store(nullptr, std::memory_order_relaxed);
      });
      static_cast<void>(registered);
      return *made;
    }
    delete made;
    return *pool;
  }

  std::mutex busy;  // held by the run that has the threads

  // Starts threads until `wanted` are kept, as far as the system allows; how many are.
  unsigned Keep(unsigned wanted) {
    wanted = std::min(wanted, kKept);
    while (started_ < wanted) {
      Slot& slot = slots_[started_];
      try {
        std::thread([&slot] { slot.Serve(); }).detach();
      } catch (...) {  // no thread, or no memory for its start: fewer threads
        break;
      }
      ++started_;
    }
    return std::min(wanted, started_);
  }

  Slot& slot(unsigned i) { return slots_[i]; }

 private:
  Pool() = default;
  static inline std::atomic<Pool*> current_{nullptr};
  Slot slots_[kKept];
  unsigned started_ = 0;  // under busy
};

}  // namespace

class HelperRun::Impl {
 public:
  Impl(unsigned helpers, HelperTask task, void* context) {
    Pool& pool = Pool::Get();
    extra_.reserve(helpers);  // before any offer: nothing after it throws but a thread's start
    lock_ = std::unique_lock<std::mutex>(pool.busy, std::try_to_lock);
    if (lock_.owns_lock()) {
      pool_ = &pool;
      kept_ = pool.Keep(helpers);
      for (unsigned i = 0; i < kept_; ++i) {
        pool.slot(i).Offer(task, context, i);
      }
    }
    for (unsigned i = kept_; i < helpers; ++i) {
      try {
        extra_.emplace_back([task, context, i] { task(context, i); });
      } catch (...) {  // the offers made stand; the caller does the rest
        break;
      }
    }
  }

  void Finish() {
    for (unsigned i = 0; i < kept_; ++i) {
      pool_->slot(i).Withdraw();
    }
    kept_ = 0;
    for (std::thread& t : extra_) {
      t.join();
    }
    extra_.clear();
  }

 private:
  std::unique_lock<std::mutex> lock_;
  Pool* pool_ = nullptr;
  unsigned kept_ = 0;
  std::vector<std::thread> extra_;
};

HelperRun::HelperRun(unsigned helpers, HelperTask task, void* context)
    : impl_(std::make_unique<Impl>(helpers, task, context)) {}

HelperRun::~HelperRun() { impl_->Finish(); }

void HelperRun::Finish() { impl_->Finish(); }

}  // namespace engine
