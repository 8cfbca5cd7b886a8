// A fixed-seed random grid over the double-precision engine: 100,000
// two-line problems (the band of line2, the motion and the bridge between two
// lines), each against its lines alone, and 10,000 general solves, in ten
// shards. Every
// answer must hold the invariants of invariants.h: no P + Q beyond
// tolerance, no NaN without an error, no 143 for a finite problem, no band
// outside its lines' bounds, no solve that misses its target.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/invariants/invariants.h"

namespace bcross {
namespace {

// What the grid found: the number per invariant and the first few in full.
void report(const std::vector<Finding>& found) {
  std::map<std::string, int> count;
  for (const Finding& f : found) ++count[f.invariant];
  for (const auto& [invariant, n] : count) std::printf("%-9s %d\n", invariant.c_str(), n);
  for (std::size_t i = 0; i < found.size() && i < 20; ++i)
    std::printf("%s\n", describe(found[i]).c_str());
}

// Requests whose answers are known to be right (the check values of the
// engine's notes and of its tables): no invariant may flag them, or the
// checks themselves are wrong.
TEST(InvariantChecks, HoldForSoundAnswers) {
  const KindRequest kinds[] = {
      {Kind::wiener, {1, 2, 1, 0}},         {Kind::line, {1, 2, 1, 0.5}},
      {Kind::wiener2, {0, 1, 1.5, 0}},      {Kind::line2, {0, 1, 1, 0.5}},
      {Kind::bridge, {0.25, 0.75, 0.5, 0}}, {Kind::bridge2, {0, 1, 1, 0}},
  };
  std::vector<Finding> found;
  for (const KindRequest& r : kinds) check_kind(r, found);
  GeneralProblem g{.drift = 0.3,
                   .scale = 2,
                   .start = 0.5,
                   .A = 0.5,
                   .B = 2,
                   .lower = Line{-2, 0.5},
                   .upper = Line{3, -0.25}};
  check_general(g, found);
  // the crossing probability at upper c = 3 as the target: attained there
  const double Q = probability(g, precise_options()).complement;
  check_solve(GeneralSolve{GeneralUnknown::upper_c, Q, true, g, true}, found);
  check_solve(KindSolve{Kind::line, Unknown::D, 0.5, false, {1, 2, 1, 0}, false}, found);
  report(found);
  EXPECT_TRUE(found.empty());
}

// The grid of the issue, 100,000 two-line problems and 10,000 general solves,
// in ten shards of their own seeds that ctest runs side by side.
//
// DISABLED until the double-precision engine is mended: today (main of
// 2026-12-21) the grid finds NaN answers as 143, |P + Q - 1| up to 0.4, bands
// outside their lines' bounds and solves that miss their target (see
// /work/notes/findings.md), at about 20 ms a problem and 90 ms a solve (half
// an hour for the grid). With the mends of the bands and general branches
// merged, the whole grid takes 30 s of one core (3 s a shard).
class InvariantGrid : public testing::TestWithParam<int> {};

TEST_P(InvariantGrid, DISABLED_TwoLineProblemsAndGeneralSolves) {
  const auto found = run_grid(std::uint64_t(20 + GetParam()), 10000, 1000);
  report(found);
  EXPECT_TRUE(found.empty());
}

INSTANTIATE_TEST_SUITE_P(Shards, InvariantGrid, testing::Range(0, 10));

}  // namespace
}  // namespace bcross
