// Helper threads kept from one sweep to the next. Starting a thread, or waking one the
// system has parked, costs a tenth of a millisecond and more on some machines, a good part
// of a sweep that takes a few: a thread that has just finished waits a little while, awake,
// for the next.
#pragma once

#include <memory>

namespace engine {

// What a helper runs: task(context, index).
using HelperTask = void (*)(void* context, unsigned index);

// Offers task(context, 0) to task(context, helpers - 1) to kept threads while the caller goes
// on. Each index runs at most once, on a thread of its own, and none runs after Finish (or
// the destructor): one that no thread has taken by then may never run, so the work must not
// depend on any index running.
// One caller at a time has the kept threads; another, or a process whose threads cannot be
// started, gets new threads for its run, or none.
class HelperRun {
 public:
  HelperRun(unsigned helpers, HelperTask task, void* context);
  ~HelperRun();
  HelperRun(const HelperRun&) = delete;
  HelperRun& operator=(const HelperRun&) = delete;

  // Withdraws the offers not yet taken and returns once every task that started has
  // returned. The context must outlive this.
  void Finish();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
