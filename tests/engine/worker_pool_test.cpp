#include "engine/worker_pool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using engine::HelperRun;
using Clock = std::chrono::steady_clock;

// What the tasks of one run did.
struct Record {
  static constexpr unsigned kMost = 32;
  std::atomic<int> runs[kMost] = {};
  std::atomic<int> total{0};
  std::atomic<bool> release{true};  // false: a task waits until it is set

  static void Task(void* context, unsigned index) {
    auto& r = *static_cast<Record*>(context);
    while (!r.release.load()) {
      std::this_thread::yield();
    }
    r.runs[index].fetch_add(1);
    r.total.fetch_add(1);
  }

  // Until `count` tasks have run, or a while.
  bool AwaitTotal(int count) const {
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (total.load() < count) {
      if (Clock::now() > until) return false;
      std::this_thread::yield();
    }
    return true;
  }
};

// Every index runs once when the caller waits for them, run after run on the kept threads.
bool RunAllAndCheck(unsigned helpers) {
  Record record;
  HelperRun run(helpers, &Record::Task, &record);
  if (!record.AwaitTotal(static_cast<int>(helpers))) return false;
  run.Finish();
  for (unsigned i = 0; i < helpers; ++i) {
    if (record.runs[i].load() != 1) return false;
  }
  return record.total.load() == static_cast<int>(helpers);
}

TEST(HelperRun, EachIndexRunsOnceRunAfterRun) {
  for (const unsigned helpers : {1U, 3U, 7U, 20U}) {  // 20: more than are kept
    for (int round = 0; round < 50; ++round) {
      ASSERT_TRUE(RunAllAndCheck(helpers)) << helpers << " helpers, round " << round;
    }
  }
}

TEST(HelperRun, NoTaskRunsAfterFinish) {
  for (int round = 0; round < 200; ++round) {
    Record record;
    {
      HelperRun run(4, &Record::Task, &record);
      run.Finish();  // at once: some offers are withdrawn, the rest ran
    }
    const int atFinish = record.total.load();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_EQ(record.total.load(), atFinish);
    for (unsigned i = 0; i < 4; ++i) ASSERT_LE(record.runs[i].load(), 1);
  }
}

TEST(HelperRun, FinishWaitsForATaskThatStarted) {
  Record record;
  record.release = false;
  HelperRun run(1, &Record::Task, &record);
  // The task is taken and held; Finish must not return before it does.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    record.release = true;
  });
  run.Finish();
  const int atFinish = record.total.load();
  releaser.join();
  // Either the offer was withdrawn before a thread took it, or the task had returned.
  EXPECT_EQ(atFinish, record.runs[0].load());
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(record.total.load(), atFinish);
}

TEST(HelperRun, CallersOnSeveralThreadsAtOnce) {
  std::atomic<int> failures{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 4; ++c) {
    callers.emplace_back([&] {
      for (int round = 0; round < 100; ++round) {
        if (!RunAllAndCheck(3)) failures.fetch_add(1);
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(failures.load(), 0);
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CALC_UNDER_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define CALC_UNDER_THREAD_SANITIZER 1
#endif

#if !defined(CALC_UNDER_THREAD_SANITIZER)
// The thread sanitizer ends a child that starts threads after a fork of a process with
// threads; elsewhere the child must get threads of its own, not wait for the parent's.
TEST(HelperRun, AForkedChildGetsThreadsOfItsOwn) {
  ASSERT_TRUE(RunAllAndCheck(3));  // the parent's threads are kept
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    _exit(RunAllAndCheck(3) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(RunAllAndCheck(3));
}
#endif

}  // namespace
