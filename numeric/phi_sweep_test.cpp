// The exhaustive proof that the fast route of PHI is bit-identical to its
// literal evaluation, over every REAL that is a number (about 4.3E9 of them).
// Disabled by default; it takes a few minutes of CPU, spread over processes:
//   numeric_test --gtest_also_run_disabled_tests --gtest_filter='PhiSweep.*'
// Processes, not threads: the routine chain of the console layer is global.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "numeric/numeric.h"

namespace bcross {
namespace {

struct SliceResult {
  std::uint64_t compared = 0;
  std::uint64_t mismatches = 0;
  std::uint64_t first_mismatch = 0;
};

SliceResult sweep(std::uint64_t begin, std::uint64_t end) {
  SliceResult result;
  for (std::uint64_t u = begin; u < end; ++u) {
    const REAL x = std::bit_cast<REAL>(static_cast<std::uint32_t>(u));
    if (std::isnan(x)) continue;
    ++result.compared;
    if (std::bit_cast<std::uint32_t>(PHI(x)) != std::bit_cast<std::uint32_t>(phi_literal(x))) {
      if (result.mismatches++ == 0) result.first_mismatch = u;
    }
  }
  return result;
}

TEST(PhiSweep, DISABLED_EveryRealIsBitIdentical) {
  const auto start = std::chrono::steady_clock::now();
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  const std::uint64_t total = std::uint64_t{1} << 32;
  std::vector<int> pipes;
  std::vector<pid_t> children;
  for (unsigned w = 0; w < workers; ++w) {
    int fd[2];
    ASSERT_EQ(pipe(fd), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fd[0]);
      const SliceResult r = sweep(total * w / workers, total * (w + 1) / workers);
      const ssize_t written = write(fd[1], &r, sizeof r);
      _exit(written == sizeof r ? 0 : 1);
    }
    close(fd[1]);
    pipes.push_back(fd[0]);
    children.push_back(pid);
  }
  SliceResult all;
  for (unsigned w = 0; w < workers; ++w) {
    SliceResult r;
    ASSERT_EQ(read(pipes[w], &r, sizeof r), static_cast<ssize_t>(sizeof r));
    close(pipes[w]);
    int status = 0;
    waitpid(children[w], &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    all.compared += r.compared;
    if (r.mismatches > 0 && all.mismatches == 0) all.first_mismatch = r.first_mismatch;
    all.mismatches += r.mismatches;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("compared %llu arguments in %.1f s on %u processes: %llu mismatches\n",
              static_cast<unsigned long long>(all.compared), seconds, workers,
              static_cast<unsigned long long>(all.mismatches));
  EXPECT_EQ(all.mismatches, 0u) << "first at bit pattern " << std::hex << all.first_mismatch;
}

}  // namespace
}  // namespace bcross
