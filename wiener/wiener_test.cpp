#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "testing/capture.h"
#include "wiener/reference/cases.h"
#include "wiener/wiener.h"

namespace bcross {
namespace {

using Entry = void (*)(const REAL&, const REAL&, const REAL&, REAL&, INTEGER&);

// Windows from time 0 rest on PHI (7.5E-8) or a converged series; later
// windows on a quadrature that accepts an error estimate of 5.0E-6.
double tolerance(const wiener_reference::Case& c) { return c.A == 0.0f ? 3.0E-7 : 1.0E-5; }

TEST(WienerExact, OneSidedAgainstTheExactProbability) {
  for (const auto& c : wiener_reference::kOneSided) {
    REAL P = -1.0f;
    INTEGER IER = -1;
    WWPR(c.A, c.B, c.C, P, IER);
    EXPECT_EQ(IER, 0) << c.A << " " << c.B << " " << c.C;
    EXPECT_NEAR(P, c.exact, tolerance(c)) << c.A << " " << c.B << " " << c.C;
  }
}

TEST(WienerExact, TwoSidedAgainstTheExactProbability) {
  for (const auto& c : wiener_reference::kTwoSided) {
    REAL P = -1.0f;
    INTEGER IER = -1;
    WWAS(c.A, c.B, c.C, P, IER);
    EXPECT_EQ(IER, 0) << c.A << " " << c.B << " " << c.C;
    EXPECT_NEAR(P, c.exact, tolerance(c)) << c.A << " " << c.B << " " << c.C;
  }
}

// Both entry routines check the window alike and treat its degenerate forms.
class EntryRoutine : public ::testing::TestWithParam<Entry> {};

TEST_P(EntryRoutine, RejectsWindowsThatEndBeforeTheyStartOrStartBeforeZero) {
  struct Window {
    REAL A, B;
  };
  for (const Window w :
       {Window{1.0f, 0.5f}, Window{-1.0f, 2.0f}, Window{-0.5f, -0.5f}, Window{2.0f, 1.0f}}) {
    REAL P = 7.0f;
    INTEGER IER = 7;
    GetParam()(w.A, w.B, 1.0f, P, IER);
    EXPECT_EQ(IER, 101);
    EXPECT_EQ(P, 0.0f);
  }
}

// At the single time 0, W = 0 lies below every positive level (and inside
// every band of positive half-width), and below or inside no other.
TEST_P(EntryRoutine, TimeZeroAloneHoldsForPositiveLevelsOnly) {
  for (REAL C : {-3.0f, -0.0f, 0.0f, 1.0E-30f, 1.0f}) {
    for (REAL zero : {0.0f, -0.0f}) {
      REAL P = 7.0f;
      INTEGER IER = 7;
      GetParam()(zero, zero, C, P, IER);
      EXPECT_EQ(IER, 0);
      EXPECT_EQ(P, C > 0.0f ? 1.0f : 0.0f) << C;
    }
  }
}

TEST_P(EntryRoutine, MinusZeroStartsAtTimeZero) {
  REAL P0, P1;
  INTEGER IER0, IER1;
  GetParam()(0.0f, 2.0f, 1.5f, P0, IER0);
  GetParam()(-0.0f, 2.0f, 1.5f, P1, IER1);
  EXPECT_EQ(IER1, 0);
  EXPECT_EQ(P1, P0);
}

INSTANTIATE_TEST_SUITE_P(Wiener, EntryRoutine, ::testing::Values(WWPR, WWAS));

TEST(OneSided, SingleTimesAndWindowsFromZero) {
  REAL P;
  INTEGER IER;
  WWPR(4.0f, 4.0f, 2.0f, P, IER);  // the quotient 2/sqrt(4) is stored before PHI
  EXPECT_EQ(P, PHI(1.0f));
  WWPR(0.0f, 1.0f, 1.959964f, P, IER);
  EXPECT_EQ(IER, 0);
  EXPECT_NEAR(P, 0.95f, 2.0E-7f);
}

TEST(OneSided, LateWindowIntegrandAcceptedAfter43Points) {
  const IntegrandBlock block{1.0f, 2.0f, 1.0f, 0.0f};
  REAL RESULT, ABSERR;
  INTEGER NEVAL, IER;
  QNG(WFUNC1, block, -8.0f, 1.0f, 5.0E-6f, 5.0E-6f, RESULT, ABSERR, NEVAL, IER);
  EXPECT_EQ(NEVAL, 43);
  EXPECT_EQ(IER, 0);
  REAL P;
  WPAB(1.0f, 2.0f, 1.0f, P);
  EXPECT_EQ(P, RESULT);
  EXPECT_NEAR(P, 0.57798f, 5.0E-6f);
}

// A quadrature that does not reach its accuracy is carried as 121 in P and
// becomes IER = 121 with P = 0.0: a NaN level makes every error estimate NaN.
TEST(OneSided, FailedQuadratureGives121) {
  testing_support::CapturedStreams captured;
  const REAL NaN = std::numeric_limits<REAL>::quiet_NaN();
  REAL P;
  WPAB(1.0f, 2.0f, NaN, P);
  EXPECT_EQ(P, 121.0f);
  INTEGER IER;
  WWPR(1.0f, 2.0f, NaN, P, IER);
  EXPECT_EQ(IER, 121);
  EXPECT_EQ(P, 0.0f);
}

// The floor of the quadrature's error test (5.0E-6 times RESABS, and RESABS of
// this integrand exceeds 1) was above the tolerance at every stage for
// C/sqrt(A) = 8, so WWPR(1, 2, 8) reported 121. The estimate itself meets the
// tolerance: the result stands.
TEST(OneSided, UpperLimitEightIsAcceptedAtTheRoundoffFloor) {
  const IntegrandBlock block{1.0f, 2.0f, 8.0f, 0.0f};
  REAL RESULT, ABSERR;
  INTEGER NEVAL, IER;
  QNG(WFUNC1, block, -8.0f, 8.0f, 5.0E-6f, 5.0E-6f, RESULT, ABSERR, NEVAL, IER);
  EXPECT_EQ(IER, 0);
  EXPECT_GT(ABSERR, 5.0E-6f * XREAL(RESULT));  // the floor alone exceeds the tolerance
  REAL P;
  WWPR(1.0f, 2.0f, 8.0f, P, IER);
  EXPECT_EQ(IER, 0);
  EXPECT_NEAR(P, 1.0f, 2.0E-7f);
}

// Limits far beyond 8 left the bulk of the density to a few of the 87 points:
// WWPR(0.31936, 0.34225, 706.92) was 2.700844 with IER = 0, and
// WWPR(0.01, 1, 5) (limit 50) failed with 121. With the limit cut to 8, a
// sweep of windows whose exact probabilities are 1 to within 1E-9
// (C/sqrt(A) > 8, C/sqrt(B) > 6) gives neither a failure nor a wrong value.
TEST(LateWindows, LimitsBeyondEightGiveTheCertainProbability) {
  int windows = 0;
  for (REAL A : {0.0001f, 0.003f, 0.01f, 0.05f, 0.2f, 0.31936f, 1.0f, 3.0f}) {
    for (REAL ratio : {1.0001f, 1.07168f, 1.5f, 3.0f, 10.0f}) {
      const REAL B = REAL(XREAL(A) * ratio);
      for (REAL factor : {8.5f, 12.0f, 50.0f, 706.92f, 1.0E4f}) {
        const REAL C = REAL(factor * std::sqrt(XREAL(A)));
        if (!(C / std::sqrt(XREAL(B)) > 6.0L)) continue;
        ++windows;
        for (Entry entry : {WWPR, WWAS}) {
          REAL P;
          INTEGER IER;
          entry(A, B, C, P, IER);
          EXPECT_EQ(IER, 0) << A << " " << B << " " << C;
          EXPECT_NEAR(P, 1.0f, 1.0E-5f) << A << " " << B << " " << C;
        }
      }
    }
  }
  EXPECT_GT(windows, 100);
}

TEST(LateWindows, LimitsUpToEightAreUnchanged) {
  // XHIGH = 2/sqrt(0.0625) = 8 exactly: the quadrature runs to the stored limit.
  const IntegrandBlock block{0.0625f, 1.0f, 2.0f, 0.0f};
  REAL RESULT, ABSERR;
  INTEGER NEVAL, IER;
  QNG(WFUNC1, block, -8.0f, 8.0f, 5.0E-6f, 5.0E-6f, RESULT, ABSERR, NEVAL, IER);
  REAL P;
  WPAB(0.0625f, 1.0f, 2.0f, P);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(P), std::bit_cast<std::uint32_t>(RESULT));
}

TEST(TwoSided, SingleTimesAndTheSeriesFromZero) {
  REAL P, Q;
  INTEGER IER;
  WWAS(1.0f, 1.0f, 1.0f, P, IER);
  EXPECT_EQ(P, REAL(2.0f * XREAL(PHI(1.0f)) - 1.0f));
  WPAS0B(1.0f, 1.0f, P);  // terms k = 0 to 3
  EXPECT_NEAR(P, 0.370777f, 1.0E-6f);
  WPAS0B(4.0f, 2.0f, Q);  // only C^2/B matters
  EXPECT_EQ(P, Q);
  WPAS0B(1.0f, -1.0f, Q);
  EXPECT_EQ(P, Q);
  // For C large against sqrt(B) all 101 terms are summed and what they leave
  // out still counts (the truncated series gives 1.00002 and 1.0030): the
  // probability is 1 to REAL precision.
  WPAS0B(1.0f, 100.0f, P);
  EXPECT_EQ(P, 1.0f);
  WPAS0B(1.0f, 1000.0f, P);
  EXPECT_EQ(P, 1.0f);
}

// For Q = pi^2*B/(8*C^2) >= 88.72284 the first exponential fails with its
// report, and the sum goes on from 0; no further term is added.
TEST(TwoSided, FirstExponentialFailsForNarrowBands) {
  {
    const REAL C = 0.1f;
    testing_support::CapturedStreams captured;
    REAL P = 7.0f;
    INTEGER IER = 7;
    WWAS(0.0f, 1.0f, C, P, IER);
    EXPECT_EQ(IER, 0);
    EXPECT_EQ(P, 0.0f);
    EXPECT_EQ(captured.error,
              "\r\nError in EXP       Error number 1008\r\n"
              "Called at WPAS0B   + 0x00003\r\n"
              "Called at WWAS     + 0x00003\r\n");
  }
  REAL P;
  WPAS0B(1.0f, 0.3f, P);  // Q = 13.7: the first term only, no report
  EXPECT_NEAR(P, 1.418E-6f, 0.001E-6f);
}

TEST(TwoSided, ImageSeries) {
  struct Band {
    REAL CL, CU, T;
    REAL expected, slack;
  };
  for (const Band b :
       {Band{-1.0f, 1.0f, 1.0f, 0.37078f, 1.0E-5f}, Band{-1.0f, 2.0f, 1.0f, 0.63725f, 1.0E-5f},
        Band{-0.5f, 0.7f, 1.0f, 0.03995f, 1.0E-5f},
        Band{-1.0f, 0.0f, 1.0f, 0.0f, 1.0E-7f},  // starts on the upper level
        // Narrower than 0.06*sqrt(T): 100 terms are not enough (their
        // sum is 0.045); the probability, about 1E-21434, is 0 in REAL.
        Band{-0.01f, 0.01f, 1.0f, 0.0f, 0.0f}}) {
    REAL PW;
    WIEN1(b.CL, b.CU, b.T, PW);
    EXPECT_NEAR(PW, b.expected, b.slack) << b.CL << " " << b.CU << " " << b.T;
  }
  // The image series and the eigenfunction series are two roads to one value.
  REAL PW, P;
  WIEN1(-1.5f, 1.5f, 2.0f, PW);
  WPAS0B(2.0f, 1.5f, P);
  EXPECT_NEAR(PW, P, 3.0E-7f);
}

TEST(TwoSided, LateWindowEvaluationCounts) {
  REAL RESULT, ABSERR;
  INTEGER NEVAL, IER;
  QNG(WFUNC2, IntegrandBlock{1.0f, 2.0f, 1.0f, 0.0f}, 0.0f, 1.0f, 5.0E-6f, 5.0E-6f, RESULT, ABSERR,
      NEVAL, IER);
  EXPECT_EQ(NEVAL, 21);
  EXPECT_EQ(IER, 0);
  REAL P;
  WPASAB(1.0f, 2.0f, 1.0f, P);
  EXPECT_EQ(P, 2.0f * RESULT);
  EXPECT_NEAR(P, 0.17220f, 5.0E-6f);

  QNG(WFUNC2, IntegrandBlock{1.0f, 1.0001f, 1.0f, 0.0f}, 0.0f, 1.0f, 5.0E-6f, 5.0E-6f, RESULT,
      ABSERR, NEVAL, IER);
  EXPECT_EQ(NEVAL, 87);
  EXPECT_EQ(IER, 0);
  EXPECT_NEAR(2.0f * RESULT, 0.6788f, 1.0E-4f);
}

// The truncated image series would give 0.0025 here.
TEST(TwoSided, NarrowBandOnALateWindowIsZero) {
  REAL P;
  WPASAB(1.0f, 5.0f, 0.01f, P);
  EXPECT_EQ(P, 0.0f);
}

TEST(TwoSided, FailedQuadratureGives122) {
  testing_support::CapturedStreams captured;
  const REAL NaN = std::numeric_limits<REAL>::quiet_NaN();
  REAL P;
  WPASAB(1.0f, 2.0f, NaN, P);
  EXPECT_EQ(P, 122.0f);
  INTEGER IER;
  WWAS(1.0f, 2.0f, NaN, P, IER);
  EXPECT_EQ(IER, 122);
  EXPECT_EQ(P, 0.0f);
}

}  // namespace
}  // namespace bcross
