// The general process between two optional lines: the exact tables, the
// exact zeros, the errors, and the reflection X -> -X.
#include "precise/general.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "precise/reference/general_cases.h"

namespace bcross {
namespace {

using general_reference::kCases;
using general_reference::kInf;
using general_reference::kNoLine;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double relative(double x, double exact) {
  return exact == 0.0 ? std::fabs(x) : std::fabs(x - exact) / exact;
}

BrownianProcess process_of(const general_reference::Case& c) {
  return {c.pinned, c.drift, c.scale, c.start, c.end, c.horizon};
}

std::string describe(const general_reference::Case& c) {
  char text[400];
  auto l = [](const std::optional<StraightLine>& x, char* out) {
    if (x)
      std::snprintf(out, 60, "%.17g%+.17g t", x->c, x->d);
    else
      std::snprintf(out, 60, "none");
  };
  char lo[60], hi[60];
  l(c.lower, lo);
  l(c.upper, hi);
  std::snprintf(text, sizeof text, "%s m=%g s=%g x=%g y=%g T=%g lower %s upper %s [%g, %g]",
                c.pinned ? "bridge" : "motion", c.drift, c.scale, c.start, c.end, c.horizon, lo, hi,
                c.A, c.B);
  return text;
}

// Every table row to 1E-12 relative in P and in Q where the exact value is at
// least 1E-300; the worst row of each process is printed, to show drift
// inside the tolerance.
TEST(General, ExactTables) {
  double worst[2][2] = {{0, 0}, {0, 0}};
  std::string row[2][2];
  for (const auto& c : kCases) {
    const Answer s = general(process_of(c), c.lower, c.upper, c.A, c.B);
    EXPECT_EQ(s.error, 0) << describe(c);
    const double eP = c.P >= 1E-300 ? relative(s.P, c.P) : std::fabs(s.P - c.P);
    const double eQ = c.Q >= 1E-300 ? relative(s.Q, c.Q) : std::fabs(s.Q - c.Q);
    EXPECT_LE(eP, 1E-12) << describe(c) << " P " << s.P << " exact " << c.P;
    EXPECT_LE(eQ, 1E-12) << describe(c) << " Q " << s.Q << " exact " << c.Q;
    const int k = c.pinned ? 1 : 0;
    const double e[2] = {eP, eQ};
    for (int j = 0; j < 2; ++j) {
      if (e[j] > worst[k][j]) {
        worst[k][j] = e[j];
        row[k][j] = describe(c);
      }
    }
  }
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      std::printf("worst relative error of %s: %.2g at %s\n", j == 0 ? "P" : "Q", worst[k][j],
                  row[k][j].c_str());
}

struct Request {
  BrownianProcess process;
  std::optional<StraightLine> lower, upper;
  double A, B;
};

std::ostream& operator<<(std::ostream& os, const Request& r) {
  os << (r.process.pinned ? "bridge" : "motion") << " x=" << r.process.start
     << " y=" << r.process.end << " T=" << r.process.horizon << " [" << r.A << ", " << r.B << "]";
  if (r.lower) os << " lower " << r.lower->c << "," << r.lower->d;
  if (r.upper) os << " upper " << r.upper->c << "," << r.upper->d;
  return os;
}

Answer call(const Request& r) { return general(r.process, r.lower, r.upper, r.A, r.B); }

const BrownianProcess kMotion{};
const BrownianProcess kBridge{.pinned = true};

TEST(General, ImpossibleEventsGiveExactlyZero) {
  const Request cases[] = {
      {kMotion, StraightLine{0.0, 0.0}, StraightLine{1.0, 0.0}, 0.0,
       1.0},                                                        // the start on the lower line
      {{.start = 2.0}, kNoLine, StraightLine{1.0, 5.0}, 0.0, 1.0},  // above the only line
      {{.start = -2.0},
       StraightLine{-1.0, -5.0},
       kNoLine,
       0.0,
       0.0},  // below it, even at A = B = 0
      {kMotion, StraightLine{-1.0, 1.0}, StraightLine{1.0, -1.0}, 0.5, 1.0},  // the lines meet at B
      {kMotion, StraightLine{-1.0, 1.0}, StraightLine{1.0, -1.0}, 1.0, 3.0},  // at A
      {kMotion, StraightLine{-1.0, 2.0}, StraightLine{1.0, -2.0}, 2.0, kInf},  // crossed before A
      {kBridge, StraightLine{-1.0, 0.0}, StraightLine{1.0, -1.0}, 0.5,
       1.0},  // the pinned end on the upper line
      {{.pinned = true, .end = -2.0},
       StraightLine{-1.0, 0.0},
       kNoLine,
       0.0,
       1.0},  // below the lower one
      {{.pinned = true, .end = 3.0, .horizon = 2.0},
       kNoLine,
       StraightLine{1.0, 1.0},
       2.0,
       2.0},                                                                // at A = B = T
      {kBridge, StraightLine{0.5, 0.0}, StraightLine{1.0, 0.0}, 0.0, 0.5},  // the start below both
      // the lower line at A is 4.8E104, above the upper one: c + d A must be
      // rounded once (in two roundings it lost every digit, 13 s and 124)
      {{.scale = 0.041481780754204459},
       StraightLine{7.3336543342723758e+120, -4.9405393223869676e+120},
       StraightLine{0.39302158158117645, 0.012472878332795933},
       1.4843833548781877,
       90.123256051886003},
      // P below the smallest subnormal by the bounds of precise/bands.h (the
      // normal mass at one time, Anderson's inequality for a narrow band):
      // exactly 0 without evaluation, where the band once gave NaN (143)
      {kMotion, StraightLine{-0.01, 0.0}, StraightLine{0.01, 0.0}, 0.0, 1000.0},  // exp(-1.2E7)
      {{.drift = 3.0, .scale = 0.5, .start = 1.0},
       StraightLine{0.99, 3.0},
       StraightLine{1.01, 3.0},
       2.0,
       400.0},
      {{.pinned = true, .horizon = 10.0},
       StraightLine{-0.001, 0.0},
       StraightLine{0.001, 0.0},
       1.0,
       9.0},
      // the band's normal mass at B is below the subnormals: exact P 1.3084920167876390E-73702
      {{.drift = -1.21309401, .scale = 0.0104377205, .start = 0.47683817},
       StraightLine{-6.67486304, 0.0},
       StraightLine{0.478576862, 0.312238639},
       5.04361445,
       35.9501438},
      // a subnormal scale: the line 9E179 below the start at A is infinitely
      // many standard deviations away in double (the line alone gave P = 1)
      {{.pinned = true,
        .scale = 2.2936695835847785e-313,
        .start = 132.1875,
        .end = 3.5352118974449449e-113,
        .horizon = 0.37601515170515815},
       kNoLine,
       StraightLine{-4.8322230809920081e-09, -5.4623733175838761e+180},
       0.16697674077984662,
       0.31564810951473832},
      // a subnormal scale under a drift: the mean path leaves the band at
      // 5.89, inside the window (the overflowed reduced lines gave P = 1)
      {{.drift = -1.2130940100000001,
        .scale = 5.0180484130179146e-315,
        .start = 0.47683816961944103},
       StraightLine{-6.67486304, 0.0},
       StraightLine{0.47857686199999999, 0.31223863899999998},
       5.0436144499999997,
       35.950143799999999},
  };
  for (const Request& r : cases) {
    const Answer s = call(r);
    EXPECT_EQ(s.error, 0) << r;
    EXPECT_EQ(s.P, 0.0) << r;
    EXPECT_EQ(s.Q, 1.0) << r;
  }
}

// A late window that starts at 3.7E-158 is the window from time 0 (the late
// forms gave P = 1); a steep line keeps the digits of its level at A; a line
// 6E62 away is no line (the band gave NaN, once reported as 143). Exact
// values: mpmath, the problem from time 0, the N(0, A) density against the
// closed-form crossing from X(A), and the lower line alone.
TEST(General, EarlyStartsAndFarLines) {
  const struct {
    Request r;
    double P, Q;
  } cases[] = {
      {{{.drift = -0.67444052452885095, .scale = 0.053326951700234985},
        StraightLine{-0.0013520658597149569, 0.0},
        kNoLine,
        3.6664822214281456e-158,
        0.00014715277725638423},
       0.95000000000000010456,
       0.049999999999999895444},
      // a line 1.96E12 steep, 0.096 at A: its level at A from the request's
      // own terms (the rounded reduction put it 12% off, P 0.4728)
      {{{.drift = 0.023015363492739759,
         .scale = 0.043582294164222109,
         .start = 0.026471133479090685},
        kNoLine,
        StraightLine{-6446096251372.2188, 1964317631993.46},
        3.2815956780017217,
        3.2815956780017457},
       0.46939944065227942626,
       0.53060055934772057374},
      // the bridge over a window 1.2E-15 long: the mapped window's length
      // kept unrounded (its rounded ends put P 3E-10 off); exact: exact.py's
      // bivariate normal form of the bridge kind
      {{{.pinned = true},
        kNoLine,
        StraightLine{2.4131769812215172e-198, 0.0},
        0.066868563865301489,
        0.066868563865302669},
       0.49999995623395492447,
       0.50000004376604507553},
  };
  for (const auto& c : cases) {
    const Answer s = call(c.r);
    EXPECT_EQ(s.error, 0) << c.r;
    EXPECT_LE(relative(s.P, c.P), 1E-14) << c.r;
    EXPECT_LE(relative(s.Q, c.Q), 1E-12) << c.r;
  }
  // the upper line 6.4E62 away over a window of 3.2E-6: the lower line's problem
  const Request far{{.scale = 5.9651349827784017},
                    StraightLine{-0.25102690293840363, 69982.16049736274},
                    StraightLine{6.413758618443337e+62, 0.0},
                    0.0,
                    3.1839206143721737e-06};
  Request alone = far;
  alone.upper.reset();
  const Answer both = call(far), one = call(alone);
  EXPECT_EQ(both.error, 0);
  EXPECT_EQ(both.P, one.P);
  EXPECT_EQ(both.Q, one.Q);
}

TEST(General, InvalidRequestsGiveNaNAndError143) {
  const Request cases[] = {
      {kMotion, kNoLine, kNoLine, 0.0, 1.0},                        // no line
      {{.scale = 0.0}, kNoLine, StraightLine{1.0, 0.0}, 0.0, 1.0},  // scale not positive
      {{.scale = -1.0}, kNoLine, StraightLine{1.0, 0.0}, 0.0, 1.0},
      {{.drift = kNaN}, kNoLine, StraightLine{1.0, 0.0}, 0.0, 1.0},
      {{.start = kInf}, kNoLine, StraightLine{1.0, 0.0}, 0.0, 1.0},
      {kMotion, StraightLine{kNaN, 0.0}, StraightLine{1.0, 0.0}, 0.0, 1.0},
      {kMotion, kNoLine, StraightLine{1.0, kInf}, 0.0, 1.0},
      {kMotion, kNoLine, StraightLine{1.0, 0.0}, -0.5, 1.0},  // A < 0
      {kMotion, kNoLine, StraightLine{1.0, 0.0}, 2.0, 1.0},   // B < A
      {kMotion, kNoLine, StraightLine{1.0, 0.0}, kInf, kInf},
      {kBridge, kNoLine, StraightLine{1.0, 0.0}, 0.0, 1.5},  // B beyond the horizon
      {{.pinned = true, .horizon = 0.0}, kNoLine, StraightLine{1.0, 0.0}, 0.0, 0.0},
      {{.pinned = true, .end = kNaN}, kNoLine, StraightLine{1.0, 0.0}, 0.0, 0.5},
  };
  for (const Request& r : cases) {
    const Answer s = call(r);
    EXPECT_TRUE(std::isnan(s.P) && std::isnan(s.Q)) << r;
    EXPECT_EQ(s.error, 143) << r;
  }
}

// X -> -X exchanges the lines (negated) and negates drift, start and end: the
// one-sided paths below and above, and the band's two orientations.
TEST(General, ReflectionExchangesTheLines) {
  auto negate = [](const std::optional<StraightLine>& l) {
    return l ? std::optional<StraightLine>(StraightLine{-l->c, -l->d}) : l;
  };
  const Request cases[] = {
      {{.drift = 0.5, .scale = 1.5, .start = 0.25}, kNoLine, StraightLine{1.0, 0.25}, 0.0, 2.0},
      {{.drift = -0.5, .start = 0.25}, StraightLine{-1.0, 0.5}, kNoLine, 0.75, 3.0},
      {{.drift = 0.3}, StraightLine{-0.5, -0.5}, StraightLine{2.0, 0.125}, 0.5, 1.5},
      {{.pinned = true, .scale = 0.5, .start = 0.1, .end = -0.2, .horizon = 2.0},
       StraightLine{-0.5, 0.0},
       StraightLine{1.0, -0.25},
       0.5,
       2.0},
      {{.pinned = true, .start = 0.1, .end = 0.3}, kNoLine, StraightLine{1.0, 0.0}, 0.0, 1.0},
      {{.pinned = true, .start = 0.1, .end = 0.3}, kNoLine, StraightLine{1.0, 0.0}, 0.25, 0.5},
  };
  for (const Request& r : cases) {
    Request m = r;
    m.process.drift = -r.process.drift;
    m.process.start = -r.process.start;
    m.process.end = -r.process.end;
    m.lower = negate(r.upper);
    m.upper = negate(r.lower);
    const Answer a = call(r), b = call(m);
    EXPECT_LE(relative(b.P, a.P), 1E-14) << r;
    EXPECT_LE(relative(b.Q, a.Q), 1E-14) << r;
  }
}

}  // namespace
}  // namespace bcross
