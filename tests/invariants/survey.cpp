// The grid of tests/invariants at any size and seed, every finding printed
// with its command line: for runs against a branch under repair. With a
// fourth argument n, also n draws of every check of the fuzz target (each
// kind, general problems, solves of kinds) from the same seed.
//
//   invariants_survey [problems] [solves] [seed] [n]   (default 100000 10000 20 0)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/invariants/invariants.h"

int main(int argc, char** argv) {
  const int problems = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int solves = argc > 2 ? std::atoi(argv[2]) : 10000;
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20;
  const auto t0 = std::chrono::steady_clock::now();
  auto found = bcross::run_grid(seed, problems, solves);
  bcross::RandomSource s(seed);
  const int full = argc > 4 ? std::atoi(argv[4]) : 0;
  for (int i = 0; i < full; ++i) {
    bcross::check_kind(bcross::draw_kind(s), found);
    bcross::check_general(bcross::draw_general(s), found);
    bcross::check_solve(bcross::draw_kind_solve(s), found);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::map<std::string, int> count;
  for (const auto& f : found) {
    ++count[f.invariant];
    std::printf("%s\n", bcross::describe(f).c_str());
  }
  std::printf("%d problems, %d solves, seed %llu: %.1f s\n", problems, solves,
              static_cast<unsigned long long>(seed), seconds);
  for (const auto& [invariant, n] : count) std::printf("%-9s %d\n", invariant.c_str(), n);
  return found.empty() ? 0 : 1;
}
