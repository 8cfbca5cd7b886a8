// The engine's drivers as contracts: the Gauss-Kronrod drivers (integrate,
// integrate_pair) and the root finder (solve_monotone) on a handful of
// problems of known answer (smooth, peaked, a boundary layer, a far tail,
// and ones they cannot finish), with the value, the error estimate, the
// evaluations and the convergence pinned. The evaluations are exact; the
// error estimates are pinned to 1E-6 relative (they pass through pow and exp
// of the platform), which still tells the rescaling's exponent (1.5) from a
// neighbour; the values are held to their exact integrals and roots
// (precise/reference/make_driver_cases.py).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "precise/normal.h"
#include "precise/one_sided.h"
#include "precise/precise.h"
#include "precise/quadrature.h"
#include "precise/reference/driver_cases.h"
#include "precise/solve.h"

namespace bcross {
namespace {

using namespace driver_reference;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double relative(double value, double exact) { return std::fabs(value - exact) / exact; }

double smooth(double x) { return std::exp(x); }
double peaked(double x) { return 1E-3 / (1E-6 + (x - 0.3) * (x - 0.3)); }
double layer(double x) { return std::exp(-x / 1E-4) / 1E-4; }
double jump(double x) { return x < 1.0 / 3.0 ? 1.0 : 2.0; }

struct Expected {
  double value;     // exact
  double accuracy;  // the relative error the value must be within
  double error;     // the estimate, pinned to 1E-6 relative
  int evaluations;
  bool converged;
};

void expect(const std::string& name, double value, double error, int evaluations, bool converged,
            const Expected& e) {
  SCOPED_TRACE(name);
  EXPECT_LE(relative(value, e.value), e.accuracy) << value;
  EXPECT_NEAR(error / e.error, 1.0, 1E-6) << error;
  EXPECT_EQ(evaluations, e.evaluations);
  EXPECT_EQ(converged, e.converged);
}

TEST(GaussKronrod, OneIntegrand) {
  struct Case {
    const char* name;
    double (*f)(double);
    std::vector<double> points;
    double tolerance;
    Expected expected;
  };
  const Case cases[] = {
      {"smooth", smooth, {0.0, 1.0}, 1E-14, {kSmooth, 4E-16, 7.6307041950009817e-16, 21, true}},
      {"peaked", peaked, {0.0, 1.0}, 1E-12, {kPeaked, 1E-15, 1.3865500289258335e-12, 693, true}},
      {"layer", layer, {0.0, 1.0}, 1E-12, {kLayer, 4E-16, 1.6059763718961267e-14, 441, true}},
      {"far tail", phi, {30.0, 40.0}, 1E-14, {kFarTail, 4E-15, 2.399596545449031e-212, 231, true}},
      // a jump at 1/3, to which the halving closes in
      {"jump", jump, {0.0, 1.0}, 1E-15, {kJump, 4E-16, 1.5843717843765134e-15, 2079, true}},
      // a tolerance below the roundoff floor: halved to the last of the
      // kMaxSegments panels, without convergence
      {"the floor",
       smooth,
       {0.0, 1.0},
       1E-17,
       {kSmooth, 1E-15, 7.6307041950009787e-16, 10731, false}},
  };
  for (const Case& c : cases) {
    const Quadrature q =
        integrate(c.f, c.points.data(), static_cast<int>(c.points.size()), c.tolerance);
    expect(c.name, q.value, q.error, q.evaluations, q.converged, c.expected);
  }
}

TEST(GaussKronrod, PairIntegrands) {
  struct Case {
    const char* name;
    Split (*f)(double);
    std::vector<double> cuts;
    Split known;
    double gap;
    Expected P, Q;
  };
  const Case cases[] = {
      {"smooth",
       [](double x) {
         return Split{std::exp(-x), x * std::exp(-x)};
       },
       {0.0, 1.0, 2.0},
       {0.0, 0.0},
       kNaN,
       {kPairSmoothP, 4E-16, 3.8398827085268091e-16, 30, true},
       {kPairSmoothQ, 4E-16, 2.6378639285791734e-16, 30, true}},
      {"peak, layer",
       [](double x) {
         return Split{peaked(x), layer(x)};
       },
       {0.0, 1.0},
       {0.0, 0.0},
       kNaN,
       {kPeaked, 4E-16, 2.7738823295189073e-15, 1545, true},
       {kLayer, 4E-16, 7.0121321516067935e-16, 1545, true}},
      // the (7, 15) estimate is optimistic by a factor 20 here (6E-16 for an
      // error of 1.4E-14), the reason two_lines.cpp asks for 1E-15 to accept 1E-12
      {"far tail",
       [](double x) {
         return Split{phi(x), x * phi(x)};
       },
       {30.0, 40.0},
       {0.0, 0.0},
       kNaN,
       {kFarTail, 2E-14, 3.0724166862894622e-213, 345, true},
       {kPairTailQ, 2E-14, 9.1924185066361303e-212, 345, true}},
      // the panel [1, 2] is the gap (its part known in closed form), and the
      // errors are measured against totals mostly known: fewer halvings than
      // the peak alone needs
      {"gap, known",
       [](double x) {
         return Split{peaked(x), x < 1.0 ? peaked(x) : kNaN};
       },
       {0.0, 1.0, 2.0},
       {1000.0, 1000.0},
       1.0,
       {kPeaked, 2E-15, 1.6821303279474425e-13, 855, true},
       {kPeaked, 2E-15, 1.6821303279474425e-13, 855, true}},
  };
  for (const Case& c : cases) {
    const PairQuadrature q = integrate_pair(c.f, c.cuts, c.known, c.gap, 1E-15);
    expect(std::string(c.name) + " P", q.value.P, q.error.P, q.evaluations, q.converged, c.P);
    expect(std::string(c.name) + " Q", q.value.Q, q.error.Q, q.evaluations, q.converged, c.Q);
  }
}

// The root finder on problems of known root: P itself smooth, steep (one
// ulp of x moves it by 1E-8 relative), a boundary layer at the end of the
// range, a far tail met on Q; levels that no value attains (beyond the limit
// of P at an end, across a step of P: closed to neighbouring doubles first,
// or outside (0, 1)); a failed evaluation, whose error ends the solve.
TEST(SolveMonotone, Problems) {
  constexpr int kNotAttained = 1, kStalled = 2;
  const SolveEnd minus{-kInf, false, 0.0, 1.0}, plus{kInf, false, 1.0, 0.0};
  auto normal = [](double scale, double shift) {
    return [=](double x) {
      const double z = scale * (x - shift);
      return Answer{Phi(z), Phi(-z), 0};
    };
  };
  struct Case {
    const char* name;
    MonotoneProblem problem;
    Target target;
    double level;
    double root;  // exact (NaN: not attained)
    int error, evaluations;
  };
  const Case cases[] = {
      {"smooth",
       {normal(1.0, 0.0), true, minus, plus, 0.0, 1.0, kNotAttained, kStalled},
       Target::P,
       0.3,
       kRootSmooth,
       0,
       8},
      {"steep",
       {normal(1E8, 1.0), true, minus, plus, 0.0, 1.0, kNotAttained, kStalled},
       Target::P,
       0.75,
       kRootSteep,
       0,
       37},
      {"layer",
       {[](double x) {
          return Answer{-std::expm1(-x / 1E-9), std::exp(-x / 1E-9), 0};
        },
        true,
        {0.0, true, 0.0, 1.0},
        plus,
        1.0,
        1.0,
        kNotAttained,
        kStalled},
       Target::P,
       0.5,
       kRootLayer,
       0,
       17},
      {"far tail",
       {normal(1.0, 0.0), true, minus, plus, 0.0, 1.0, kNotAttained, kStalled},
       Target::Q,
       1E-300,
       kRootFarTail,
       0,
       16},
      {"beyond the limit",
       {[](double x) {
          return Answer{0.5 * Phi(x), 1.0 - 0.5 * Phi(x), 0};
        },
        true,
        minus,
        {kInf, false, 0.5, 0.5},
        0.0,
        1.0,
        kNotAttained,
        kStalled},
       Target::P,
       0.7,
       kNaN,
       kNotAttained,
       1},
      {"a step",
       {[](double x) {
          return x < 1.0 ? Answer{0.2, 0.8, 0} : Answer{0.8, 0.2, 0};
        },
        true, minus, plus, 0.0, 1.0, kNotAttained, kStalled},
       Target::P,
       0.5,
       kNaN,
       kNotAttained,
       49},
      {"a failed evaluation",
       {[](double x) {
          return x < 4.0 ? Answer{0.1, 0.9, 0} : Answer{0.0, 0.0, 99};
        },
        true, minus, plus, 0.0, 1.0, kNotAttained, kStalled},
       Target::P,
       0.5,
       kNaN,
       99,
       3},
      {"outside (0, 1)",
       {normal(1.0, 0.0), true, minus, plus, 0.0, 1.0, kNotAttained, kStalled},
       Target::P,
       1.0,
       kNaN,
       kNotAttained,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Solution s = solve_monotone(c.problem, c.target, c.level);
    EXPECT_EQ(s.error, c.error);
    EXPECT_EQ(s.evaluations, c.evaluations);
    if (c.error == 0) {
      // the double nearest the root, or its neighbour where P at both is
      // within rounding of the level
      EXPECT_LE(std::fabs(s.value - c.root), std::fabs(c.root) * 2.3E-16) << s.value;
    }
  }
}

// The one-sided building blocks where they integrate (a difference that
// would cancel, or a window the closed form does not serve): the side
// computed by quadrature against its exact value, with the evaluations and
// the convergence pinned (a looser tolerance of the one-sided quadratures,
// which the tables do not notice, changes the evaluations).
TEST(OneSidedQuadrature, EvaluationsArePinned) {
  struct Case {
    const char* name;
    Outcome outcome;
    double value, exact;
    int evaluations;
  };
  const Outcome from_zero = from_start(0.2, -6.0), tail = late(-8.0, 1.0, 0.0),
                line_tail = late(-16.0, 1.0, -0.5), short_window = late(2.0, 0.01, -0.5),
                infinite = late_infinite(-4.0, 0.05);
  const Case cases[] = {
      {"from_start", from_zero, from_zero.split.P, kFromStartP, 42},
      {"late, a level far below (its angle integral)", tail, tail.split.P, kLateTailP, 126},
      {"late, a line far below", line_tail, line_tail.split.P, kLateLineTailP, 294},
      {"late, short", short_window, short_window.split.Q, kLateShortQ, 525},
      {"late_infinite", infinite, infinite.split.P, kLateInfiniteP, 294},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LE(relative(c.value, c.exact), 1E-14) << c.value;
    EXPECT_TRUE(c.outcome.converged);
    EXPECT_EQ(c.outcome.evaluations, c.evaluations);
  }
}

}  // namespace
}  // namespace bcross
