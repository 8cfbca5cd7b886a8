// The progress function of every solve: its steps numbered 1, 2, ... with
// nothing changed in the answer, and a cancel at step k ending the solve at
// once with kCancelled, no value, and no step after k.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "api/bcross.h"
#include "precise/solve.h"

namespace bcross {
namespace {

using Solve = std::function<Result(const Options&)>;

struct Case {
  std::string name;
  Engine engine;
  Solve solve;
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

Options with(Engine engine) {
  Options options;
  options.engine = engine;
  return options;
}

std::vector<Case> cases() {
  const GeneralProblem pinned{.pinned = true, .A = 0.0, .B = 1.0, .upper = Line{1.0, 0.5}};
  const GeneralProblem band{.A = 0.5, .B = 2.0, .lower = Line{-1.0, 0.0}, .upper = Line{1.0, 0.5}};
  return {
      {"single_wiener_C", Engine::single,
       [](const Options& o) { return solve(Kind::wiener, Unknown::C, 0.9, {.B = 1.0}, o); }},
      {"single_bridge2_B", Engine::single,
       [](const Options& o) {
         return solve(Kind::bridge2, Unknown::B, 0.75, {.A = 0.1, .C = 1.0}, o);
       }},
      {"precise_line2_D", Engine::precise,
       [](const Options& o) {
         return solve(Kind::line2, Unknown::D, 0.9, {.A = 0.5, .B = 1.5, .C = 1.0}, o);
       }},
      {"precise_wiener_C_crossing", Engine::precise,
       [](const Options& o) {
         Options crossing = o;
         crossing.crossing_target = true;
         return solve(Kind::wiener, Unknown::C, 1E-9, {.B = 1.0}, crossing);
       }},
      {"general_pinned_upper_d", Engine::precise,
       [pinned](const Options& o) { return solve(GeneralUnknown::upper_d, 0.7, pinned, o); }},
      {"general_band_B", Engine::precise,
       [band](const Options& o) { return solve(GeneralUnknown::B, 0.3, band, o); }},
      {"curve_family", Engine::precise,
       [](const Options& o) {
         return solve(
             [](double c) {
               CurvedBoundary upper;
               upper.f = [c](double t) { return c * std::sqrt(t + 1.0); };
               return CurveProblem{.B = 1.0, .upper = upper, .rtol = 1E-4};
             },
             0.8, 0.5, 4.0, o);
       }},
  };
}

class Solves : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!engine_available(GetParam().engine)) GTEST_SKIP() << "no single-precision engine";
  }
};

TEST_P(Solves, StepsAreNumberedAndLeaveTheAnswerAsItIs) {
  const Case& c = GetParam();
  const Result plain = c.solve(with(c.engine));
  ASSERT_TRUE(plain.ok()) << plain.error;
  std::vector<int> steps;
  Options options = with(c.engine);
  options.progress = [&](int step) { steps.push_back(step); };  // the void form: never cancels
  const Result seen = c.solve(options);
  ASSERT_TRUE(seen.ok());
  EXPECT_EQ(seen.value, plain.value);
  ASSERT_GE(steps.size(), 3u);
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], int(i) + 1);
}

TEST_P(Solves, ACancelEndsTheSolveAtThatStep) {
  const Case& c = GetParam();
  int total = 0;
  Options counting = with(c.engine);
  counting.progress = [&](int) { ++total; };
  ASSERT_TRUE(c.solve(counting).ok());
  for (const int k : {1, 2, total}) {
    std::vector<int> steps;
    Options options = with(c.engine);
    options.progress = [&](int step) {
      steps.push_back(step);
      return step < k;
    };
    const Result r = c.solve(options);
    EXPECT_EQ(r.error, kCancelled) << "cancelled at " << k;
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(int(steps.size()), k);
    EXPECT_EQ(steps.back(), k);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEngine, Solves, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// The engine's count of evaluations: those made before the cancel, none at
// the step cancelled.
TEST(PreciseProgress, ACancelAtStepKLeavesKMinus1Evaluations) {
  const Parameters p{.A = 0.0, .B = 1.0};
  const Solution whole = precise_solve(Kind::wiener2, Unknown::C, Target::P, 0.5, p);
  ASSERT_TRUE(whole.ok());
  for (const int k : {1, 4, whole.evaluations}) {
    const Solution s = precise_solve(Kind::wiener2, Unknown::C, Target::P, 0.5, p,
                                     [k](int step) { return step < k; });
    EXPECT_EQ(s.error, kCancelled);
    EXPECT_EQ(s.evaluations, k - 1);
  }
  // not cancelled at the last step: the same solve as without a function
  const Solution watched = precise_solve(Kind::wiener2, Unknown::C, Target::P, 0.5, p,
                                         [&](int step) { return step <= whole.evaluations; });
  EXPECT_EQ(watched.value, whole.value);
  EXPECT_EQ(watched.evaluations, whole.evaluations);
}

// A curved boundary's probability: its recursions' time steps.
TEST(CurveProgress, StepsOfTheRecursionsAndACancelAtStepK) {
  CurvedBoundary upper;
  upper.f = [](double t) { return 1.0 + 0.5 * std::sqrt(t + 1.0); };
  const CurveProblem c{.B = 1.0, .upper = upper, .rtol = 1E-6};
  const CurveEstimate plain = probability(c);
  ASSERT_TRUE(plain.ok());
  int total = 0;
  Options counting;
  counting.progress = [&](int step) { EXPECT_EQ(step, ++total); };
  const CurveEstimate seen = probability(c, counting);
  EXPECT_EQ(seen.value, plain.value);
  EXPECT_EQ(seen.complement, plain.complement);
  ASSERT_GE(total, 3);
  for (const int k : {1, total / 2, total}) {
    int steps = 0;
    Options options;
    options.progress = [&](int step) {
      ++steps;
      return step < k;
    };
    const CurveEstimate r = probability(c, options);
    EXPECT_EQ(r.error, kCancelled);
    EXPECT_TRUE(std::isnan(r.value) && std::isnan(r.complement));
    EXPECT_EQ(steps, k);
  }
}

// The first passage's loops over blocks of 1024 trials: on one thread every
// block is a step; on several a cancel still ends the call.
TEST(FirstPassageProgress, BlocksOfTrialsAndACancel) {
  const DecisionParameters m{.a = 1.2, .v = 0.8, .w = 0.45, .t0 = 0.25};
  std::vector<int> steps;
  Options watched;
  watched.progress = [&](int step) { steps.push_back(step); };
  const DecisionSample whole = sample(m, 5000, 7, 1, watched);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(whole.times, sample(m, 5000, 7, 1).times);
  // one thread: cancelled at its second block; four: at the first report
  // (the calling thread's, or the one at the end), whoever did the blocks
  for (const auto& [threads, k] : {std::pair{1, 2}, std::pair{4, 1}}) {
    int calls = 0;
    Options options;
    options.progress = [&](int) { return ++calls < k; };
    const DecisionSample cut = sample(m, 5000, 7, threads, options);
    EXPECT_EQ(cut.error, kCancelled);
    EXPECT_TRUE(cut.times.empty());
    EXPECT_EQ(calls, k);
    calls = 0;
    const LogLikelihood l = log_likelihood(m, whole.times, whole.responses, true, threads, options);
    EXPECT_EQ(l.error, kCancelled);
    EXPECT_TRUE(std::isnan(l.value));
    EXPECT_EQ(calls, k);
  }
}

TEST(ProgressFunction, TheOlderFormsStillCompileAndNeverCancel) {
  Options options;
  const std::function<void(int)> old = [](int) {};
  options.progress = old;
  EXPECT_TRUE(options.progress);
  EXPECT_TRUE(options.progress(1));
  options.progress = std::function<void(int)>{};  // empty: no progress
  EXPECT_FALSE(options.progress);
  options.progress = nullptr;
  EXPECT_FALSE(options.progress);
  EXPECT_TRUE(options.progress(1));  // no function: go on
}

}  // namespace
}  // namespace bcross
