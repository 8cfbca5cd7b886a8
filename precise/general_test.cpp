// The general process between two optional lines: the exact tables, the
// exact zeros, the errors, and the reflection X -> -X.
#include "precise/general.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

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

// A request and its exact P and Q, each to be met to 1E-12 relative.
struct ExactRow {
  Request r;
  double P, Q;
};

template <std::size_t N>
void expect_exact(const ExactRow (&rows)[N]) {
  for (const ExactRow& c : rows) {
    const Answer s = call(c.r);
    EXPECT_EQ(s.error, 0) << c.r;
    EXPECT_LE(relative(s.P, c.P), 1E-12) << c.r << " P " << s.P;
    EXPECT_LE(relative(s.Q, c.Q), 1E-12) << c.r << " Q " << s.Q;
  }
}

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
// forms gave P = 1); a steep line keeps the digits of its level at A, and at
// B where it falls to the mean path there; a line
// 6E62 away is no line (the band gave NaN, once reported as 143). Exact
// values: mpmath, the problem from time 0, the N(0, A) density against the
// closed-form crossing from X(A), and the lower line alone.
TEST(General, EarlyStartsAndFarLines) {
  const ExactRow cases[] = {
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
      // a line 7.4E20 steep over [2.8E-288, 8.8E-29] that falls to 2.6E-24 of
      // the mean path at B, 1.4E-5 sd of W(B): that distance from the
      // request's own terms (from the reduced c + d B, or the standardised
      // u + m of 3.6E11 each, Q was 0.49997565); the bridge the same through
      // its time change (make_regression_values.py: a line falling to the mean path)
      {{{.scale = 1.9464442139432964e-05, .start = 1.0138580994306754e-05},
        kNoLine,
        StraightLine{1.0203539402557543e-05, -7.3640705280538496e+20},
        2.772179094478224e-288,
        8.8209921406002292e-29},
       0.5000056405200782658220982,
       0.4999943594799217341779018},
      {{{.pinned = true,
         .scale = 1.9464442139432964e-05,
         .start = 1.0138580994306754e-05,
         .end = 2.5e-05,
         .horizon = 3.0},
        kNoLine,
        StraightLine{1.0203539402557543e-05, -7.3640705280538496e+20},
        2.772179094478224e-288,
        8.8209921406002292e-29},
       0.5000056405200773122229676,
       0.4999943594799226877770324},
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
  // the bridge to a far horizon is the motion to O(B/T): its mapped window's
  // length, (B - A) T/((T - A)(T - B)), overflowed in the product for
  // T >= 1E155 (a window of no length: P = 1 where it is 5.9E-5)
  for (const double horizon : {1E100, 1E200, 1E300}) {
    const Request bridge{
        {.pinned = true, .scale = 1028.0, .start = 128.8, .end = 1392.9, .horizon = horizon},
        kNoLine,
        StraightLine{7697.8985634292949, 0.0},
        1E-28,
        1E10};
    Request motion = bridge;
    motion.process.pinned = false;
    const Answer b = call(bridge), m = call(motion);
    EXPECT_EQ(b.error, 0) << bridge;
    EXPECT_LE(relative(b.P, m.P), 1E-14) << bridge;
    EXPECT_LE(relative(b.Q, m.Q), 1E-14) << bridge;
  }
}

// A band with one line far off: the bridge over its whole span between
// constant lines, whose distances from the upper line were formed from the
// band's width (the lower line 2.9E12, 8.8E8 or 1.8E14 scale units away: Q
// 2E-4, 1.3E-5 and 0.24 off), and motions whose band the quadrature could not
// resolve at extreme scales (124) while one line decides it. Exact values
// (precise/reference/make_regression_values.py): the upper line alone, the
// bridge's single crossing exp(-2 (u - x)(u - y)/(s^2 T)); the motion's line
// alone, exact.py's line (the other line's Q is below 1E-40 of it, or from time 0
// the share of the paths that cross it and still stay below the lead one).
TEST(General, OneLineFarOffDecidesTheBand) {
  const ExactRow cases[] = {
      {{{.pinned = true,
         .scale = 1.3950285351610472,
         .start = 5.4060690976176193,
         .end = 5.4060690976176193,
         .horizon = 3.8025737194449807},
        StraightLine{-2871747413375.6445, 0.0},
        StraightLine{7.0410704408705485, 0.0},
        0.0,
        3.8025737194449807},
       0.51445062292393644966,
       0.48554937707606355034},
      {{{.pinned = true, .scale = 0.60727675143866955, .horizon = 0.026458920441703983},
        StraightLine{-876234912.58867109, 0.0},
        StraightLine{1.1369070730399051, 0.0},
        0.0,
        0.026458920441703983},
       1.0,
       8.7392104255888096384e-116},
      {{{.pinned = true, .scale = 5.613383255842398e-58, .horizon = 0.0030214043675659617},
        StraightLine{-9.8298828997809545e-44, 0.0},
        StraightLine{3.8170963983679932e-59, 0.0},
        0.0,
        0.0030214043675659617},
       0.95315080913652896538,
       0.04684919086347103462},
      {{kMotion, StraightLine{-7.1039034626237285e+78, 2.5618311828130699e-131},
        StraightLine{5.9989353780453048e-33, 2.2866095181419769e+144}, 0.0,
        1.3910240946111431e+161},
       0.015196498339130654338,
       0.98480350166086934566},
      {{kMotion, StraightLine{-7.1249076818453259e-292, -1.5960709680357391e+147},
        StraightLine{1.9765678908405037e-137, 52.745865990045601}, 6.7192626678003241e-208,
        8.4125729267177901e-78},
       2.8447657833648855383e-66,
       1.0},
      // a lower line falling at 9.6E152 beside a nearly constant upper one
      // from time 0, and a pinned request that reduces to it: Q2 = 6.6E-35
      // against P1 = 4.8E-41, but a path that crosses the lower line has left
      // the upper one almost surely (the band's images cancelled to P = 0)
      {{kMotion, StraightLine{-4.1e-152, -9.6e152}, StraightLine{2.4e-150, 6.5e-6}, 0.0, 1.6e-219},
       4.787307364817192400116647e-41,
       1.0},
      {{{.pinned = true,
         .scale = 1028.0105556838876,
         .start = 128.82892054566091,
         .end = 1392.944410886932,
         .horizon = 9.3974551088397621e+300},
        StraightLine{9.7075113195995055e-235, -322621.67900391691},
        StraightLine{7697.8985634292949, 2.180761114671348e-153},
        1.0635427072920891e-28,
        1.5177100720513508e+82},
       4.768596552798858106700449e-41,
       1.0},
  };
  expect_exact(cases);
}

// A late window at A = 9.5E-308 whose lower line lies 6.6 sd below the start
// and falls at 2.1E154, beside an upper line falling to 7.6 sd above the mean
// path at B = 5.7E9: the lower line is decided within moments of A, the upper
// over the rest, and P is the product of the two lines alone (the band's
// images cancelled to P 1.8E-9 off, flat over 0.04 of B). Exact: the lines'
// P alone over [A, B] in 40 digits and their product (make_regression_values.py,
// 13); two ends 0.04 apart, whose P differ by 2.2E-10.
TEST(General, LinesDecidedApartInTime) {
  const BrownianProcess motion{
      .drift = 0.00012671500469836337, .scale = 1.25, .start = 1.6373203261964934e-306};
  const StraightLine lower{3.6456297743407675e-305, -2.6816587647721913e+154};
  const StraightLine upper{1.0000083208000337, 6.4066644129177771e-146};
  const ExactRow cases[] = {
      {{motion, lower, upper, 9.4565638986557304e-308, 5694009131.35917},
       2.7105054378433193149e-20,
       1.0},
      {{motion, lower, upper, 9.4565638986557304e-308, 5694009131.4},
       2.7105054372464261802e-20,
       1.0},
      // the same family at ordinary scales, where the late window's
      // quadrature beside the steep line was 1.8E-4 off in Q (2.5671E-5, below
      // the lower line's Q alone, 2.5673E-5) and 1.3E-4
      {{kMotion, StraightLine{6.346813404542514e-16, -2.178370404589052e+23},
        StraightLine{3.1800050722220945, 0.54373352631012972}, 2.9145638214820104e-39,
        0.31698563998181006},
       0.9999743239215156019579253,
       2.567607848439804207467495e-05},
      {{kMotion, StraightLine{1.2222848912478559e-13, -2.9971388079082367e+20},
        StraightLine{2.892016138455189, 0.78457964344259534}, 4.0789487712668879e-34,
        3.5441563729825094},
       0.8697434825412372951740414,
       0.1302565174587627048259586},
      // mirrored: the upper line rising steeply away
      {{{.drift = -0.00012671500469836337, .scale = 1.25, .start = -1.6373203261964934e-306},
        StraightLine{-1.0000083208000337, -6.4066644129177771e-146},
        StraightLine{-3.6456297743407675e-305, 2.6816587647721913e+154},
        9.4565638986557304e-308,
        5694009131.35917},
       2.7105054378433193149e-20,
       1.0},
  };
  expect_exact(cases);
}

// The bridge over its whole span from just below its upper line: the
// eigenfunctions' sin(n pi x/L) taken from the distance to the nearer line
// (from x itself, 1E-294 below L, it was the rounding of n pi: P 2.2E-32
// where P is about 1E-588, below the double range). Exact: the image series
// in mpmath (make_regression_values.py), and 1 - exp(-2 u^2/(s^2 T)) for the
// line alone.
TEST(General, BridgeBesideItsUpperLine) {
  const BrownianProcess bridge{
      .pinned = true, .scale = 0.16879015559604188, .horizon = 64.94196835722633};
  const double T = bridge.horizon;
  const StraightLine lower{-3.6365007831723988, 0.0};
  const Answer next = general(bridge, lower, StraightLine{1.3594927836248389e-294, 0.0}, 0.0, T);
  EXPECT_EQ(next.error, 0);
  EXPECT_EQ(next.P, 0.0);
  EXPECT_EQ(next.Q, 1.0);
  const Answer near = general(bridge, lower, StraightLine{1E-3, 0.0}, 0.0, T);
  EXPECT_EQ(near.error, 0);
  EXPECT_LE(relative(near.P, 1.08092448463524346608614139556005973805e-6), 1E-12) << near.P;
  // one line 9.8E-254 above the start and the end, scale and span 1E-100:
  // the product of the two distances underflowed (P 0)
  const BrownianProcess tiny{.pinned = true, .scale = 1E-100, .horizon = 1E-100};
  const Answer alone =
      general(tiny, kNoLine, StraightLine{9.7916259949883839e-254, 0.0}, 0.0, 1E-100);
  EXPECT_EQ(alone.error, 0);
  EXPECT_LE(relative(alone.P, 1.917518792514645083243189218162435118287e-206), 1E-12) << alone.P;
}

// A bridge from a start on its upper line, both lines steep, over a window
// [A, 3.5E-12] from A = 2.8E-17: by A the upper line has risen 1.5E-8 above
// the mean path, whose level 36.66 + 1.5E-8 rounded to its ulp of 7E-15
// moved Q by 5.5E-7 between neighbouring A (0.283183208 and 0.283183053,
// the exact 0.283183131 between them). Exact: make_regression_values.py.
TEST(General, LineFromTheStartAtATinyStart) {
  const BrownianProcess bridge{.pinned = true,
                               .scale = 2.6091783627030583,
                               .start = 36.66045392440784,
                               .end = 36.66045392440784,
                               .horizon = 176.72456069764436};
  const StraightLine lower{36.648656061022777, 341936164.03766561};
  const StraightLine upper{36.66045392440784, 525678133.99888939};
  const double A = 2.837434860645975e-17, B = 3.5457329945314995e-12;
  for (const auto& [start, P, Q] :
       {std::tuple{A, 0.7168168692700603496, 0.2831831307299396504},
        std::tuple{std::nextafter(A, 1.0), 0.7168168692700604019, 0.2831831307299395981}}) {
    const Answer r = general(bridge, lower, upper, start, B);
    EXPECT_EQ(r.error, 0);
    EXPECT_LE(relative(r.P, P), 1E-13) << start << " " << r.P;
    EXPECT_LE(relative(r.Q, Q), 1E-13) << start << " " << r.Q;
  }
}

// Lines whose levels at a far A leave the doubles: 1.3E71 A = 1.2E353 is,
// in units of the scale 5.7E279, 2.2E73 below the mean, about 0 sd of W(A)
// = 1E141 (the overflowed level put the line infinitely far: P = 1, exact
// asin(sqrt(A/B))/pi to 1E-60, make_regression_values.py); and a subnormal
// scale under lines and a mean path whose levels at A all overflow, the
// lower line 1E377 above the mean (P = 0; its line alone gave P = 1).
TEST(General, LevelsBeyondTheDoublesAtAFarStart) {
  const BrownianProcess far{.drift = 2.6178612787803846e-289,
                            .scale = 5.6769683694806602e+279,
                            .start = 9.6127624904660602e+281};
  const Answer above = general(far, StraightLine{2.6267023500465832e-289, -1.294063765944889e+71},
                               kNoLine, 9.6127624904660602e+281, 9.8013737583451125e+281);
  EXPECT_EQ(above.error, 0);
  EXPECT_LE(relative(above.P, 0.4557010652439066021937182596226122112512), 1E-12) << above.P;
  const BrownianProcess tiny{.drift = 1.3033670873054753e+190,
                             .scale = 5.0739898412880762e-310,
                             .start = 1.3033668735146528e+190};
  const StraightLine lower{1.3034078787085613e+190, 1.3034546188519292e+190};
  const StraightLine upper{6.3937707510644853e-301, 1.4467251122799148e+188};
  const double A = 1.3034542755962194e+190, B = 1.3034546188519276e+190;
  for (const auto& [l, u] :
       {std::pair{std::optional{lower}, std::optional{upper}},
        std::pair{std::optional{lower}, kNoLine}, std::pair{kNoLine, std::optional{upper}}}) {
    const Answer r = general(tiny, l, u, A, B);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.P, 0.0);
    EXPECT_EQ(r.Q, 1.0);
  }
  // a bridge of scale 3.8E-306 and horizon 1.3E-284 starting 156 sd of its
  // value at A below its lower line: the distance's product with T and the
  // unit's with T - A underflowed together (a NaN level, answered P = 1)
  const BrownianProcess small{.pinned = true,
                              .scale = 3.8051346885762608e-306,
                              .start = 1.3243083406439452e-312,
                              .horizon = 1.3449746441994437e-284};
  const Answer below = general(small, StraightLine{1.3906711638335369e-309, 4.454943207517959e-140},
                               kNoLine, 5.4323092337494568e-312, 2.4141182195327156e-307);
  EXPECT_EQ(below.error, 0);
  EXPECT_EQ(below.P, 0.0);
  EXPECT_EQ(below.Q, 1.0);
}

// Bridges whose unit s sqrt T leaves the doubles (3E360 to 1E444), with
// lines whose levels at T overflow (1.2E163 T = 1E354) while their distances
// from the mean path in units do not (each was a NaN level, error 123); a
// motion below a line parallel to its drift over a far window, where the
// levels at A (3.8E57) hide their distance 7.8E28 (P 0.102); levels at A
// beyond the doubles compared. Exact values: the reduced line in mpmath
// (make_regression_values.py, 10 and 11).
TEST(General, DistancesWhoseTermsLeaveTheDoubles) {
  const ExactRow cases[] = {
      {{{.pinned = true,
         .scale = 9.8372609525989659e+264,
         .start = -1.0822829879509876e-213,
         .end = 7.1105490098830624e+249,
         .horizon = 8.6992767366901219e+190},
        kNoLine,
        StraightLine{-4.3836527711861254e-189, 1.1641687601891253e+163},
        1.0611502503268624e+190,
        7.696203373463812e+190},
       0.04296285833934080026219506,
       0.9570371416606591997378049},
      {{{.pinned = true,
         .scale = 6.9540994841846431e+296,
         .start = -2.4617462363986019e+175,
         .end = 8.8549318880154024e-259,
         .horizon = 2.6467560710083819e+294},
        kNoLine,
        StraightLine{-3.0992435560199201e+58, 5.4727767854878071e+141},
        1.4442829471731402e+294,
        2.5587053441205216e+294},
       0.06516780384416828118143746,
       0.9348321961558317188185625},
      // lines whose levels at A both overflow (1E337 and 8E488): the band
      // read as closed (inf < inf, P = 0); the lower line decides
      {{{.pinned = true,
         .scale = 5.7943338708391769e+235,
         .start = -2.8831242376612387e+51,
         .end = -2.7930798479345119e-296,
         .horizon = 7.8481698733754156e+281},
        StraightLine{3.8783730086284709e-142, 2.8308792245297234e+55},
        StraightLine{1.8868950942180343e+122, 2.409957976744226e+207},
        3.4913013699003569e+281,
        4.1149069338976698e+281},
       0.3250059054829059890737259,
       0.6749940945170940109262741},
      {{{.pinned = true,
         .scale = 3.4923219384624511e+243,
         .start = -2.5263680251913421e-266,
         .end = 2.4910609463611598e-96,
         .horizon = 5.1996938883577547e+225},
        StraightLine{-8.1771766504735106e+175, -1.5151047744949455e+96},
        kNoLine,
        2.8813885438272683e+225,
        5.1996938883577547e+225},
       2.782741974731174279852535e-35,
       1.0},
      {{{.drift = 14.075094252560527, .scale = 0.79361921216340525, .start = 0.77134388969014778},
        kNoLine,
        StraightLine{7.8427294056905431e+28, 14.075094252560527},
        2.7212536374924533e+56,
        2.7212536374924532e+57},
       0.9418274051341213230963345,
       0.0581725948658786769036655},
      // a scale of 2E-225: the reduced intercept and slope overflow too (-inf
      // and inf), while the line lies 5E412 above the mean path at A (123)
      {{{.drift = 5.9221613592192671e+159,
         .scale = 2.2670734653419472e-225,
         .start = -1.7740122854154656e-202},
        kNoLine,
        StraightLine{-2.1462938702212525e+152, 1.1591569021354126e+169},
        4.323840510211602e+243,
        4.323840510211602e+243},
       1.0,
       0.0},
      // bands to an infinite horizon from A = 3.8E292 and 2.1E289 whose
      // lines' levels at A both overflow, each line alone never reached
      // (findings, late 13:10): read as closed, P = 0
      {{{.drift = -2.7847246926211877e+30, .scale = 4.24748762699521e+28},
        StraightLine{-2.8785595171161223e+28, -2.7952459178578564e+30},
        StraightLine{5.7303214044393426e+29, -2.7695536703974898e+30},
        3.8202646466613581e+292,
        kInf},
       1.0,
       0.0},
      {{{.drift = 1.4526811233088549e+72,
         .scale = 1.9745964994521946e+72,
         .start = 6.2652453272041987e+71},
        StraightLine{-1.2678841458931649e+73, 1.3940141927783004e+72},
        StraightLine{3.5263628279958106e+72, 3.1963233291754763e+72},
        2.1027635108757653e+289,
        kInf},
       1.0,
       0.0},
      // a scale of 1E-34 under a line rising at 2.2E287 and a drift of 1E143:
      // the process follows its mean path, far below the line, whose levels
      // at A are inf and inf (P = 0)
      {{{.drift = 1.2588728521356478e+143,
         .scale = 1.043011849376674e-34,
         .start = -8.0359544330934532e-137},
        kNoLine,
        StraightLine{1.7637151023207399e-18, 2.2183575238005628e+287},
        3.4804545557428871e+229,
        3.4804545557428869e+230},
       1.0,
       0.0},
  };
  expect_exact(cases);
}

// P = 0 to far below the double range at extreme scales. Scales so small
// that the lines' reduced slopes overflow: the process follows its mean
// path, which a drift of 4.9E173 carries across the upper line 6.4E140
// within 1.3E-33, and one of -2.3E200 through the lower line falling at
// 7.9E103 within 3E62 of a window of 4.2E234, where the spread is below
// 1E-249 (the band, its reduced slopes both infinite, answered P = 1). A
// scale of 2E140 over a lower line 7E-277 units below the start: that line
// alone has P about 1E-423 (0), the band's images gave 1.4E-245.
TEST(General, ExactZerosAtExtremeScales) {
  const Request cases[] = {
      {{.drift = 4.9466080294620907e+173,
        .scale = 4.7924367646600915e-322,
        .start = 4.806159534375555e-306},
       StraightLine{6.1317894426582099e-318, 3.4766779039175022e-310},
       StraightLine{6.4354879848741457e+140, 8.0727537628702041e-315},
       0.0,
       4.9466080294902089e+173},
      {{.drift = -2.2816889619536161e+200,
        .scale = 2.3005093085610431e-281,
        .start = -6.2650491431836602e-299},
       StraightLine{-6.7852751588177978e+262, -7.9177717965860708e+103},
       StraightLine{9.4399967255632688e-293, -1.4602942993337621e-252},
       0.0,
       4.2089980564993764e+234},
      {{.drift = -1.2487590215664452e-230,
        .scale = 2.0065780582156707e+140,
        .start = -9.3540010987213752e-287},
       StraightLine{-1.4733070297096375e-136, -8.4638199653728713e-34},
       StraightLine{3.2899754462341258e-168, 8.3342502225251201e+199},
       0.0,
       7.5267146263483057e+292},
  };
  for (const Request& r : cases) {
    const Answer s = call(r);
    EXPECT_EQ(s.error, 0) << r;
    EXPECT_EQ(s.P, 0.0) << r;
    EXPECT_EQ(s.Q, 1.0) << r;
  }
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
