// Properties of two_lines beyond the exact tables: the exact zeros, the
// errors, the agreement of the image and eigenfunction series wherever both
// converge (including starts next to a line), and the reflection symmetry.
#include "precise/two_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "precise/precise.h"
#include "precise/two_lines_band.h"

namespace bcross {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Window {
  double c1, d1, c2, d2, A, B;
};

std::ostream& operator<<(std::ostream& os, const Window& w) {
  return os << "(" << w.c1 << ", " << w.d1 << ", " << w.c2 << ", " << w.d2 << ", " << w.A << ", "
            << w.B << ")";
}

Split call(const Window& w) { return two_lines(w.c1, w.d1, w.c2, w.d2, w.A, w.B); }

double relative(double x, double exact) {
  return exact == 0.0 ? std::fabs(x) : std::fabs(x - exact) / exact;
}

TEST(TwoLines, ImpossibleBandsGiveExactlyZero) {
  const Window cases[] = {
      {0.0, 0.0, 1.0, 0.0, 0.0, 1.0},     // the start on the lower line
      {-1.0, 0.0, 0.0, 1.0, 0.0, 1.0},    // on the upper line
      {0.5, 0.0, 1.0, 0.0, 0.0, 1.0},     // below the band
      {-1.0, 1.0, 1.0, -1.0, 0.0, 1.0},   // the lines meet at B
      {-1.0, 1.0, 1.0, -1.0, 0.0, 2.0},   // and cross before it
      {-1.0, 1.0, 1.0, -1.0, 1.0, 3.0},   // meet at A
      {-1.0, 2.0, 1.0, -2.0, 1.0, 3.0},   // crossed before A
      {2.0, 0.0, 1.0, 0.0, 1.0, 1.0},     // reversed levels, even at A = B
      {-1.0, 0.0, 1.0, 0.5, 0.0, kInf},   // constant lower level forever
      {-1.0, -0.5, 1.0, 0.0, 2.0, kInf},  // constant upper level forever
      {-1.0, 0.1, 1.0, 0.5, 0.0, kInf},   // both rising
  };
  for (const Window& w : cases) {
    const Split s = call(w);
    EXPECT_EQ(s.P, 0.0) << w;
    EXPECT_EQ(s.Q, 1.0) << w;
  }
}

TEST(TwoLines, InvalidArgumentsGiveNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Window cases[] = {
      {nan, 0.0, 1.0, 0.0, 0.0, 1.0},    {-1.0, 0.0, 1.0, nan, 0.0, 1.0},
      {-1.0, 0.0, 1.0, 0.0, nan, 1.0},   {-1.0, 0.0, 1.0, 0.0, 0.0, nan},
      {-1.0, 0.0, 1.0, 0.0, -1.0, 1.0},  {-1.0, 0.0, 1.0, 0.0, 2.0, 1.0},
      {-kInf, 0.0, 1.0, 0.0, 0.0, 1.0},  {-1.0, 0.0, 1.0, kInf, 0.0, 1.0},
      {-1.0, 0.0, 1.0, 0.0, kInf, kInf},
  };
  for (const Window& w : cases) {
    const Split s = call(w);
    EXPECT_TRUE(std::isnan(s.P) && std::isnan(s.Q)) << w;
  }
}

TEST(TwoLines, WindowOfOneInstantIsTheNormalMassInside) {
  const Split s = two_lines(-1.0, 0.5, 1.0, 0.5, 4.0, 4.0);  // W(4) in (1, 3): Phi(1.5) - Phi(0.5)
  EXPECT_LT(relative(s.P, 0.241730337457129), 1E-14);
  EXPECT_LT(relative(s.Q, 0.758269662542871), 1E-14);
  EXPECT_EQ(two_lines(-1.0, 0.0, 1.0, 0.0, 0.0, 0.0).P, 1.0);
}

// W -> -W maps the band (c1 + d1 t, c2 + d2 t) onto (-c2 - d2 t, -c1 - d1 t):
// the lower and upper lines exchange their roles in every formula.
TEST(TwoLines, ReflectionExchangesTheLines) {
  const Window cases[] = {
      {-0.3, -0.5, 1.0, 0.5, 0.0, 1.0},  {-0.01, 0.2, 2.0, 1.0, 0.0, 4.0},
      {-1.0, -2.0, 0.2, 0.1, 0.0, kInf}, {-0.5, -0.2, 1.5, 0.3, 0.0, 0.5},
      {-1.0, 0.1, 2.0, -0.3, 1.0, 2.0},  {0.5, -0.1, 3.0, 0.4, 2.0, 2.5},
      {-2.0, -0.7, 0.5, 0.9, 1.0, kInf}, {-1E-5, -0.1, 3.0, 0.5, 0.0, 2.0},
  };
  for (const Window& w : cases) {
    const Split s = call(w), m = two_lines(-w.c2, -w.d2, -w.c1, -w.d1, w.A, w.B);
    EXPECT_LT(relative(m.P, s.P), 1E-13) << w;
    EXPECT_LT(relative(m.Q, s.Q), 1E-13) << w;
  }
}

// Images and eigenfunctions are two expansions of one density: where both
// converge fast (rho = 2((a1 + a2) S + S^2/T) between 2 and 12 here) they
// agree to rounding, for starts anywhere between the lines.
TEST(TwoLines, ImagesAndEigenfunctionsAgree) {
  struct Shape {
    double a1, a2, S, T;
  };
  const Shape shapes[] = {
      {0.5, 0.5, 2.0, 1.0},   {0.7, -0.2, 1.3, 2.0}, {0.0, 0.0, 1.0, 0.5},   {2.0, 0.1, 0.8, 3.0},
      {-0.4, -0.4, 1.2, 0.5}, {0.7, 0.4, 1.3, kInf}, {3.0, 0.05, 0.9, kInf}, {1.0, 1.0, 1.0, kInf},
  };
  for (const Shape& sh : shapes) {
    const two_lines_detail::Band band(sh.a1, sh.a2, sh.S, sh.T);
    for (double f : {1E-9, 1E-4, 0.03, 0.3, 0.5, 0.8, 0.9999, 1.0 - 1E-9}) {
      const double b1 = f * sh.S, b2 = (1.0 - f) * sh.S;
      const Split i = band.images(b1, b2), e = band.eigen(b1, b2);
      EXPECT_LT(relative(i.P, e.P), 1E-13)
          << sh.a1 << " " << sh.a2 << " " << sh.S << " " << sh.T << " at " << f;
    }
  }
}

TEST(TwoLines, ProbabilitiesAreComplementary) {
  const Window cases[] = {
      {-1.0, 0.0, 1.0, 0.0, 0.0, 1.0},           {-0.2, 0.3, 0.8, -0.3, 0.0, 1.5},
      {-1.0, -0.1, 2.0, 0.3, 100.0, 100.000001}, {-1.0, -1.0, 1.0, 1.0, 1.0, kInf},
      {-3.0, 0.0, 4.0, 0.0, 1.0, 30.0},
  };
  for (const Window& w : cases) {
    const Split s = call(w);
    EXPECT_NEAR(s.P + s.Q, 1.0, 4E-16) << w;
    EXPECT_GT(s.P, 0.0) << w;
    EXPECT_GT(s.Q, 0.0) << w;
  }
}

// Lines far apart and diverging to an infinite horizon: the image
// coefficients underflow where their reflections' factors overflow, so each
// product is formed as one exponential (the exact values from mpmath, 40
// digits, with the two-line table's reference).
TEST(TwoLines, FarApartLinesToInfinity) {
  struct Case {
    Window w;
    double P, Q;
  };
  const Case cases[] = {
      {{-40.0, -1.0, 1000.0, 1.0, 0.0, kInf}, 1.0, 1.8048513878454153e-35},
      {{-40.0, -1.0, 1000.0, 1.0, 1.0, kInf}, 1.0, 1.8048513878454153e-35},
      {{-40.0, -0.01, 1000.0, 3.0, 0.0, kInf}, 0.5506710358827784, 0.44932896411722156},
      {{-40.0, -5.0, 1000.0, 0.5, 0.0, kInf}, 1.0, 1.9151695967140057e-174},
      {{-40.0, -20.0, 1000.0, 20.0, 0.0, kInf}, 1.0, 0.0},
      {{-40.0, -0.1, 1000.0, 0.1, 0.0, kInf}, 0.9996645373720975, 0.0003354626279025117},
  };
  for (const Case& c : cases) {
    const Split s = call(c.w);
    EXPECT_LE(relative(s.P, c.P), 1E-12) << c.w << " P " << s.P;
    if (c.Q == 0.0) {
      EXPECT_LT(s.Q, 1E-290) << c.w;
    } else {
      EXPECT_LE(relative(s.Q, c.Q), 1E-12) << c.w << " Q " << s.Q;
    }
  }
}

// A symmetric band and its upper line alone: the band is left where either
// line is crossed, so Q1 <= Q2 <= 2 Q1 (Q1 the line's crossing probability,
// Q2 the band's); in the far tails a path that crosses one line hardly ever
// reaches the other, and Q2/(2 Q1) -> 1. Narrowing late windows with
// D sqrt(B) from -1 to -10 (the lines converge fast) and bands from time 0,
// half-widths at B from 3 to 35 standard deviations.
TEST(TwoLines, SymmetricBandLiesBetweenItsLineAndTwiceIt) {
  for (double A : {0.0, 0.5, 3.655706067185667, 30.0}) {
    for (double ratio : {0.05, 1.0, 3.0, 20.0}) {  // (B - A)/A, or B itself from time 0
      const double B = A == 0.0 ? ratio : A * (1.0 + ratio);
      for (double slope : {-1.0, -2.5, -5.2292037763971075, -9.5}) {  // D sqrt(B)
        for (double h : {3.0, 8.0, 20.0, 35.0}) {  // half-width at B in standard deviations
          const double D = slope / std::sqrt(B), C = h * std::sqrt(B) - D * B;
          const Split band = two_lines(-C, -D, C, D, A, B);
          const precise::Result line = precise::line(A, B, C, D);
          ASSERT_EQ(line.error, 0);
          SCOPED_TRACE(testing::Message() << "A " << A << " B " << B << " C " << C << " D " << D
                                          << ": Q2 " << band.Q << " Q1 " << line.Q);
          EXPECT_GE(band.Q, line.Q * (1.0 - 1E-12));
          EXPECT_LE(band.Q, 2.0 * line.Q * (1.0 + 1E-12));
          if (line.Q < 1E-30 && line.Q > 1E-300) {
            EXPECT_NEAR(band.Q / (2.0 * line.Q), 1.0, 1E-12);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace bcross
