#include "pool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <system_error>

namespace bcross {

namespace {

Pool* the_pool = nullptr;
int the_cores = 0;

void forget_after_fork() {
  // The parent's threads do not exist here and its mutexes may be held:
  // the old pool is abandoned, not destroyed.
  the_pool = nullptr;
  the_cores = 0;
}

}  // namespace

Pool& Pool::instance() {
  static const bool registered = pthread_atfork(nullptr, nullptr, forget_after_fork) == 0;
  (void)registered;
  if (!the_pool) the_pool = new Pool;  // lives for the process: its threads never end
  return *the_pool;
}

int available_cores() {
  if (the_cores == 0) {
    cpu_set_t set;
    the_cores = sched_getaffinity(0, sizeof set, &set) == 0
                    ? std::max(1, CPU_COUNT(&set))
                    : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  }
  return the_cores;
}

void Pool::helper() {
  std::unique_lock lock(m_);
  for (;;) {
    wake_.wait(lock, [this] { return wanted_ > 0; });
    --wanted_;
    ++active_;
    const std::function<void()>* job = job_;
    lock.unlock();
    (*job)();
    lock.lock();
    if (--active_ == 0) done_.notify_all();
  }
}

void Pool::run(std::size_t helpers, const std::function<void()>& job) {
  std::unique_lock busy(busy_, std::defer_lock);
  if (helpers == 0 || !busy.try_lock()) {
    job();
    return;
  }
  {
    std::lock_guard lock(m_);
    try {
      while (threads_.size() < helpers) threads_.emplace_back([this] { helper(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for: those there share the work.
    }
    job_ = &job;
    wanted_ = std::min(helpers, threads_.size());
  }
  // One wake-up per helper wanted: the others sleep on.
  for (std::size_t k = 0; k < helpers; ++k) wake_.notify_one();
  job();
  std::unique_lock lock(m_);
  wanted_ = 0;
  done_.wait(lock, [this] { return active_ == 0; });
  job_ = nullptr;
}

void Pool::clock() {
  std::unique_lock lock(clock_m_);
  for (;;) {
    clock_cv_.wait(lock, [this] { return due_ != nullptr; });
    std::atomic<bool>* due = due_;
    if (!clock_cv_.wait_for(lock, interval_, [this, due] { return due_ != due; }))
      due->store(true, std::memory_order_relaxed);
  }
}

Pool::Watch::Watch(Pool& pool, std::atomic<bool>& due, std::chrono::milliseconds interval)
    : pool_(pool) {
  std::lock_guard lock(pool.clock_m_);
  if (!pool.clock_.joinable()) {
    try {
      pool.clock_ = std::thread([&pool] { pool.clock(); });
    } catch (const std::system_error&) {
      due.store(true);  // no clock: the watcher looks at once, and then as it can
    }
  }
  pool.due_ = &due;
  pool.interval_ = interval;
  pool.clock_cv_.notify_all();
}

Pool::Watch::~Watch() {
  std::lock_guard lock(pool_.clock_m_);
  pool_.due_ = nullptr;
  pool_.clock_cv_.notify_all();
}

}  // namespace bcross
