// The module's threads: one pool for the process, started as calls first need
// its threads and kept, so that a call pays a wake-up (microseconds) rather
// than the start of new threads; and a clock that raises a flag every
// interval while the main thread computes, so that the loop looks for Ctrl-C
// by elapsed time without reading the clock per element.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bcross {

class Pool {
 public:
  // Runs `job` on the calling thread and on up to `helpers` threads of the
  // pool at once, and returns when every one of them has returned. A helper
  // that has not started by the time the calling thread's `job` returns is
  // not started (the job's work is then taken). When another call holds the
  // pool, or no thread can be started, the calling thread runs alone.
  // `job` must not throw.
  void run(std::size_t helpers, const std::function<void()>& job);

  // While a Watch lives, `due` is set every `interval` (by the pool's clock
  // thread); the watcher clears it as it looks. One watcher at a time (the
  // main thread).
  class Watch {
   public:
    Watch(Pool& pool, std::atomic<bool>& due, std::chrono::milliseconds interval);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    Pool& pool_;
  };

  // The process's pool. After fork() the child has none of the parent's
  // threads: it gets a new pool (the old one is left as it was).
  static Pool& instance();

 private:
  void helper();
  void clock();

  std::mutex busy_;  // held by the call that uses the helpers
  std::mutex m_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void()>* job_ = nullptr;
  std::size_t wanted_ = 0;  // helpers still to start on job_
  std::size_t active_ = 0;  // helpers running job_

  std::mutex clock_m_;
  std::condition_variable clock_cv_;
  std::thread clock_;
  std::atomic<bool>* due_ = nullptr;
  std::chrono::milliseconds interval_{};
};

// The cores this process may run on (its affinity mask), read once per
// process.
int available_cores();

}  // namespace bcross
