// Properties of two_lines beyond the exact tables: the exact zeros, the
// errors, the agreement of the image and eigenfunction series wherever both
// converge (including starts next to a line), and the reflection symmetry.
#include "precise/two_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "precise/precise.h"
#include "precise/reference/two_lines_regressions.h"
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
      // the lower line at A is 4.8E104 (c + d A exactly), far above the upper:
      // with c1 + d1 A rounded twice the difference of 1E120s seemed below it
      {7.3336543342723758e+120, -4.9405393223869676e+120, 0.39302158158117645, 0.012472878332795933,
       1.4843833548781877, 90.123256051886003},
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
    const Band band(sh.a1, sh.a2, sh.S, sh.T);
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

// P and Q of an answered request form one pair: in [0, 1] and summing to 1
// to the rounding of the larger (the smaller as computed, the larger its
// complement, where the two sides agree).
void expect_sound_pair(const Split& s, const Window& w) {
  EXPECT_GE(s.P, 0.0) << w;
  EXPECT_GE(s.Q, 0.0) << w;
  EXPECT_LE(s.P, 1.0) << w;
  EXPECT_LE(s.Q, 1.0) << w;
  EXPECT_LE(std::fabs(s.P + s.Q - 1.0), 0x1p-53) << w << " P " << s.P << " Q " << s.Q;
}

// Late windows whose integrands are accurate only to the rounding of their
// far tails (P from 1E-300 to 1E-43 against Q = 1, or the reverse): once the
// panels resolve that noise, halving them raised the error estimate, and the
// quadrature ran through its whole budget (60,000 evaluations, up to 0.3 s).
// Now it stops at the noise and the estimate reached is within the accuracy.
TEST(TwoLines, RoundingFloorOfTheIntegrandIsAnswered) {
  const Window cases[] = {
      {18609.425883300519, -23.105703578299316, 18916.476105834674, -23.484372160509022,
       805.47655490908664, 806.72543018920453},
      {-106.54393633265869, 771.96666698489094, 34.584732484314479, -177.80729187007253,
       0.0024079617095195114, 0.12300084223798118},
      {-1765.8060521248137, 315.30739323539751, -1746.1016364098598, 311.81389004713975,
       5.5999199884765973, 5.6082465973899023},
      {-13078380.546263188, 94414.553444558551, -4171613.2340554809, 30115.46301658433,
       138.52074731592779, 138.52084864108537},
      {-4812.8201088509877, 625882.58975735784, 8745.3724149357677, -1137557.6435116583,
       0.0075851242264455354, 0.0076853642980350264},
      {-4072.6991522585085, 2499.1128928565595, -3855.823088833688, 2366.0898549590834,
       1.6296317138587326, 1.6299242890311614},
      {-1668.9864904215947, 7.715600134241047, -1532.4668372017848, 7.1011700441209769,
       215.81459663353613, 219.62299174644156},
      {-0.15539548681652546, -17.595786573307965, -0.039250726403848656, -1.1185853625046198,
       0.0029923488300006794, 835.19847858572166},
      {-0.3700282103666408, 0.71008468428053373, 0.1329653155544343, 6.5861333779062221,
       0.22019886628753213, 2627.636286042838},
  };
  for (const Window& w : cases) expect_sound_pair(call(w), w);
}

// Bands from time 0 of extreme scales, where the eigenfunctions' Gaussian
// weight is far narrower than (0, 1) or not finite: the number of its
// quadrature panels was a float-to-int conversion out of range. Each gives a
// sound pair or, where a series breaks down, NaN for both (the failure).
TEST(TwoLines, ExtremeScalesGiveASoundPairOrFail) {
  const Window cases[] = {
      {-3.6913441458674132e-286, -8.3403719482930743e-118, 3.6913441458674132e-286,
       8.3403719482930743e-118, 0.0, 1.3430881482985001e+87},
      {-5.9087968004611196e-224, -5.6310478318896216e+217, 5.9087968004611196e-224,
       5.6310478318896216e+217, 0.0, 1.7244704857705739e+49},
      {-1.0246043073723449e-125, -2.9898596174720525e-68, 3.8869394044215276e-219,
       9.0605236446944608e+50, 0.0, 5.3957112529329634e+37},
      {-6.2813057267970631e-122, -601480578324023.5, 1.1113942705459233e-79,
       -9.5450708279686647e-253, 0.0, 3.1091497908125606e+184},
      {-2.2943526262767616e-289, -3.0709842870112785e-43, 2.2943526262767616e-289,
       3.0709842870112785e-43, 7.634080163017882e-300, 6.7175696446265886e+138},
      {1.1052270529919126e-252, -7.7311603646295618e-56, -1.1052270529919126e-252,
       7.7311603646295618e-56, 4.6787328356261341e-112, 2.0679268499021419e+224},
      {-5.6864004100425233e-299, -1.1427246110059236e+205, 5.6864004100425233e-299,
       1.1427246110059236e+205, 0.0, 2.2089316493033604e-188},
      {-5e-101, -5e98, 5e-101, 5e98, 0.0, 1e-150},
  };
  for (const Window& w : cases) {
    const Split s = call(w);
    if (std::isnan(s.P) || std::isnan(s.Q)) {
      EXPECT_TRUE(std::isnan(s.P) && std::isnan(s.Q)) << w;
      continue;
    }
    expect_sound_pair(s, w);
  }
}

// A lower line rising through most of the band within a window of 1.9E-7
// (a brownian problem reduced to W): starts below its height at B are swept,
// a second boundary layer there, which the quadrature's panels once missed
// (Q2 above Q_upper + Q_lower by 1.2E-4). The band is left where either line
// is crossed: max(Qu, Ql) <= Q2 <= Qu + Ql.
TEST(TwoLines, LineSweepingTheBandWithinTheWindow) {
  const double scale = 1.5869866544243183, start = 0.84781658643770563,
               drift = -0.085433359728923061;
  const double A = 64.542030381427821, B = 64.542030571837572;
  const double c1 = (-46031491336.72097 - start) / scale, d1 = (713201783.56865907 - drift) / scale;
  const double c2 = (36.999092819915404 - start) / scale, d2 = (0.0 - drift) / scale;
  const Split band = two_lines(c1, d1, c2, d2, A, B);
  const double Qu = line(A, B, c2, d2).Q, Ql = line(A, B, -c1, -d1).Q;
  EXPECT_GE(band.Q, std::max(Qu, Ql) * (1.0 - 1E-12));
  EXPECT_LE(band.Q, (Qu + Ql) * (1.0 + 1E-12)) << band.Q << " " << Qu << " " << Ql;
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
          const Answer one = line(A, B, C, D);
          ASSERT_EQ(one.error, 0);
          SCOPED_TRACE(testing::Message() << "A " << A << " B " << B << " C " << C << " D " << D
                                          << ": Q2 " << band.Q << " Q1 " << one.Q);
          EXPECT_GE(band.Q, one.Q * (1.0 - 1E-12));
          EXPECT_LE(band.Q, 2.0 * one.Q * (1.0 + 1E-12));
          if (one.Q < 1E-30 && one.Q > 1E-300) {
            EXPECT_NEAR(band.Q / (2.0 * one.Q), 1.0, 1E-12);
          }
        }
      }
    }
  }
  // A = 1E300: the density of W(A) alone (1E-150 and below) times the
  // crossing probability underflowed, Q2 = 0 where Q1 = 3.0E-236
  const double A = 9.999999996795891e+299, B = 6.0802180267009698e+300;
  const double C = 7.5376421494025448e+151, D = 9.1407451220779566e-151;
  const Split band = two_lines(-C, -D, C, D, A, B);
  const Answer one = line(A, B, C, D);
  EXPECT_NEAR(band.Q / (2.0 * one.Q), 1.0, 1E-12) << band.Q << " " << one.Q;
}

}  // namespace
}  // namespace bcross
