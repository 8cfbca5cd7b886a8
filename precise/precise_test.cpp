#include "precise/precise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>

#include "core/errors.h"
#include "precise/accuracy.h"
#include "precise/bands.h"
#include "precise/reference/one_sided_cases.h"
#include "precise/two_lines.h"

namespace bcross {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const char* name(Kind kind) {
  switch (kind) {
    case Kind::wiener: return "wiener";
    case Kind::wiener2: return "wiener2";
    case Kind::line: return "line";
    case Kind::line2: return "line2";
    case Kind::bridge: return "bridge";
    case Kind::bridge2: return "bridge2";
  }
  return "?";
}

std::string describe(const one_sided_reference::ProbabilityCase& c, const Answer& r) {
  char text[256];
  std::snprintf(text, sizeof text,
                "A=%.17g B=%.17g C=%.17g D=%.17g: P %.17g (%.17g) Q %.17g (%.17g)", c.parameters.A,
                c.parameters.B, c.parameters.C, c.parameters.D, r.P, c.P, r.Q, c.Q);
  return text;
}

TEST(OneSided, ExactTable) {
  WorstErrors worst;
  for (const auto& c : one_sided_reference::kOneSidedCases) {
    const Answer r = precise_probability(c.kind, c.parameters);
    const std::string table = std::string(name(c.kind)) + " " + c.region;
    const double eP = relative_error(r.P, c.P);
    const double eQ = relative_error(r.Q, c.Q);
    worst.add(table + " P", eP, describe(c, r));
    worst.add(table + " Q", eQ, describe(c, r));
    EXPECT_EQ(r.error, 0) << describe(c, r);
    EXPECT_LE(eP, 1E-12) << table << ": " << describe(c, r);
    EXPECT_LE(eQ, 1E-12) << table << ": " << describe(c, r);
  }
  worst.print();
}

// Boundaries that exclude the start give exactly P = 0, Q = 1, decided from
// the parameters; windows outside the domain give the error numbers.
TEST(Domain, ExcludedStartsAndErrors) {
  struct Case {
    Kind kind;
    Parameters p;
    double P, Q;
    int error;
  };
  const Case cases[] = {
      {Kind::wiener, {0, 1, -1, 0}, 0, 1, 0},
      {Kind::wiener, {0, 1, 0, 0}, 0, 1, 0},
      {Kind::line, {0, 2.5, 0, 3}, 0, 1, 0},
      {Kind::wiener2, {0.5, 1, 0, 0}, 0, 1, 0},
      {Kind::line2, {0, 2.5, 1, -0.5}, 0, 1, 0},  // half-width -0.25 at B
      {Kind::line2, {2, 5, 0.5, -8}, 0, 1, 0},
      {Kind::line2, {2.5, 2.5, 1, -0.5}, 0, 1, 0},  // a single time with half-width -0.25
      {Kind::line2, {1, kInf, 1, 0}, 0, 1, 0},      // constant width to infinity
      {Kind::bridge, {0, 0.5, -0.5, 0}, 0, 1, 0},
      {Kind::bridge, {0.5, 1, 0, 0}, 0, 1, 0},
      {Kind::bridge2, {0.2, 0.6, -0.5, 0}, 0, 1, 0},
      {Kind::wiener, {1, kInf, 5, 0}, 0, 1, 0},  // a level is crossed for sure in the end
      {Kind::line, {1, kInf, 5, -0.1}, 0, 1, 0},
      {Kind::wiener, {0, 0, 1, 0}, 1, 0, 0},            // W(0) = 0 < C
      {Kind::bridge, {1, 1, 0.5, 0}, 1, 0, 0},          // B(1) = 0 < C
      {Kind::line2, {0.5, kInf, kInf, 0.25}, 1, 0, 0},  // a band of infinite half-width
      {Kind::line2, {0, 1, 0.04, 0}, 0, 1, 0},          // P = 1.3E-335 below the subnormals
      {Kind::wiener2, {5, 2005, 0.1, 0}, 0, 1, 0},
      // both lines out of reach (40 standard deviations of sqrt B): Q < 1E-349
      {Kind::line2, {1E-300, 2E-300, 5, -1E299}, 1, 0, 0},  // once 1.7 s
      {Kind::bridge2, {0.2, 0.3, 30, 0}, 1, 0, 0},
      {Kind::line2, {0, 2, 1, kInf}, 1, 0, 0},
      {Kind::wiener2, {1, 2, kInf, 0}, 1, 0, 0},
      {Kind::wiener, {1, 0.5, 1, 0}, 0, 0, 101},
      {Kind::line2, {-1, 2, 1, 0}, 0, 0, 101},
      {Kind::wiener, {kInf, kInf, 1, 0}, 0, 0, 101},
      {Kind::wiener2, {kNaN, 1, 1, 0}, 0, 0, 101},
      {Kind::bridge, {0, 1.0000001, 1, 0}, 0, 0, 102},
      {Kind::bridge2, {0.6, 0.2, 1, 0}, 0, 0, 102},
      {Kind::bridge, {-1E-300, 0.5, 1, 0}, 0, 0, 102},
  };
  for (const auto& c : cases) {
    const Answer r = precise_probability(c.kind, c.p);
    EXPECT_EQ(r.P, c.P) << name(c.kind) << " A=" << c.p.A << " B=" << c.p.B << " C=" << c.p.C;
    EXPECT_EQ(r.Q, c.Q) << name(c.kind) << " A=" << c.p.A << " B=" << c.p.B << " C=" << c.p.C;
    EXPECT_EQ(r.error, c.error) << name(c.kind);
  }
  // A late level below 0 is a legitimate boundary: P is small, not 0.
  EXPECT_NEAR(wiener(0.5, 1, -1).P, 0.025171, 1E-6);
  EXPECT_NEAR(bridge(0.2, 0.6, -0.5).P, 0.009595, 1E-6);
  EXPECT_TRUE(std::isnan(line(1, 2, kNaN, 0).P));
  EXPECT_TRUE(std::isnan(wiener2(1, 2, kNaN).Q));
}

// A start far smaller than the window puts the normal factor of the late
// window at h = C/sqrt(A) = 1E7 or 5E3: nodes must be placed relative to it,
// and no segment may be long beside its edge (exact values from exact.py).
TEST(OneSided, TinyStartBeforeLongWindow) {
  const Answer far = line(1E-8, 10000.00000001, 1000.0, 0.0);
  EXPECT_EQ(far.error, 0);
  EXPECT_LE(relative_error(far.Q, 1.5239706049090574e-23), 1E-12);
  const Answer falling = line(1E-8, 1.0, 0.5, -2.0);
  EXPECT_LE(relative_error(falling.P, 0.020923635821113732), 1E-12);
  EXPECT_LE(relative_error(falling.Q, 0.9790763641788862), 1E-12);
}

// Inputs at the ends of the double range: every one-sided result is a pair
// of probabilities that sum to 1. A quadrature failure (121, 123) would be
// said as such, not a wrong pair: each is named and counted, and none is left.
TEST(OneSided, ExtremeInputs) {
  const double starts[] = {0, 1E-300, 1E-8, 0.3, 1E4, 1E300};
  const double lengths[] = {0, 1E-300, 1E-12, 1E-2, 1, 1E4, 1E300, kInf};
  const double levels[] = {-1E300, -1E3, -5, -1E-8, 0, 1E-300, 0.5, 5, 1E3, 1E300};
  const double slopes[] = {-1E300, -2, -1E-8, 0, 1E-8, 2, 1E300};
  int failures = 0, answers = 0;
  for (double A : starts)
    for (double L : lengths)
      for (double C : levels)
        for (double D : slopes) {
          Answer results[] = {line(A, A + L, C, D),
                              bridge(std::min(A, 1.0), std::min(1.0, A + L), C)};
          for (const Answer& r : results) {
            ++answers;
            if (r.error == kLevelQuadrature || r.error == kLineQuadrature) {
              ++failures;
              std::printf("quadrature failure %d: A %g L %g C %g D %g\n", r.error, A, L, C, D);
              continue;
            }
            ASSERT_EQ(r.error, 0) << A << " " << L << " " << C << " " << D;
            EXPECT_TRUE(r.P >= 0.0 && r.P <= 1.0 && r.Q >= 0.0 && r.Q <= 1.0)
                << A << " " << L << " " << C << " " << D << ": " << r.P << " " << r.Q;
            EXPECT_NEAR(r.P + r.Q, 1.0, 1E-12) << A << " " << L << " " << C << " " << D;
          }
        }
  std::printf("extreme inputs: %d answers, %d quadrature failures (121, 123)\n", answers, failures);
  // (once 10: a line of 1E300 + 1E300 t, whose tilt exp(-2 m u) took the FMA
  // residue of an infinite product, infinity minus infinity)
  EXPECT_EQ(failures, 0);
}

// A late window of the bridge from a subnormal start: A (1 - B) lost its
// digits and T over it overflowed (P = 0, where the general problem answers);
// and the window from 0 to a subnormal B, where (1 - B)/B overflowed (P = 1
// for a level 3E-153 sd high); exact from reference/make_regression_values.py.
TEST(OneSided, BridgeFromASubnormalStart) {
  const Answer r = bridge(1.8814019793634668e-319, 0.066868563864790787, 2.5015510535411224e-316);
  ASSERT_EQ(r.error, 0);
  EXPECT_LE(relative_error(r.P, 5.1576437114878776e-160), 1E-12);
  EXPECT_EQ(r.Q, 1.0);
  const Answer to = bridge(0.0, 4.0368499398839851e-312, 6.5326489223199142e-309);
  ASSERT_EQ(to.error, 0);
  EXPECT_LE(relative_error(to.P, 2.594227612116006750897488e-153), 1E-12);
  EXPECT_EQ(to.Q, 1.0);
}

// Inputs below the normal range. A level of 1E-322 sd over a late window is
// the level 0 (the arcsine law): kept, its ratios and products in the
// subnormals broke the forms' cancellation (the bridge 6E-3 high, the level
// P = 0.5). The band from 0 to a subnormal B: C*C and sqrt(B) lost their
// residues, and P was flat over hundreds of ulps of C (3.8078240408306653E-243
// for both Cs). Exact: reference/make_regression_values.py (12).
TEST(OneSided, InputsBelowTheNormalRange) {
  const struct {
    Kind kind;
    Parameters p;
    double P;
  } cases[] = {
      {Kind::bridge,
       {0.066883822654363989, 0.070038199423909667, 1.4821969375237396e-322, 0},
       0.42949357181103669472},
      {Kind::wiener,
       {7.4626687398719573e+20, 7.4770802645436046e+20, 3.1225333764857466e-312, 0},
       0.48602091707265893693},
      {Kind::wiener2,
       {0, 1.641575943941327e-311, 1.9043639621162908e-157, 0},
       3.8078241305592038385e-243},
      {Kind::wiener2,
       {0, 1.641575943941327e-311, 1.90436396211630e-157, 0},
       3.8078241305794292920e-243},
  };
  for (const auto& c : cases) {
    const Answer r = precise_probability(c.kind, c.p);
    ASSERT_EQ(r.error, 0) << c.p.C;
    EXPECT_LE(relative_error(r.P, c.P), 1E-14) << c.p.C << ": " << r.P;
    EXPECT_LE(relative_error(r.Q, 1.0 - c.P), 1E-14) << c.p.C << ": " << r.Q;
  }
}

// A line from time 0 rising so steeply that the window's end no longer
// matters, whose C/sqrt B = 3.3E-314 is subnormal: the quadrature of the
// finite window failed (123); the infinite horizon's closed form from C D is
// the answer to far below the rounding. Exact: make_regression_values.py.
TEST(OneSided, SteepLineFromTimeZero) {
  const Answer r =
      line(0.0, 6.1114766744190469e+178, 2.5619280591440517e-224, 2.1262937957496855e+218);
  ASSERT_EQ(r.error, 0);
  EXPECT_LE(relative_error(r.P, 1.0894764126256319337e-05), 1E-12);
  EXPECT_LE(relative_error(r.Q, 0.99998910523587374368), 1E-12);
}

// The bridge is the same process run backwards: [A, B] and [1 - B, 1 - A]
// give the same probabilities.
TEST(Bridge, TimeReversal) {
  const double windows[][2] = {{0.2, 0.6}, {0.0, 0.3}, {0.5, 0.5000001}, {0.01, 0.99}};
  for (const auto& w : windows) {
    for (double C : {-0.4, 0.3, 2.0}) {
      const Answer forward = bridge(w[0], w[1], C);
      const Answer backward = bridge(1.0 - w[1], 1.0 - w[0], C);
      EXPECT_LE(relative_error(forward.P, backward.P), 1E-12) << w[0] << " " << w[1] << " " << C;
      EXPECT_LE(relative_error(forward.Q, backward.Q), 1E-12) << w[0] << " " << w[1] << " " << C;
    }
  }
}

// The two-sided kinds are bands between two lines: the mapping of each kind,
// seen through a recording stand-in for the band.
TEST(TwoSided, MapsOntoTheBandBetweenTwoLines) {
  // (the lines' heights at the window's start, their slopes, the start, the length)
  double seen[6] = {};
  auto record = [&seen](double lower, double d1, double upper, double d2, double s0, double T) {
    const double values[6] = {lower, d1, upper, d2, s0, T};
    std::copy(values, values + 6, seen);
    return Split{0.25, 0.75};
  };
  const Answer line = line_band(1, 3, 2, 0.5, 124, record);
  EXPECT_EQ(line.P, 0.25);
  EXPECT_EQ(line.Q, 0.75);
  const double expected_line[6] = {-2.5, -0.5, 2.5, 0.5, 1, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(seen[i], expected_line[i]) << i;
  // the bridge's window [0.25, 3]: the lines +-1.5 (1 + s) at 1.875 there, and
  // its length 2.75 formed from A and B
  bridge_band(0.2, 0.75, 1.5, record);
  const double expected_bridge[5] = {-1.875, -1.5, 1.875, 1.5, 0.25};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(seen[i], expected_bridge[i]) << i;
  EXPECT_DOUBLE_EQ(seen[5], 2.75);
  bridge_band(0.5, 1, 1.5, record);
  EXPECT_EQ(seen[5], kInf);
  auto failing = [](double, double, double, double, double, double) { return Split{kNaN, kNaN}; };
  EXPECT_EQ(line_band(1, 3, 2, 0.5, 124, failing).error, 124);
}

// Exact two-sided values (mpmath, 40 digits): the bridge over [0, 1] is
// Kolmogorov's distribution, 1 + 2 sum (-1)^k exp(-2 k^2 C^2); the band from
// time 0 the image series.
// The level band from its centre by the series of one term each, on both
// sides of the switch at u = C/sqrt(B) = 1.2 and in both far tails. Exact
// values: Q = 4 sum (-1)^k Phi(-(2k+1) u) for u >= 1.2, P = 4/pi sum (-1)^j
// exp(-(2j+1)^2 pi^2/(8 u^2))/(2j+1) below, in mpmath at 60 digits; the
// rounding of u is corrected, so both sides stay within a few ulps.
TEST(TwoSided, LevelBandFromTheStart) {
  struct Case {
    double B, C, P, Q;
  };
  const Case cases[] = {
      {1.0, 0.05, 6.1542285491732561051e-215, 1.0},
      {1.0, 0.3, 1.4180619888320325017e-6, 0.99999858193801116797},
      {1.0, 1.1999999999999997, 0.54035774952744636756, 0.45964225047255363244},
      {1.0, 1.2, 0.54035774952744653841, 0.45964225047255346159},
      {2.5, 3.0, 0.88444088285010050786, 0.11555911714989949214},
      {0.0001, 0.37, 1.0, 2.2902284890099435678e-299},
      {1000000.0, 5000.0, 0.99999885339371248322, 1.1466062875167756467e-6},
  };
  for (const auto& c : cases) {
    const Answer r = wiener2(0.0, c.B, c.C);
    EXPECT_EQ(r.error, 0);
    EXPECT_LE(relative_error(r.P, c.P), 2E-15) << c.B << " " << c.C;
    EXPECT_LE(relative_error(r.Q, c.Q), 2E-15) << c.B << " " << c.C;
  }
}

// A request of a two-sided kind and its exact P and Q.
struct KindCase {
  Kind kind;
  Parameters p;
  double P, Q;
};

void expect_exact(std::initializer_list<KindCase> cases, double tolerance) {
  for (const auto& c : cases) {
    const Answer r = precise_probability(c.kind, c.p);
    EXPECT_EQ(r.error, 0);
    EXPECT_LE(relative_error(r.P, c.P), tolerance) << name(c.kind) << " " << c.p.A << " " << c.p.C;
    EXPECT_LE(relative_error(r.Q, c.Q), tolerance) << name(c.kind) << " " << c.p.A << " " << c.p.C;
  }
}

TEST(TwoSided, ExactValues) {
  expect_exact(
      {
          {Kind::bridge2, {0, 1, 0.5, 0}, 0.036054756335124905614, 0.96394524366487509439},
          {Kind::bridge2, {0, 1, 1, 0}, 0.7300003283226454788, 0.2699996716773545212},
          {Kind::bridge2, {0, 1, 2, 0}, 0.99932907474422030465, 0.00067092525577969534654},
          {Kind::bridge2, {0, 1, 5, 0}, 1.0, 3.8574996959278355661e-22},
          {Kind::wiener2, {0, 1, 1, 0}, 0.3707774297995239054, 0.6292225702004760946},
          {Kind::line2, {0, 1, 1, 0}, 0.3707774297995239054, 0.6292225702004760946},
      },
      1E-12);
}

// Late windows by each of their routes (exact: reference/late_band_routes.py,
// 40 digits): the sine moments of the start and the end, near the width where
// a band is wide; a band whose crossings are of one line or the other (twice
// the one-sided Q); one wide against a 1E-8 window and narrow against W(A)
// (its mass at A less its edge layers); converging lines by the window
// reversed in time. The quadrature over the start gave each to 1E-15 at 18 to
// 450 us.
TEST(TwoSided, LateBandsByEachRoute) {
  expect_exact(
      {
          {Kind::wiener2, {1, 2, 1, 0}, 0.17219873234472448398, 0.82780126765527551602},
          {Kind::wiener2, {1, 2, 3, 0}, 0.93278472350501579657, 0.067215276494984203434},
          {Kind::wiener2,
           {0.73248708328306245, 8.1249890613278737, 9.1587572329215643, 0},
           0.99737385052157600748,
           0.0026261494784239925235},
          {Kind::wiener2,
           {2, 2.00000002, 0.002, 0},
           0.001064716872158191225,
           0.99893528312784180877},
          {Kind::line2, {1, 2, 5, -2}, 0.42511925135111621471, 0.57488074864888378529},
      },
      1E-13);
}

}  // namespace
}  // namespace bcross

namespace bcross {
namespace {

// The guard of every answer: sides in [0, 1] and summing to 1 pass (apart by
// more than rounding they are reconciled on the smaller side), sides that
// disagree or are NaN become the failure given, an error already set stays.
TEST(Guard, ChecksEveryAnswer) {
  const double eps = std::numeric_limits<double>::epsilon();
  const struct {
    Answer in;
    Answer out;
  } cases[] = {
      {{0.25, 0.75, 0}, {0.25, 0.75, 0}},
      {{0.0, 1.0, 0}, {0.0, 1.0, 0}},
      {{1.0 + 2 * eps, 0.0, 0}, {1.0, 0.0, 0}},  // rounding above 1
      {{1E-300, 1.0, 0}, {1E-300, 1.0, 0}},
      // within the accuracy: the larger side from the smaller
      {{0.6490825146599769, 0.3509174853649531, 0},
       {1.0 - 0.3509174853649531, 0.3509174853649531, 0}},
      {{0.0, 0.8388200194501747, 0}, {0.0, 0.8388200194501747, 124}},  // P wrong, Q right
      {{1.0, 0.879, 0}, {1.0, 0.879, 124}},
      {{-1.6E-27, 1.0, 0}, {-1.6E-27, 1.0, 124}},  // a negative side
      {{1.0 + 1E-10, 0.0, 0}, {1.0 + 1E-10, 0.0, 124}},
      {{kNaN, kNaN, 0}, {kNaN, kNaN, 124}},
      {{0.0, 0.0, 101}, {0.0, 0.0, 101}},
  };
  for (const auto& c : cases) {
    const Answer r = checked(c.in, 124);
    EXPECT_EQ(r.error, c.out.error) << c.in.P << " " << c.in.Q;
    if (std::isnan(c.out.P)) continue;
    EXPECT_EQ(r.P, c.out.P) << c.in.P << " " << c.in.Q;
    EXPECT_EQ(r.Q, c.out.Q) << c.in.P << " " << c.in.Q;
  }
  // a NaN level or slope is error 143
  EXPECT_EQ(line(1, 2, kNaN, 0).error, 143);
  EXPECT_EQ(line2(0, 2, 1, kNaN).error, 143);
  EXPECT_EQ(bridge(0.2, 0.5, kNaN).error, 143);
}

}  // namespace
}  // namespace bcross

namespace bcross {
namespace {

// Windows that start so early that the level is out of reach before them
// (40 standard deviations at A and more) are windows from time 0; the late
// forms once gave P = 1 there (exact values: the same problem from time 0,
// to which the window's start adds below 1E-349; mpmath).
TEST(OneSided, EarlyStartsAreWindowsFromTimeZero) {
  const struct {
    double A, B, C, D;
    double P, Q;
  } cases[] = {
      {86.081642639454444, 1.691940702434289e+297, 2.1175320500900034e+149, 0,
       0.99999973670296099781, 2.6329703900219399e-7},
  };
  for (const auto& c : cases) {
    const Answer late = line(c.A, c.B, c.C, c.D), early = line(0.0, c.B, c.C, c.D);
    EXPECT_EQ(late.error, 0) << c.A;
    EXPECT_EQ(late.P, early.P) << c.A;
    EXPECT_EQ(late.Q, early.Q) << c.A;
    EXPECT_LE(relative_error(late.P, c.P), 1E-14) << c.A;
    EXPECT_LE(relative_error(late.Q, c.Q), 1E-12) << c.A;
  }
  EXPECT_EQ(bridge(1E-200, 0.5, 0.3).P, bridge(0.0, 0.5, 0.3).P);
}

}  // namespace
}  // namespace bcross

namespace bcross {
namespace {

// Small P of late windows, the side that cancels in every difference form:
// levels above the start by their angle integral (to 1E-90 and over a window
// 1E-8 of its start), falling lines by the parts of P (where the line ends
// below the start, over a window 650 times its start), and two that still
// integrate (the parts would lose 305 times; a start 16 sd below the line).
// Exact values: make_regression_values.py (small P of late windows).
TEST(OneSided, SmallPOfLateWindows) {
  const struct {
    double A, B, C, D, P, Q;
  } cases[] = {
      {1, 2, -20, 0, 1.0904450968825781006e-90, 1.0},
      {1, 2, -3, 0, 0.0002872152738650352072, 0.99971278472613496479},
      {1, 1.00000001, -3, 0, 0.0013495444877570958147, 0.99865045551224290419},
      {1, 1000, -30, 0, 4.1196989305125939638e-201, 1.0},
      {1, 2, 1, -2, 0.0068453893624057982706, 0.99315461063759420173},
      {1, 2, -1, 0.3, 0.11266363059372239376, 0.88733636940627760624},
      {3.9420312831275468, 2549.2827269088862, 13.768609362552732, -0.05985962369872967,
       0.00042513730220831548522, 0.99957486269779168451},
      {1, 2, -3, -1, 1.7161491527293782936e-6, 0.99999828385084727062},
      {1, 2, -15.5, -0.5, 1.658797100048698486e-59, 1.0},
  };
  for (const auto& c : cases) {
    const Answer r = line(c.A, c.B, c.C, c.D);
    EXPECT_EQ(r.error, 0) << c.A << " " << c.B << " " << c.C << " " << c.D;
    EXPECT_LE(relative_error(r.P, c.P), 2E-14) << c.A << " " << c.B << " " << c.C << " " << c.D;
    EXPECT_LE(relative_error(r.Q, c.Q), 2E-15) << c.A << " " << c.B << " " << c.C << " " << c.D;
  }
}

// A line rising 4.5E13 a unit time over a window 2.4E-14 long: the
// maximum's density lives within 1E-14 of the line at A, where the ladder of
// quadrature points once did not reach (P came out 0 with Q = 1). Exact:
// mpmath, the N(0, A) density against the closed-form crossing from W(A).
TEST(OneSided, SteepLineOverAShortWindow) {
  const Answer r =
      line(3.2815956780017217, 3.2815956780017457, -147906308628057.97, 45071460088624.68);
  EXPECT_EQ(r.error, 0);
  EXPECT_LE(relative_error(r.P, 0.4727905418051650105), 1E-13);
  EXPECT_LE(relative_error(r.Q, 0.5272094581948349895), 1E-13);
}

// A general problem's reduced line over a late window may overflow at time
// 0 (the intercept (1.09E307 - x)/0.026) while its level at A is finite: the
// infinite intercept then says nothing, the slope decides (falling at once
// through the band: crossed; rising away: only the level at A counts). Both
// once returned P = 1.
TEST(OneSided, OverflowedInterceptOverALateWindow) {
  const double kInf = std::numeric_limits<double>::infinity();
  const Answer falling = line(0.14380839967673462, 0.14380839970297873, kInf, -kInf,
                              7.6391058737436484e+298, 2.6244110e-11);
  EXPECT_EQ(falling.error, 0);
  EXPECT_EQ(falling.P, 0.0);
  EXPECT_EQ(falling.Q, 1.0);
  const Answer rising = line(1.0, 2.0, kInf, kInf, 1.0, 1.0);
  EXPECT_EQ(rising.error, 0);
  EXPECT_LE(relative_error(rising.P, 0.84134474606854293), 1E-15);  // Phi(1)
  EXPECT_LE(relative_error(rising.Q, 0.15865525393145707), 1E-15);
}

}  // namespace
}  // namespace bcross

namespace bcross {
namespace {

// A line about 0 (1E-161 sd of W(A)) over late windows: the bivariate normal
// closed form took its beta from the sign of h k, a product that underflows
// to 0 there, and P came out 1/2 too high (0.75 at A = 500; 0.536 at the
// second A, a jump between neighbouring doubles). Exact: the arcsine law,
// reference/make_regression_values.py (8).
TEST(OneSided, LineAboutZeroOverALateWindow) {
  const struct {
    double A, P;
  } cases[] = {
      {500.0, 0.24999999938333541959},
      {12.941105251325945, 0.036289166750385154355},
      {999.99, 0.49899321909366041029},
  };
  for (const auto& c : cases) {
    const Answer r =
        line(c.A, 1000.0000038746178, 6.2018827747202692e-161, -6.6613936389037804e-164);
    ASSERT_EQ(r.error, 0) << c.A;
    EXPECT_LE(relative_error(r.P, c.P), 1E-13) << c.A << ": " << r.P;
  }
}

}  // namespace
}  // namespace bcross
