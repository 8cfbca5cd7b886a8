// The module's pool of threads without Python: every element of a job done
// once whatever the helpers and the callers, and the clock of Ctrl-C. Run
// under ThreadSanitizer by CI.
#include "pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A job as the module's loop is one: threads take the next element until
// none is left; hits counts how often each was taken.
struct Elements {
  explicit Elements(std::size_t n) : hits(n) {}
  std::vector<std::atomic<int>> hits;
  std::atomic<std::size_t> next{0};
  std::function<void()> job() {
    return [this] {
      for (std::size_t i; (i = next.fetch_add(1)) < hits.size();) hits[i].fetch_add(1);
    };
  }
  bool each_once() const {
    for (const auto& h : hits)
      if (h.load() != 1) return false;
    return true;
  }
};

TEST(Pool, EveryElementIsDoneOnceWhateverTheHelpers) {
  bcross::Pool& pool = bcross::Pool::instance();
  for (std::size_t helpers : {0, 1, 3, 14}) {
    for (int round = 0; round < 50; ++round) {
      Elements e(2000);
      pool.run(helpers, e.job());
      ASSERT_TRUE(e.each_once()) << helpers << " helpers, round " << round;
    }
  }
}

TEST(Pool, AJobThatEndsAtOnceLeavesNoHelperBehind) {
  // The caller returns before any helper could start: run must not wait for
  // helpers that never come, nor let a late one run the finished job.
  std::atomic<int> runs{0};
  const std::function<void()> job = [&] { runs.fetch_add(1); };
  for (int round = 0; round < 200; ++round) bcross::Pool::instance().run(8, job);
  EXPECT_GE(runs.load(), 200);
  EXPECT_LE(runs.load(), 200 * 9);
}

TEST(Pool, CallersFromSeveralThreadsAtOnce) {
  std::vector<std::thread> callers;
  std::atomic<bool> all_once{true};
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        Elements e(500);
        bcross::Pool::instance().run(3, e.job());
        if (!e.each_once()) all_once = false;
      }
    });
  for (std::thread& c : callers) c.join();
  EXPECT_TRUE(all_once.load());
}

TEST(Pool, TheClockRaisesTheFlagWhileWatchedOnly) {
  using namespace std::chrono_literals;
  std::atomic<bool> due{false};
  {
    bcross::Pool::Watch watch(bcross::Pool::instance(), due, 5ms);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!due.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(due.load());
  }
  due = false;
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(due.load());
}

}  // namespace
