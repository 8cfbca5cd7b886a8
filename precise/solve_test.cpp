#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "precise/accuracy.h"
#include "precise/precise.h"
#include "precise/reference/one_sided_cases.h"
#include "precise/solve.h"

namespace bcross {
namespace {

double side(const Answer& r, Target target) { return target == Target::P ? r.P : r.Q; }

// Every exact row is a solve with a known answer: its smaller side as the
// level, one parameter (in turn C, A, B, D) as the unknown. The level is met
// to 1E-12 relative (or to what one ulp of the parameter changes, in a short
// window), and the parameter is the row's to 1E-10 relative where
// the problem's condition allows (the factor |d log x / d log P| measured by
// a central difference).
TEST(Solve, RecoversTheParametersOfTheExactTable) {
  WorstErrors worst;
  const Unknown unknowns[] = {Unknown::C, Unknown::A, Unknown::B, Unknown::D};
  int i = 0;
  for (const auto& c : one_sided_reference::kOneSidedCases) {
    const Target target = c.P <= c.Q ? Target::P : Target::Q;
    const double level = target == Target::P ? c.P : c.Q;
    const Unknown unknown = unknowns[i++ % (c.kind == Kind::line ? 4 : 3)];
    Parameters given = c.parameters;
    const double exact = parameter(given, unknown);
    if (!(level > 1E-300) || c.parameters.A == c.parameters.B || std::isinf(c.parameters.B) ||
        exact == 0.0 || (unknown == Unknown::B && c.parameters.B == 1.0))
      continue;
    // The condition |d log x / d log P| by a central difference; a level on
    // a plateau (a window already long enough to reach the limit of an
    // infinite horizon, say) has no root to recover.
    const double delta = 1E-6 * std::abs(exact);
    Parameters up = c.parameters, down = c.parameters;
    parameter(up, unknown) = exact + delta;
    parameter(down, unknown) = exact - delta;
    const double slope = std::abs(std::log(side(precise_probability(c.kind, up), target)) -
                                  std::log(side(precise_probability(c.kind, down), target))) /
                         2E-6;
    if (!(slope > 1E-9)) continue;
    const double condition = 1.0 / slope;
    const Solution s = precise_solve(c.kind, unknown, target, level, c.parameters);
    char row[200];
    std::snprintf(row, sizeof row, "%s unknown %d: A=%.17g B=%.17g C=%.17g D=%.17g level %.17g",
                  c.region, static_cast<int>(unknown), c.parameters.A, c.parameters.B,
                  c.parameters.C, c.parameters.D, level);
    ASSERT_EQ(s.error, 0) << row;
    Parameters p = c.parameters;
    parameter(p, unknown) = s.value;
    const double residual = relative_error(side(precise_probability(c.kind, p), target), level);
    // Within 1E-12, or within what one ulp of the parameter changes.
    EXPECT_LE(residual, 1E-12 + 4.5E-16 * slope) << row << " found " << s.value;
    const double error = std::abs(s.value - exact) / std::abs(exact);
    if (condition < 100.0) {
      worst.add(std::string("solve ") + c.region, error, row);
      EXPECT_LE(error, 1E-10) << row << " found " << s.value;
    }
  }
  worst.print();
}

struct Request {
  Kind kind;
  Unknown unknown;
  Target target;
  double level;
  Parameters p;
  int error = 0;
};

// Levels no parameter value reaches, and requests outside the domain.
TEST(Solve, Errors) {
  const Parameters late{1, 2, 1, 0.5};
  const Request cases[] = {
      {Kind::wiener, Unknown::C, Target::P, 0.0, late, 131},
      {Kind::wiener, Unknown::C, Target::P, 1.0, late, 131},
      {Kind::bridge, Unknown::C, Target::Q, NAN, {0.2, 0.6, 1, 0}, 132},
      {Kind::wiener, Unknown::D, Target::P, 0.5, late, 141},
      {Kind::wiener, Unknown::C, Target::P, 0.5, {2, 1, 1, 0}, 101},
      {Kind::bridge, Unknown::C, Target::P, 0.5, {0.2, 1.5, 1, 0}, 102},
      {Kind::bridge, Unknown::A, Target::P, 0.5, {0, 1.5, 1, 0}, 102},
      // P over [1, B] falls from Phi(1.5) = 0.933 at B = 1 to 0.679 as B grows
      // without bound: 0.5 is never reached.
      {Kind::line, Unknown::B, Target::P, 0.5, late, 131},
      // From time 0 a level C <= 0 is crossed at once: no slope gives P > 0.
      {Kind::line, Unknown::D, Target::P, 0.5, {0, 1, -1, 0}, 131},
      // The one-sided level from time 0 over [0, B] for P = 0.99 needs B below 0.
      {Kind::wiener, Unknown::A, Target::P, 0.999, {0, 1, 1, 0}, 131},
      // P falls like C/sqrt(B): 3.8E-250 needs B beyond the double range,
      // where (B - A)/A once overflowed into a failed evaluation (121)
      {Kind::wiener,
       Unknown::B,
       Target::P,
       3.774664557140665e-250,
       {2.9154669831574104e-05, 0, 0.64398319125936021, 0},
       131},
      {Kind::line,
       Unknown::B,
       Target::P,
       3.5507970017897239e-184,
       {0.0021667034145292333, 0, 0.023341618143113078, 0},
       131},
      // the outward search ran past the double range into an infinite value
      // returned with error 0 (the levels need D or B beyond it)
      {Kind::line,
       Unknown::D,
       Target::Q,
       8.023323958240218e-101,
       {2.1921427491537422e-314, 3.9148960371074115e-294, 1.2011514948805359e+288, 0},
       131},
      {Kind::line2, Unknown::D, Target::P, 1e-300, {0, 0, 1.0723505620287766e+299, 0}, 131},
      {Kind::wiener2, Unknown::B, Target::P, 1e-300, {0, 0, 5.9154765264824728e-294, 0}, 131},
      // P jumps from 1 to 0 within an ulp of B (the line 1.5E13 - 1.3E23 t
      // reaches 0 at 1.1E-10): no B gives 1E-300 (it once returned inf)
      {Kind::line,
       Unknown::B,
       Target::P,
       1e-300,
       {0, 0, 14748572504329.729, -1.3270852765028087e+23},
       131},
      // over a window of subnormals Q jumps from 0.5 at A = B to 0.5000097
      // one ulp below: no A gives 0.50000003 (the whole range, narrower
      // than 1E-300, once counted as a closed bracket and answered A = B)
      {Kind::wiener,
       Unknown::A,
       Target::Q,
       0.5000000298023225,
       {0, 5.3023991505199126e-315, 1.0607388627933093e-314, 0},
       131},
      // a NaN parameter other than the unknown
      {Kind::wiener, Unknown::A, Target::P, 0.5, {0, 1.5, NAN, 0}, 143},
      {Kind::line2, Unknown::C, Target::P, 0.5, {0, 1, 0, NAN}, 143},
  };
  for (const auto& c : cases) {
    const Solution s = precise_solve(c.kind, c.unknown, c.target, c.level, c.p);
    EXPECT_EQ(s.error, c.error) << static_cast<int>(c.kind) << " " << c.level;
    EXPECT_EQ(s.value, 0.0);
    // a level beyond the double range is ruled out in a few dozen
    // evaluations (the steps once grew by 4 only: 510 for wiener B)
    EXPECT_LE(s.evaluations, 90) << static_cast<int>(c.kind) << " " << c.level;
  }
}

// Roots that a fixed search interval would miss: negative levels over late
// windows, a level of 40 standard deviations, a window of a thousand years.
TEST(Solve, RootsOutsideAnyFixedInterval) {
  const Request cases[] = {
      {Kind::wiener, Unknown::C, Target::P, 0.01, {0.5, 1, 0, 0}},
      {Kind::bridge, Unknown::C, Target::P, 1E-6, {0.2, 0.6, 0, 0}},
      {Kind::wiener, Unknown::C, Target::Q, 1E-300, {0, 1, 0, 0}},
      {Kind::wiener, Unknown::B, Target::Q, 0.5, {0, 1, 1000, 0}},
      {Kind::line, Unknown::D, Target::P, 1E-9, {1, 2, 1, 0}},
      {Kind::line, Unknown::C, Target::Q, 0.25, {0.001, 1E4, 0, -0.5}},
      {Kind::wiener2, Unknown::C, Target::Q, 1E-15, {0, 1, 0, 0}},
      {Kind::wiener2, Unknown::B, Target::P, 1E-3, {0, 1, 1, 0}},
      {Kind::line2, Unknown::D, Target::P, 0.5, {1, 3, 1, 0}},
      {Kind::line2, Unknown::C, Target::P, 1E-6, {0, 2, 0, -0.25}},
      {Kind::bridge2, Unknown::C, Target::Q, 1E-100, {0, 1, 0, 0}},
      {Kind::bridge2, Unknown::A, Target::P, 0.5, {0, 0.9, 0.6, 0}},
      // roots near the end of the double range (B = 1E300, 4.5E297): the
      // steps outward try the largest double before they pass the range
      {Kind::line,
       Unknown::B,
       Target::P,
       0.94914262812265837,
       {1.2958323809445582e+34, 0, 2.2274509803918652e+150, -3.2054008882610102e-151}},
      {Kind::wiener2,
       Unknown::B,
       Target::P,
       0.8877282489809637,
       {777.41278182911844, 0, 1.2857756297092484e+149, 0}},
  };
  for (const auto& c : cases) {
    const Solution s = precise_solve(c.kind, c.unknown, c.target, c.level, c.p);
    ASSERT_EQ(s.error, 0) << c.level;
    EXPECT_LE(s.evaluations, 90) << static_cast<int>(c.kind) << " " << c.level;
    Parameters p = c.p;
    parameter(p, c.unknown) = s.value;
    EXPECT_NEAR(side(precise_probability(c.kind, p), c.target) / c.level, 1.0, 1E-12)
        << static_cast<int>(c.kind) << " " << c.level << ": " << s.value;
  }
  EXPECT_LT(precise_solve(Kind::wiener, Unknown::C, Target::P, 0.01, {0.5, 1, 0, 0}).value, 0.0);
  // the nearer of two neighbouring doubles: Q = erfc(C/sqrt 2) = 1E-9 at
  // C = 6.10941020486939713 (reference/make_regression_values.py), whose log Q differs from
  // the level's by less than an ulp of log(1E-9) at both
  EXPECT_EQ(precise_solve(Kind::wiener, Unknown::C, Target::Q, 1E-9, {0, 1, 0, 0}).value,
            6.1094102048693975);
}

}  // namespace
}  // namespace bcross

namespace bcross {
namespace {

// A level that is the engine's own P at an end of the range (B = A, B = 1)
// is met there: for a level above 1/2 the side's level 1 - level is known
// only to an ulp of 1, which the comparison at the ends allows.
TEST(Solve, LevelsAtTheEndsOfTheRange) {
  const struct {
    Kind kind;
    Target target;
    Parameters p;
    double end;
  } cases[] = {
      {Kind::bridge2,
       Target::P,
       {0.14039516542110297, 0, 1.4255550011299942, 0},
       0.14039516542110297},
      {Kind::bridge, Target::P, {0.033822530822112284, 0, 2.4290106879006266, 0}, 1.0},
      {Kind::wiener2,
       Target::Q,
       {387.46751204561281, 0, 1.8974333625811456e-06, 0},
       387.46751204561281},
  };
  for (const auto& c : cases) {
    Parameters at = c.p;
    at.B = c.end;
    const Answer r = precise_probability(c.kind, at);
    const Solution s =
        precise_solve(c.kind, Unknown::B, c.target, c.target == Target::P ? r.P : r.Q, c.p);
    EXPECT_EQ(s.error, 0) << static_cast<int>(c.kind);
    EXPECT_EQ(s.value, c.end) << static_cast<int>(c.kind);
  }
}

}  // namespace
}  // namespace bcross

namespace bcross {
namespace {

// The window's start 5.7E-11 before its end B = 1000.0000038746178, below a
// line about 0: the probability's closed form was 1/2 off over parts of the
// range (OneSided.LineAboutZeroOverALateWindow), so the bracket held no root
// and the solve said 131. Exact: A = B sin^2(pi P),
// reference/make_regression_values.py (8); dP/dA = 2.6, so the engine's
// rounding of P allows about an ulp of A.
TEST(Solve, WindowStartBesideItsEnd) {
  const Solution s =
      precise_solve(Kind::line, Unknown::A, Target::P, 0.49998018619999007,
                    {0, 1000.0000038746178, 6.2018827747202692e-161, -6.6613936389037804e-164});
  ASSERT_EQ(s.error, 0);
  EXPECT_NEAR(s.value, 999.9999999999427018, 2.3E-13);  // two ulps
}

}  // namespace
}  // namespace bcross

namespace bcross {
namespace {

// Solves from time 0 that start at the inverse of the kind's closed form (or
// of its series' leading term) and step by that inverse's accuracy: the
// double nearest the exact root (reference/make_regression_values.py (9)),
// in a few evaluations (13, 10, 9, 11 and 9 for the first five when the
// search started at the window's scale). For B, P is 0.3 to double precision
// over five doubles about the root: any of them meets the level, and a libm
// that rounds P there otherwise (aarch64's) may take one step more.
TEST(Solve, ClosedFormInversesFromTimeZero) {
  const struct {
    Kind kind;
    Unknown unknown;
    Target target;
    double level;
    Parameters p;
    double root;
    int ulps, evaluations, spare = 0;
  } cases[] = {
      {Kind::wiener, Unknown::C, Target::Q, 1E-10, {0, 1, 0, 0}, 6.466951087240516166, 1, 3},
      {Kind::wiener, Unknown::B, Target::P, 0.3, {0, 0, 1, 0}, 6.735282952993839710, 4, 7, 1},
      {Kind::bridge, Unknown::C, Target::P, 0.5, {0, 1, 0, 0}, 0.5887050112577373455, 1, 1},
      {Kind::bridge2, Unknown::C, Target::Q, 1E-3, {0, 1, 0, 0}, 1.949474603504375271, 1, 4},
      {Kind::bridge2, Unknown::C, Target::P, 0.5, {0, 1, 0, 0}, 0.8275735551899076901, 1, 6},
      {Kind::wiener2, Unknown::C, Target::Q, 1E-6, {0, 2, 0, 0}, 7.108279781481338776, 1, 4},
      {Kind::wiener2, Unknown::C, Target::P, 1E-4, {0, 1, 0, 0}, 0.3612810718706695076, 1, 3},
      // the line by Newton steps on its closed form (13 and 12 evaluations
      // before for the first two); P moves by a third of its ulp per ulp of
      // C at the first
      {Kind::line, Unknown::C, Target::P, 0.3, {0, 1, 0, 0.5}, 0.2433807830023031578, 4, 4},
      {Kind::line, Unknown::D, Target::P, 0.3, {0, 1, 1, 0}, -1.096732302371539413, 1, 3},
      {Kind::line, Unknown::C, Target::Q, 1E-8, {0, 4, 0, -0.25}, 12.43636753303921260, 1, 3},
      // the bridge over [0, B] as that line in the time of W (8 before)
      {Kind::bridge, Unknown::C, Target::P, 0.5, {0, 0.5, 0, 0}, 0.4655746436242491791, 1, 1},
  };
  for (const auto& c : cases) {
    const Solution s = precise_solve(c.kind, c.unknown, c.target, c.level, c.p);
    ASSERT_EQ(s.error, 0) << c.root;
    const double ulp = std::fabs(std::nextafter(c.root, 2.0 * c.root) - c.root);
    EXPECT_LE(std::fabs(s.value - c.root), c.ulps * ulp) << s.value << " for " << c.root;
    EXPECT_GE(s.evaluations, c.evaluations) << c.root;
    EXPECT_LE(s.evaluations, c.evaluations + c.spare) << c.root;
  }
}

}  // namespace
}  // namespace bcross
