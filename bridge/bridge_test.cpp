// The Brownian bridge: the window check, the degenerate windows, the dispatch
// with time reversal, the series of the whole interval, and the error numbers
// carried up from the quadratures.
#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "linear/linear.h"
#include "testing/capture.h"

namespace bcross {
namespace {

using Entry = void (*)(const REAL&, const REAL&, const REAL&, REAL&, INTEGER&);

struct Result {
  REAL P;
  INTEGER IER;
};

Result run(Entry entry, REAL A, REAL B, REAL C) {
  Result r{-1.0f, -1};
  entry(A, B, C, r.P, r.IER);
  return r;
}

class BothKinds : public ::testing::TestWithParam<Entry> {};
INSTANTIATE_TEST_SUITE_P(Bridge, BothKinds, ::testing::Values(BBPR, BBAS));

TEST_P(BothKinds, WindowsOutsideZeroOneAreRejected) {
  struct Window {
    REAL A, B;
  };
  for (const Window w : {Window{0.5f, 0.4f}, Window{0.0f, 1.0000001f}, Window{-0.0000001f, 0.5f},
                         Window{0.0f, 2.0f}, Window{-1.0f, -0.5f}, Window{1.0f, 0.0f},
                         Window{0.0f, std::numeric_limits<REAL>::infinity()}}) {
    const Result r = run(GetParam(), w.A, w.B, 1.0f);
    EXPECT_EQ(r.IER, 102) << w.A << " " << w.B;
    EXPECT_EQ(r.P, 0.0f) << w.A << " " << w.B;
  }
}

TEST_P(BothKinds, NegativeZeroIsZero) {
  const Result zero = run(GetParam(), 0.0f, 0.5f, 1.0f);
  const Result negative = run(GetParam(), -0.0f, 0.5f, 1.0f);
  EXPECT_EQ(negative.IER, 0);
  EXPECT_EQ(negative.P, zero.P);
  EXPECT_EQ(run(GetParam(), -0.0f, 1.0f, 1.0f).P, run(GetParam(), 0.0f, 1.0f, 1.0f).P);
  const Result point = run(GetParam(), -0.0f, -0.0f, 1.0f);
  EXPECT_EQ(point.IER, 0);
  EXPECT_EQ(point.P, 1.0f);
}

// At the two ends the bridge is 0: certainly below (inside) a positive C,
// certainly not below (inside) any other.
TEST_P(BothKinds, SingleTimesAtTheEndsHoldForPositiveLevelsOnly) {
  for (const REAL C : {-1.0f, -0.0f, 0.0f, 1.0E-30f, 0.5f, 20.0f}) {
    for (const REAL T : {0.0f, 1.0f}) {
      const Result r = run(GetParam(), T, T, C);
      EXPECT_EQ(r.IER, 0);
      EXPECT_EQ(r.P, C > 0.0f ? 1.0f : 0.0f) << T << " " << C;
    }
  }
}

TEST(SingleTime, InsideTheInterval) {
  // Variance 1/4 at t = 1/2.
  for (const REAL C : {0.1f, 0.5f, 1.0f}) {
    const REAL X = 2 * C;
    EXPECT_EQ(run(BBPR, 0.5f, 0.5f, C).P, PHI(X)) << C;
    EXPECT_EQ(run(BBAS, 0.5f, 0.5f, C).P, REAL(2.0f * XREAL(PHI(X)) - 1.0f)) << C;
  }
  EXPECT_NEAR(run(BBPR, 0.2f, 0.2f, 1.0f).P, 0.99379, 1e-5);  // PHI(1/sqrt(0.16)) = PHI(2.5)
}

TEST(WholeInterval, OneSided) {
  const Result r = run(BBPR, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(r.IER, 0);
  EXPECT_NEAR(r.P, 0.8646647, 1e-7);  // 1 - exp(-2)
}

// The alternating series sum 1 + 2 * sum (-1)^K exp(-2 K^2 C^2), stopped before
// the factor reaches XMIN: 6, 13 and 3 terms.
TEST(WholeInterval, TwoSidedSeries) {
  EXPECT_NEAR(run(BBAS, 0.0f, 1.0f, 1.0f).P, 0.730000, 1e-6);
  EXPECT_NEAR(run(BBAS, 0.0f, 1.0f, 0.5f).P, 0.0360548, 1e-7);
  EXPECT_NEAR(run(BBAS, 0.0f, 1.0f, 2.0f).P, 0.9993291, 1e-7);
  EXPECT_EQ(run(BBAS, 0.0f, 1.0f, 6.6f).P, 1.0f);  // 2*C*C >= L: no term at all
}

// [A, 1] is [0, 1 - A] reversed in time, 1 - A stored as a REAL first.
TEST_P(BothKinds, TimeReversal) {
  for (const REAL A : {0.2f, 0.3f, 0.75f}) {
    const REAL B = 1.0f - A;
    for (const REAL C : {0.3f, 1.0f}) {
      const Result late = run(GetParam(), A, 1.0f, C);
      const Result early = run(GetParam(), 0.0f, B, C);
      EXPECT_EQ(late.IER, 0);
      EXPECT_EQ(late.P, early.P) << A << " " << C;
    }
  }
}

// Longer windows can only lower the probability; the windows [0, B] tend to
// the whole interval and [A, B] tends to [0, B] as A falls to 0.
TEST_P(BothKinds, ProbabilityFallsAsTheWindowGrows) {
  const REAL C = 0.8f;
  const REAL point = run(GetParam(), 0.3f, 0.3f, C).P;
  const REAL inside = run(GetParam(), 0.3f, 0.6f, C).P;
  const REAL wider = run(GetParam(), 0.1f, 0.6f, C).P;
  const REAL from_zero = run(GetParam(), 0.0f, 0.6f, C).P;
  const REAL to_one = run(GetParam(), 0.0f, 0.9999f, C).P;
  const REAL whole = run(GetParam(), 0.0f, 1.0f, C).P;
  EXPECT_GT(point, inside);
  EXPECT_GT(inside, wider);
  EXPECT_GE(wider, from_zero - 5e-6f);
  EXPECT_GT(from_zero, to_one);
  EXPECT_NEAR(to_one, whole, 1e-4);
  EXPECT_NEAR(run(GetParam(), 0.0001f, 0.6f, C).P, from_zero, 5e-6);
}

// A quadrature that does not reach its accuracy (a NaN level makes every
// error estimate NaN): the error number comes up through BBAB or BBASAB and
// P becomes 0.0.
TEST(QuadratureFailure, ErrorNumberInIER) {
  testing_support::CapturedStreams captured;
  const REAL NaN = std::numeric_limits<REAL>::quiet_NaN();
  const Result one = run(BBPR, 0.5f, 0.6f, NaN);
  EXPECT_EQ(one.IER, 123);
  EXPECT_EQ(one.P, 0.0f);
  const Result two = run(BBAS, 0.5f, 0.6f, NaN);
  EXPECT_EQ(two.IER, 124);
  EXPECT_EQ(two.P, 0.0f);
  // The lower routines carry it in the probability.
  REAL P = 0.0f;
  BBAB(0.5f, 0.6f, NaN, P);
  EXPECT_EQ(P, 123.0f);
  BBASAB(0.5f, 0.6f, NaN, P);
  EXPECT_EQ(P, 124.0f);
}

// Every successful call clears IER, whatever it held.
TEST_P(BothKinds, SuccessSetsIERToZero) {
  REAL P = 0.0f;
  INTEGER IER = 102;
  GetParam()(0.2f, 0.6f, 1.0f, P, IER);
  EXPECT_EQ(IER, 0);
  EXPECT_GT(P, 0.0f);
  EXPECT_LT(P, 1.0f);
}

}  // namespace
}  // namespace bcross
