// Lines and bands: the stated values, the direct arithmetic kept bit for bit
// where it is accurate, falling lines and narrowing bands against exact values
// (linear/reference/make_cases.py), the cap of the upper limit, and the
// reports of the exponential.
#include "linear/linear.h"
#include "linear/reference/cases.h"
#include "testing/capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace bcross {
namespace {

using namespace line_reference;

// Every test of this fixture keeps the error stream, to read the reports.
class Reports : public ::testing::Test {
 protected:
  testing_support::CapturedStreams io_;
};

REAL line(REAL B, REAL C, REAL D) {
  REAL P = 0.0f;
  GWP0B(B, C, D, P);
  return P;
}
REAL band(REAL B, REAL C, REAL D) {
  REAL P = 0.0f;
  GWPS0B(B, C, D, P);
  return P;
}
REAL line_late(REAL A, REAL B, REAL C, REAL D) {
  REAL P = 0.0f;
  GWPAB(A, B, C, D, P);
  return P;
}
REAL band_late(REAL A, REAL B, REAL C, REAL D) {
  REAL P = 0.0f;
  GWPSAB(A, B, C, D, P);
  return P;
}
REAL wiener(REAL CL, REAL DL, REAL CU, REAL DU, REAL T) {
  REAL P = 0.0f;
  WIENER(CL, DL, CU, DU, T, P);
  return P;
}

// GWP0B as the closed form reads, with its rounding points: the yardstick for
// the calls that must stay bit-identical.
REAL direct_line(REAL B, REAL C, REAL D) {
  Routine r{"GWP0B"};
  r.at(3);
  const REAL S = SQRT(B);
  const REAL U1 = (XREAL(C) + XREAL(B) * D) / S;
  const REAL U2 = (XREAL(B) * D - C) / S;
  const XREAL PHI1 = PHI(U1);
  const XREAL F = EXP(-(XREAL(2.0f) * C * D));
  return PHI1 - F * PHI(U2);
}

TEST(StatedValues, BandsFromTimeZero) {
  // D = 0: exactly 100 terms, 0.3707778 with this normal approximation.
  EXPECT_EQ(band(1, 1, 0), 0x1.7bad2ap-2f);    // 0.370777756
  EXPECT_NEAR(band(1, 1, 0), 0.370778, 5e-7);  // printed 0.370778
  // A widening band stops after 9 terms; the general series agrees.
  const REAL symmetric = band(1, 1, 0.5f);
  EXPECT_NEAR(symmetric, 0.639775, 5e-7);
  EXPECT_NEAR(wiener(-1, -0.5f, 1, 0.5f, 1), symmetric, 1e-7);
  EXPECT_NEAR(wiener(-0.5f, -0.2f, 1.2f, 0.3f, 1), 0.30116, 5e-6);
  // With D = 0 the late window is the constant band: about 0.17220.
  EXPECT_NEAR(band_late(1, 2, 1, 0), 0.17220, 5e-6);
}

TEST(StatedValues, OneSidedLineEdges) {
  for (const REAL C : {0.25f, 1.0f, 3.0f}) {
    const REAL U = XREAL(C) / REAL(std::sqrt(2.0f));
    EXPECT_EQ(line(2, C, 0), REAL(XREAL(PHI(U)) - PHI(-U))) << C;  // 2*PHI(U) - 1
    EXPECT_NEAR(line(2, 0, C), 0.0, 1e-7) << C;                    // C = 0 gives 0
  }
  EXPECT_EQ(line(1, 40, 0), 1.0f);
}

// As B approaches A the late windows approach the probability at time A
// alone, PHI(U) and 2*PHI(U) - 1 with U = (C + A*D)/sqrt(A) = 1.5 here.
TEST(StatedValues, ShortWindowsApproachTheStartTime) {
  double line_gap = 1.0;
  double band_gap = 1.0;
  for (const REAL B : {1.01f, 1.003f, 1.001f, 1.0001f, 1.000001f}) {
    const double band_now = 2.0 * PHI(1.5f) - 1 - band_late(1, B, 1, 0.5f);
    EXPECT_TRUE(band_now > 0 && band_now < band_gap) << B << " " << band_now;
    band_gap = band_now;
    const double line_now = PHI(1.5f) - line_late(1, B, 1, 0.5f);
    EXPECT_TRUE(line_now > 0 && line_now < line_gap) << B << " " << line_now;
    line_gap = line_now;
  }
  EXPECT_LT(line_gap, 0.01);
  EXPECT_LT(band_gap, 0.01);
}

// Rising lines (exp(-2*C*D) <= 1) keep the direct arithmetic for every
// argument, the failing exponentials and their reports included.
TEST_F(Reports, RisingLinesAreBitIdentical) {
  for (const REAL B : {0.01f, 0.5f, 1.0f, 7.0f, 100.0f})
    for (const REAL C : {0.0f, 0.1f, 0.75f, 1.0f, 2.5f, 8.0f})
      for (const REAL D : {0.0f, 0.05f, 0.3f, 1.0f, 4.0f, 8.0f}) {
        io_.error.clear();
        const REAL P = line(B, C, D);
        const std::string report = io_.error;
        io_.error.clear();
        EXPECT_EQ(P, direct_line(B, C, D)) << B << " " << C << " " << D;
        EXPECT_EQ(report, io_.error) << B << " " << C << " " << D;
      }
}

// Falling lines keep it where the factor leaves the tail accurate.
TEST(DirectArithmetic, FallingLinesSwitchOnlyWhereTheTailIsInaccurate) {
  // Small factors or tails near the bulk: the direct product is exact to PHI's
  // own error bound, and the value is the direct one.
  for (const LineCase& c :
       {LineCase{1, 1, -0.01f, 0}, LineCase{1, 2, -0.01f, 0}, LineCase{1, 1, -0.5f, 0},
        LineCase{100, 1, -0.1f, 0}, LineCase{0.5f, 0.5f, -0.2f, 0}, LineCase{1, 1, -6, 0}})
    EXPECT_EQ(line(c.B, c.C, c.D), direct_line(c.B, c.C, c.D)) << c.B << " " << c.C << " " << c.D;
  // A large factor times a coarse (U2 = -8) or an amplified (U2 = -3) tail:
  // the direct value is off by far more than PHI's own error, the routine's is not.
  for (const LineCase& c : kLineCases) {
    if (!c.mended) continue;
    EXPECT_GT(std::fabs(direct_line(c.B, c.C, c.D) - c.exact), 2e-6)
        << c.B << " " << c.C << " " << c.D;
    EXPECT_NEAR(line(c.B, c.C, c.D), c.exact, 1e-7) << c.B << " " << c.C << " " << c.D;
  }
}

TEST(ExactValues, OneSidedLineFromTimeZero) {
  for (const LineCase& c : kLineCases)
    EXPECT_NEAR(line(c.B, c.C, c.D), c.exact, 1.5e-7) << c.B << " " << c.C << " " << c.D;
}

TEST(ExactValues, SymmetricBandFromTimeZero) {
  for (const BandCase& c : kBandCases)
    EXPECT_NEAR(band(c.B, c.C, c.D), c.exact, 4e-7) << c.B << " " << c.C << " " << c.D;
}

TEST(ExactValues, BandBetweenTwoLines) {
  for (const WienerCase& c : kWienerCases)
    EXPECT_NEAR(wiener(c.CL, c.DL, c.CU, c.DU, c.TEND), c.exact, 4e-7)
        << c.CL << " " << c.DL << " " << c.CU << " " << c.DU << " " << c.TEND;
}

// The late windows are good to the requested accuracy 5.0E-6, with falling
// lines and narrowing bands, and with U far beyond 8 (cut to 8: uncut, these
// calls fail or come out wrong).
TEST_F(Reports, LateWindowsAgreeWithExactValues) {
  for (const LineLateCase& c : kLineLateCases)
    EXPECT_NEAR(line_late(c.A, c.B, c.C, c.D), c.exact, 5e-6)
        << c.A << " " << c.B << " " << c.C << " " << c.D;
  for (const BandLateCase& c : kBandLateCases)
    EXPECT_NEAR(band_late(c.A, c.B, c.C, c.D), c.exact, 5e-6)
        << c.A << " " << c.B << " " << c.C << " " << c.D;
}

TEST(ExactValues, ScaledNormalTail) {
  for (const TailCase& c : kTailCases) {
    const XREAL value = scaled_normal_tail(c.E, c.X);
    if (c.exact < 1e-37L) {
      EXPECT_EQ(value, 0.0L) << c.E << " " << c.X;  // below XMIN: dropped
    } else {
      EXPECT_NEAR(value / c.exact, 1.0L, 1e-17L) << c.E << " " << c.X;
    }
  }
}

// Falling lines and narrowing bands that stay open: always a probability, never
// a report. Over the grid the factors reach exp(2*8*8*k^2).
TEST_F(Reports, OpenFallingBoundariesGiveProbabilitiesWithoutReports) {
  for (const REAL B : {0.05f, 1.0f, 3.0f})
    for (const REAL C : {0.05f, 0.5f, 2.0f, 8.0f})
      for (const REAL D : {-0.001f, -0.3f, -1.5f, -6.0f, -8.0f}) {
        const REAL P = line(B, C, D);
        EXPECT_TRUE(P >= -1e-7f && P <= 1.0f) << B << " " << C << " " << D << " " << P;
        if (C + B * D <= 0.0f) continue;  // the band closes inside the window
        // A narrow band sums the approximation error of PHI over many terms.
        const REAL Q = band(B, C, D);
        EXPECT_TRUE(Q >= -1e-6f && Q <= 1.0f) << B << " " << C << " " << D << " " << Q;
      }
  for (const REAL C : {0.5f, 2.0f, 8.0f})
    for (const REAL D : {-0.2f, -1.0f, -6.0f}) {
      const REAL P = line_late(1, 2, C, D);
      EXPECT_TRUE(P >= -1e-6f && P <= 1.0f) << C << " " << D << " " << P;
      if (C + 2 * D <= 0.0f) continue;
      const REAL Q = band_late(1, 2, C, D);
      EXPECT_TRUE(Q >= -1e-6f && Q <= 1.0f) << C << " " << D << " " << Q;
    }
  EXPECT_EQ(io_.error, "");
}

// A rising line that starts high: exp(-2*C*D) fails with its report and the
// computation goes on with 0.0, P = PHI(U1).
TEST_F(Reports, HighRisingLineReportsTheExponential) {
  EXPECT_EQ(line(1, 10, 5), 1.0f);
  EXPECT_EQ(io_.error,
            "\r\nError in EXP       Error number 1008\r\nCalled at GWP0B    + 0x00003\r\n");
  io_.error.clear();
  // The same from the integrand, once per affected evaluation, through the chain.
  EXPECT_NEAR(line_late(1, 2, 10, 5), 1.0, 1e-6);
  const std::string first =
      "\r\nError in EXP       Error number 1008\r\nCalled at GWP0B    + 0x00003\r\n"
      "Called at WFUNC3   + 0x00004\r\n";
  ASSERT_EQ(io_.error.compare(0, first.size(), first), 0) << io_.error.substr(0, 300);
  EXPECT_NE(io_.error.find("Called at GWPAB    + 0x00003\r\n"), std::string::npos);
}

// A line that starts below zero cannot be stayed under: P = 0 where the
// formula would overflow (C < 0 < D). Through GWPAB with U below -8 such lines
// fill the integrand, which must stay negligible: the integral from -8 down to U
// of the probability below a line the path has already crossed.
TEST_F(Reports, LineStartingBelowZeroRisingGivesZero) {
  EXPECT_EQ(line(1, -8, 6), 0.0f);
  EXPECT_EQ(line(1, -0.1f, 0.1f), 0.0f);
  for (const REAL D : {0.5f, 1.0f, 3.0f})
    EXPECT_LT(std::fabs(line_late(1, 2, -30, D)), 1e-15f) << D;
  EXPECT_EQ(io_.error, "");
  // Not rising: the formula as it stands, negligible through GWPAB.
  EXPECT_EQ(line(1, -1, -0.5f), direct_line(1, -1, -0.5f));
  EXPECT_LT(std::fabs(line_late(1, 2, -20, 0)), 1e-15f);
}

// Former failures: the direct arithmetic gives NaN, loses 0.033, and ends in
// 124 with about 32,000 reports.
TEST_F(Reports, FormerFailures) {
  EXPECT_NEAR(line(1, 8, -6), 0.9734127527, 1e-7);
  EXPECT_NEAR(line(1, 6, -6), 0.4669810289, 1e-7);  // exp(72)*PHI(-12) is about 0.033
  EXPECT_NEAR(band_late(1, 2, 1, -0.2f), 0.0322567302, 5e-6);
  EXPECT_EQ(io_.error, "");
}

// A band whose half-width at time 0 is beyond the REAL range in units of
// sqrt(B): its images and factors overflowed into NaN, printed as question
// marks. Exactly, 1 - P < 4*PHI(-1E+31) (the half-width stays above
// C*(1 - sqrt(B))), so P rounds to 1.0; a slope of either sign, up to the
// largest REAL, and no report. The rows just inside the range keep the series.
TEST_F(Reports, BandBeyondTheRangeOfItsWindowIsCertain) {
  constexpr REAL kMax = std::numeric_limits<REAL>::max();
  const struct {
    REAL B, C, D;
  } beyond[] = {
      {1e-20f, 1e38f, -1e20f},  // the request
      {3.14422084e-29f, 3.23453354e+30f, -9.9554825e-05f},
      {4.94255201e-13f, 4.12625986e+35f, 7.95154057e-36f},
      {1e-30f, kMax, -kMax},
      {1e-30f, kMax, kMax},
      {0.99f, kMax, -kMax},
      {std::numeric_limits<REAL>::denorm_min(), 1e30f, -1.0f},
  };
  for (const auto& c : beyond) {
    REAL P = -1.0f;
    INTEGER IER = -1;
    line_probability(true, 0.0f, c.B, c.C, c.D, P, IER);
    EXPECT_EQ(P, 1.0f) << c.B << " " << c.C << " " << c.D;
    EXPECT_EQ(IER, 0);
  }
  EXPECT_EQ(io_.error, "");
  // C/sqrt(B) the largest REAL or just below it: the series as before, 1.0 too.
  EXPECT_EQ(band(1.0f, kMax, 0.0f), 1.0f);
  EXPECT_EQ(band(0.25f, 0.5f * kMax, 0.0f), 1.0f);
}

// A NaN slope makes every error estimate NaN: the quadrature does not reach
// its accuracy.
TEST_F(Reports, QuadratureFailureIsCarriedInTheProbability) {
  const REAL NaN = std::numeric_limits<REAL>::quiet_NaN();
  EXPECT_EQ(line_late(1, 2, 1, NaN), 123.0f);
  EXPECT_EQ(band_late(1, 2, 1, NaN), 124.0f);
}

}  // namespace
}  // namespace bcross
