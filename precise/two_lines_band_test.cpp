// The band's image series held against its own rounding: where the terms are
// far larger than the smaller side they sum to, the band fails (NaN for both)
// rather than answer with digits the rounding decided.
#include "precise/two_lines_band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "precise/general.h"
#include "precise/reference/two_lines_band_cases.h"
#include "precise/two_lines.h"

namespace bcross {
namespace {

using two_lines_reference::Case;

constexpr double kInf = std::numeric_limits<double>::infinity();

double relative(double x, double exact) { return std::fabs(x - exact) / exact; }

// Each of these was answered as a success, 2.8E-11 to 3.9E-5 off (make_two_lines_band_cases.py):
// now a failure, or within 1E-12 where another route answers.
TEST(TwoLinesBand, ImagesCancellingBelowTheirRoundingFail) {
  for (const Case& c : two_lines_reference::kUnresolvedImages) {
    const Split s = two_lines(c.c1, c.d1, c.c2, c.d2, c.A, c.B);
    if (std::isnan(s.P) && std::isnan(s.Q)) continue;
    EXPECT_LT(relative(s.P, c.P), 1E-12) << c.c1 << " " << c.d1 << " " << c.c2 << " " << c.d2;
    EXPECT_LT(relative(s.Q, c.Q), 1E-12) << c.c1 << " " << c.d1 << " " << c.c2 << " " << c.d2;
  }
  // a steep lower line beside the nearly flat upper one 6E-41 sd from the
  // start: the images are 1/2 - 1/2, P = 0 for 4.7873073648171924E-41 (the
  // upper line's own value; make_regression_values.py)
  const Split s = two_lines(-4.1e-152, -9.6e152, 2.4e-150, 6.5e-6, 0.0, 1.6e-219);
  EXPECT_TRUE(std::isnan(s.P) && std::isnan(s.Q)) << s.P;
}

// The eigenfunctions' end weight a spike 1E-8 wide within 1E-7 of an end of
// the band: its vertex formed from terms near 1 (1E-16 absolute) and the
// panels' middles beside 1 rounded alike moved its mass against the kernel's
// zero there by 1E-9 to 1.7E-8 (make_two_lines_band_cases.py).
TEST(TwoLinesBand, SpikeWeightBesideAnEnd) {
  for (const Case& c : two_lines_reference::kSpikeWeights) {
    const Split s = two_lines(c.c1, c.d1, c.c2, c.d2, c.A, c.B);
    EXPECT_LT(relative(s.P, c.P), 1E-13) << c.c1 << " " << c.d1 << " " << c.c2 << " " << c.d2;
    EXPECT_LT(relative(s.Q, c.Q), 1E-13) << c.c1 << " " << c.d1 << " " << c.c2 << " " << c.d2;
  }
}

// A start beside a line of an infinite horizon whose slope (or the other
// line's) is small: P is about the product of the small distance and slope,
// far below the image pairs (1E-17 each for P 1E-35). The near-line images
// failed these; paired by k and -k (or in quadruples where the far line is
// nearly flat too) the small factors come out exactly. Also mirrored, the
// start beside the lower line.
TEST(TwoLinesBand, StartBesideALineOfAnInfiniteHorizon) {
  for (const auto& c : two_lines_reference::kBesideALine) {
    const double a1 = c[0], a2 = c[1], S = c[2], b2 = c[3], P = c[4];
    const Split upper = Band(a1, a2, S, kInf).at(S - b2, b2);
    const Split lower = Band(a2, a1, S, kInf).at(b2, S - b2);
    EXPECT_LT(relative(upper.P, P), 1E-14) << a1 << " " << a2 << " " << b2 << ": " << upper.P;
    EXPECT_LT(relative(lower.P, P), 1E-14) << a1 << " " << a2 << " " << b2 << ": " << lower.P;
    EXPECT_EQ(upper.Q, 1.0);
  }
  // the bridge from 0 to 0 over [0, H], the window its whole span, 4E-18 of
  // its spread below the upper level: 124 had replaced 4.8E-35 (exact
  // 2.5955226199567113908e-35, make_general_cases.py)
  const double H = 0.004067944321083039;
  const Answer a = general({.pinned = true, .scale = 0.010360759214620145, .horizon = H},
                           StraightLine{-0.00099122064712579968, 0.016244415178588278},
                           StraightLine{2.6987915580929475e-21, 0.0}, 0.0, H);
  ASSERT_TRUE(a.ok()) << a.error;
  EXPECT_LT(relative(a.P, 2.5955226199567113908e-35), 1E-13) << a.P;
  // the same over windows from A > 0 so early that the upper level lies 1E56
  // sd away before them (the same P to far below rounding): the late window's
  // nodes took the images' unresolved sum, 4.8E-35
  for (const double A : {1.4916681462400413e-154, 1E-300}) {
    const Answer late = general({.pinned = true, .scale = 0.010360759214620145, .horizon = H},
                                StraightLine{-0.00099122064712579968, 0.016244415178588278},
                                StraightLine{2.6987915580929475e-21, 0.0}, A, H);
    ASSERT_TRUE(late.ok()) << late.error;
    EXPECT_LT(relative(late.P, 2.5955226199567113908e-35), 1E-13) << A << ": " << late.P;
  }
}

// The rounding bound of a sum whose terms do not cancel is a few units of it,
// and of one that cancels the size of its terms: a band of moderate slopes,
// and a steep lower line with the start near the flat upper one.
TEST(TwoLinesBand, RoundingBoundFollowsTheTerms) {
  const Band moderate(0.5, 0.5, 2.0, 0.5);
  const Band::Series m = moderate.image_series(1.0, 1.0);
  EXPECT_LT(m.parts.P * 0x1p-53, 1E-14 * m.value.P);
  const Case& c = two_lines_reference::kUnresolvedImages[0];
  const Band steep(-c.d1, c.d2, c.c2 - c.c1, c.B);
  const Band::Series s = steep.image_series(-c.c1, c.c2);
  EXPECT_GT(s.parts.P * 0x1p-53, 1E-10 * s.value.P);
  // the true error lies below the bound
  EXPECT_LT(std::fabs(s.value.P - c.P), s.parts.P * 0x1p-53);
  EXPECT_TRUE(std::isnan(steep.at(-c.c1, c.c2).P));
  EXPECT_FALSE(std::isnan(steep.integrand(-c.c1, c.c2).P));
}

// The rounding bound is summed only where it is checked: a quadrature's
// integrand takes the same values as at() wherever at() answers (finite and
// infinite horizons, starts beside either line and at the centre).
TEST(TwoLinesBand, IntegrandIsTheUncheckedValue) {
  struct Shape {
    double a1, a2, S, T;
  };
  const Shape shapes[] = {
      {0.5, 0.5, 2.0, 1.0},  {2.0, 0.1, 0.8, 3.0},   {-0.4, -0.4, 1.2, 0.5},
      {0.7, 0.4, 1.3, kInf}, {3.0, 0.05, 0.9, kInf}, {40.0, 1E-6, 1.0, 1E4},
  };
  for (const Shape& sh : shapes) {
    const Band band(sh.a1, sh.a2, sh.S, sh.T);
    for (double f : {1E-9, 0.03, 0.5, 0.8, 1.0 - 1E-9}) {
      const double b1 = f * sh.S, b2 = sh.S - b1;
      const Split checked = band.at(b1, b2), plain = band.integrand(b1, b2);
      if (std::isnan(checked.P)) continue;
      EXPECT_EQ(checked.P, plain.P) << sh.a1 << " " << sh.a2 << " " << sh.T << " at " << f;
      EXPECT_EQ(checked.Q, plain.Q) << sh.a1 << " " << sh.a2 << " " << sh.T << " at " << f;
    }
  }
}

}  // namespace
}  // namespace bcross
