// Curved boundaries through the library: the same numbers as the engine,
// the error numbers with their messages, and a solve.
#include <gtest/gtest.h>

#include <cmath>

#include "api/bcross.h"
#include "core/errors.h"
#include "precise/general.h"

namespace bcross {
namespace {

double rise(double t) { return 1.0 + 0.5 * std::sqrt(t + 1.0); }

TEST(CurveLibrary, ProbabilityAsTheEngine) {
  // knots of a line over a late window: the engine's straight line
  const CurveProblem line{.drift = 0.5,
                          .scale = 2.0,
                          .start = 0.25,
                          .A = 0.5,
                          .B = 2.0,
                          .upper = CurvedBoundary{{0.0, 1.0, 2.0}, {3.0, 3.5, 4.0}, nullptr}};
  const CurveEstimate r = probability(line);
  const auto exact =
      general({false, 0.5, 2.0, 0.25, 0.0, 1.0}, std::nullopt, StraightLine{3.0, 0.5}, 0.5, 2.0);
  EXPECT_EQ(r.error, 0);
  EXPECT_NEAR(r.value, exact.P, 1E-11 * exact.P);
  EXPECT_NEAR(r.complement, exact.Q, 1E-11 * exact.Q);
  EXPECT_LE(std::abs(r.value - exact.P), r.value_error);
  // a function between two boundaries: P + Q = 1 within the estimates
  const CurveProblem band{.B = 1.0,
                          .lower = CurvedBoundary{{}, {}, [](double t) { return -rise(t); }},
                          .upper = CurvedBoundary{{}, {}, rise},
                          .rtol = 1E-7};
  const CurveEstimate b = probability(band);
  EXPECT_EQ(b.error, 0);
  EXPECT_LE(std::abs(1.0 - b.value - b.complement), b.value_error + b.complement_error);
  EXPECT_LE(b.value_error, 1E-7 * b.value);
}

TEST(CurveLibrary, Errors) {
  const CurveEstimate none = probability(CurveProblem{});
  EXPECT_EQ(none.error, kCurveInput);
  EXPECT_TRUE(std::isnan(none.value));
  EXPECT_FALSE(error_message(kCurveInput).empty());
  EXPECT_TRUE(known_error(kCurveTolerance));
  const CurveProblem short_knots{.B = 2.0,
                                 .upper = CurvedBoundary{{0.0, 1.0}, {1.0, 1.0}, nullptr}};
  EXPECT_EQ(probability(short_knots).error, kCurveInput);
}

// The first passage per side: a band of two lines as functions gives the
// lines' first passage; a window is refused.
TEST(CurveLibrary, FirstPassage) {
  const CurveProblem curved{
      .drift = 0.5,
      .lower = CurvedBoundary{{}, {}, [](double t) { return -1.0 + 0.25 * t; }},
      .upper = CurvedBoundary{{}, {}, [](double t) { return 1.5 - 0.5 * t; }}};
  const GeneralProblem lines{.drift = 0.5, .lower = Line{-1.0, 0.25}, .upper = Line{1.5, -0.5}};
  for (const Boundary side : {Boundary::lower, Boundary::upper}) {
    const FirstPassageValue f = density(curved, side, 0.8), F = distribution(curved, side, 0.8);
    EXPECT_EQ(f.error, 0);
    EXPECT_NEAR(f.value, density(lines, side, 0.8).value, f.error_estimate);
    EXPECT_NEAR(F.value, distribution(lines, side, 0.8).value, F.error_estimate);
    EXPECT_LE(F.error_estimate, 1E-9 * F.value);
  }
  CurveProblem late = curved;
  late.A = 0.5;
  EXPECT_EQ(density(late, Boundary::upper, 0.8).error, kCurveInput);
}

// The c of c rise(t) over [0, 1] at which Q = 0.25, and back.
TEST(CurveLibrary, Solve) {
  auto family = [](double c) {
    CurveProblem p;
    p.upper = CurvedBoundary{{}, {}, [c](double t) { return c * rise(t); }};
    p.rtol = 1E-7;
    return p;
  };
  Options options;
  options.crossing_target = true;
  const Result s = solve(family, 0.25, 0.5, 3.0, options);
  ASSERT_EQ(s.error, 0);
  EXPECT_NEAR(probability(family(s.value)).complement, 0.25, 1E-7);
  EXPECT_EQ(solve(family, 0.25, 2.5, 3.0, options).error, kCurveRange);
}

}  // namespace
}  // namespace bcross
