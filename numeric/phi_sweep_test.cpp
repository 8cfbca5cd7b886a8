// The exhaustive proofs that the double routes of PHI (its saturated tails
// included), of the density factors and of the exponential series terms are
// bit-identical to their step-by-step evaluations. Disabled by default; they take
// a few minutes of CPU, spread over processes (BCROSS_SWEEP_WORKERS of them,
// one per processor without it):
//   numeric_test --gtest_also_run_disabled_tests --gtest_filter='PhiSweep.*'
// Processes, not threads: the routine chain of the console layer is global.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "numeric/numeric.h"

namespace bcross {
namespace {

struct SliceResult {
  std::uint64_t compared = 0;
  std::uint64_t mismatches = 0;
  std::uint64_t first_mismatch = 0;

  void compare(std::uint32_t fast, std::uint32_t stepwise, std::uint64_t where) {
    ++compared;
    if (fast != stepwise && mismatches++ == 0) first_mismatch = where;
  }
};

using Slice = SliceResult (*)(std::uint64_t begin, std::uint64_t end);

// Runs `slice` over [0, total) split among one process per processor and
// prints the sum of the results.
SliceResult in_processes(std::uint64_t total, Slice slice, const char* what) {
  const auto start = std::chrono::steady_clock::now();
  const char* wanted = std::getenv("BCROSS_SWEEP_WORKERS");
  const unsigned workers =
      std::max(1u, wanted ? unsigned(std::atoi(wanted)) : std::thread::hardware_concurrency());
  std::vector<int> pipes;
  std::vector<pid_t> children;
  for (unsigned w = 0; w < workers; ++w) {
    int fd[2];
    if (pipe(fd) != 0) std::abort();
    const pid_t pid = fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
      close(fd[0]);
      const SliceResult r = slice(total * w / workers, total * (w + 1) / workers);
      _exit(write(fd[1], &r, sizeof r) == sizeof r ? 0 : 1);
    }
    close(fd[1]);
    pipes.push_back(fd[0]);
    children.push_back(pid);
  }
  SliceResult all;
  bool complete = true;
  for (unsigned w = 0; w < workers; ++w) {
    SliceResult r;
    complete &= read(pipes[w], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    close(pipes[w]);
    int status = 0;
    waitpid(children[w], &status, 0);
    complete &= WIFEXITED(status) && WEXITSTATUS(status) == 0;
    all.compared += r.compared;
    if (r.mismatches > 0 && all.mismatches == 0) all.first_mismatch = r.first_mismatch;
    all.mismatches += r.mismatches;
  }
  EXPECT_TRUE(complete);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("compared %llu %s in %.1f s on %u processes: %llu mismatches\n",
              static_cast<unsigned long long>(all.compared), what, seconds, workers,
              static_cast<unsigned long long>(all.mismatches));
  return all;
}

std::uint32_t bits(REAL x) { return std::bit_cast<std::uint32_t>(x); }

SliceResult phi_slice(std::uint64_t begin, std::uint64_t end) {
  SliceResult result;
  for (std::uint64_t u = begin; u < end; ++u) {
    const REAL x = std::bit_cast<REAL>(static_cast<std::uint32_t>(u));
    if (!std::isnan(x)) result.compare(bits(PHI(x)), bits(phi_stepwise(x)), u);
  }
  return result;
}

// Each REAL in each of the four lanes beside three others (two ordinary ones
// and a tail), against PHI, in both forms of the lanes (about 3.4E10 lanes;
// the AVX2 form where the processor has it). A NaN or an argument of the
// extended route beside the others is the unit test's part: either makes
// every call slow.
SliceResult lanes_slice(std::uint64_t begin, std::uint64_t end) {
  void (*const forms[2])(const REAL*, REAL*) = {
      detail::phi_lanes_sse2, detail::has_avx2() ? detail::phi_lanes_avx2 : detail::phi_lanes_sse2};
  SliceResult result;
  const REAL others[3] = {1.0f, -10.0f, -0.3f};
  for (std::uint64_t u = begin; u < end; ++u) {
    const REAL x = std::bit_cast<REAL>(static_cast<std::uint32_t>(u));
    const REAL expected = PHI(x);
    for (auto lanes : forms) {
      for (int lane = 0; lane < 4; ++lane) {
        REAL X[4];
        for (int i = 0, k = 0; i < 4; ++i) X[i] = i == lane ? x : others[k++];
        REAL RESULT[4];
        lanes(X, RESULT);
        result.compare(bits(RESULT[lane]), bits(expected), u);
      }
    }
  }
  return result;
}

TEST(PhiSweep, DISABLED_LanesGivePhiForEveryReal) {
  const SliceResult all = in_processes(std::uint64_t{1} << 32, lanes_slice, "lanes of PHI");
  EXPECT_EQ(all.mismatches, 0u) << "first at bit pattern " << std::hex << all.first_mismatch;
}

// Every REAL that is a number (about 4.3E9 arguments).
TEST(PhiSweep, DISABLED_EveryRealIsBitIdentical) {
  const SliceResult all = in_processes(std::uint64_t{1} << 32, phi_slice, "arguments of PHI");
  EXPECT_EQ(all.mismatches, 0u) << "first at bit pattern " << std::hex << all.first_mismatch;
}

// The double routes that take exp(-E) for an exponent 0 <= E <= L: the
// density factor of the Wiener integrands and the band's density weight with
// a handful of factors, and a handful of series terms added to their sums (a
// first term, a converging alternating sum, a sum near 1 with a tiny
// difference, a difference of two values near 1).
SliceResult exponent_slice(std::uint64_t begin, std::uint64_t end) {
  struct Term {
    REAL S, U, V;
    bool NEGATE;
  };
  constexpr Term terms[] = {{0.0f, -1.0f, 0.0f, false},
                            {-0.36787945f, 0.70000005f, 0.2f, true},
                            {0.99999994f, 1.0E-12f, 3.0E-13f, false},
                            {0.12345678f, 0.99999994f, 0.9999999f, true}};
  SliceResult result;
  for (std::uint64_t u = begin; u < end; ++u) {
    const REAL E = std::bit_cast<REAL>(static_cast<std::uint32_t>(u));
    for (REAL G : {1.0f, 0.57798f, 0.3333333f, -5.9604645E-8f}) {
      result.compare(bits(density_factor(E, G)), bits(density_factor_stepwise(E, G)), u);
      result.compare(bits(weighted_density(E, G)), bits(weighted_density_stepwise(E, G)), u);
    }
    for (const Term& t : terms) {
      result.compare(bits(exponential_term_sum(t.S, E, t.U, t.V, t.NEGATE)),
                     bits(exponential_term_sum_stepwise(t.S, E, t.U, t.V, t.NEGATE)), u);
    }
  }
  return result;
}

// Every exponent REAL in [0, L] (about 1.1E9, 13.4E9 evaluations).
TEST(PhiSweep, DISABLED_ExponentialsOverEveryExponent) {
  const std::uint64_t top = std::uint64_t{bits(exponent_limit())} + 1;
  const SliceResult all = in_processes(top, exponent_slice, "(exponent, use) pairs");
  EXPECT_EQ(all.mismatches, 0u) << "first at exponent bit pattern " << std::hex
                                << all.first_mismatch;
}

}  // namespace
}  // namespace bcross
