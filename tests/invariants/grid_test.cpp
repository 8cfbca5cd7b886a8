// A fixed-seed random grid over the double-precision engine: 100,000
// two-line problems (the band of line2, the motion and the bridge between two
// lines), each against its lines alone, and 10,000 general solves, in ten
// shards. Every
// answer must hold the invariants of invariants.h: no P + Q beyond
// tolerance, no NaN without an error, no 143 for a finite problem, no band
// outside its lines' bounds, no solve that misses its target.
#include <gtest/gtest.h>

#include <cfloat>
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

// Requests whose computed answers are right to their conditioning, each
// once a false finding of the checks: a solve for A whose target is the
// probability at A = 97.295 while the ends' computed values (the lower
// line's level 193 B - 18806 rounded) lie 1E-11 beyond it; two lines of
// levels about 1E17 a few sd apart over a window 2.6E-14 long, each of the
// band and its lines alone (Q 0.515 and 0.477, the band 1) crossed or not as
// the rounding of its levels falls; the single engine's line at the REAL
// limit (P = 0 where 1/2 is right).
TEST(InvariantChecks, AllowTheConditioningOfTheRequest) {
  std::vector<Finding> found;
  const GeneralProblem steep{.scale = 0.011809355733270159,
                             .A = 97.294999714242195,
                             .B = 97.299466463485857,
                             .lower = Line{-18805.620151289455, 193.27567596012204}};
  check_solve(GeneralSolve{GeneralUnknown::A, 0.49999876441349222, false, steep, true}, found);
  check_lines(GeneralProblem{.drift = -3793.0071423474546,
                             .scale = 62.238560216614232,
                             .start = 61.354333058358336,
                             .A = 11.789702526587391,
                             .B = 11.789702526587417,
                             .lower = Line{-7.2039232734791488e+17, 61103520273160872},
                             .upper = Line{-3.1595256509872992e+17, 26799027743589716}},
              found);
  constexpr double big = FLT_MAX;
  check_kind(KindRequest{Kind::line, {0.99892187118530273, 1, big, -big}}, found);
  report(found);
  EXPECT_TRUE(found.empty());
}

// The single engine's own errors beyond 1E-5 (known_open, invariants.h;
// exact values in single_engine.py): each request is a single finding of
// the documented classes and nothing else, while a difference from it over
// a window from time 0 stays a fault.
TEST(InvariantChecks, SingleEngineOffOnlyInItsKnownClasses) {
  if (!engine_available(Engine::single)) GTEST_SKIP() << "no single engine in this build";
  const KindRequest off[] = {
      {Kind::wiener, {266.09307861328125, 268.890625, 0.31991633772850037, 0}},
      {Kind::wiener, {1.123246431350708, 1.1373438835144043, 1.9916929006576538, 0}},
      {Kind::bridge2, {0.80802088975906372, 0.80802112817764282, 0.00065021082991734147, 0}},
      {Kind::wiener, {5.2994365692138672, 3.4028234663852886e+38, -1.1013238129180637e+37, 0}},
  };
  for (const KindRequest& r : off) {
    std::vector<Finding> found;
    check_kind(r, found);
    report(found);
    ASSERT_EQ(found.size(), 1u) << command(r);
    EXPECT_EQ(found[0].invariant, "single");
    EXPECT_NE(known_open(found[0]), nullptr);
  }
  Finding early{"single", "bcross-calc --precise prob wiener -A 0 -B 1 -C 1", "", 0.0, 1.0, 1.0};
  EXPECT_EQ(known_open(early), nullptr);
}

// The grid of the issue, 100,000 two-line problems and 10,000 general solves,
// in ten shards of their own seeds that ctest runs side by side (about 3 s
// each, 10 s under the sanitizers).
//
// The known, open classes of findings (known_open, invariants.h) are
// printed; at most kKnownOpen a shard (3 to 10 today, all of the first
// class), and any other finding fails the shard.
constexpr int kKnownOpen = 16;

class InvariantGrid : public testing::TestWithParam<int> {};

TEST_P(InvariantGrid, TwoLineProblemsAndGeneralSolves) {
  const auto found = run_grid(std::uint64_t(20 + GetParam()), 10000, 1000);
  std::vector<Finding> known, other;
  for (const Finding& f : found) (known_open(f) != nullptr ? known : other).push_back(f);
  for (const Finding& f : known)
    std::printf("known, open (%s): %s\n", known_open(f), describe(f).c_str());
  report(other);
  EXPECT_LE(int(known.size()), kKnownOpen);
  EXPECT_TRUE(other.empty());
}

INSTANTIATE_TEST_SUITE_P(Shards, InvariantGrid, testing::Range(0, 10));

}  // namespace
}  // namespace bcross
