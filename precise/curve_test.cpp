// Curved boundaries: straight lines against the engine, the exact tables of
// piecewise-linear, image and band boundaries with the error estimate held
// against the true error on every row, and the failures.
#include "precise/curve.h"

#include <gtest/gtest.h>

#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/errors.h"
#include "precise/accuracy.h"
#include "precise/first_passage.h"
#include "precise/general.h"
#include "precise/normal.h"
#include "precise/reference/curve_cases.h"

namespace bcross {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string text(const CurveResult& r, double P, double Q) {
  char s[200];
  std::snprintf(s, sizeof s, "P %.17g (%.17g) +- %.2e  Q %.17g (%.17g) +- %.2e  steps %d error %d",
                r.P, P, r.errorP, r.Q, Q, r.errorQ, r.steps, r.error);
  return s;
}

// The estimate holds the true error of P and of Q; the worst true relative
// error of the family is kept for the report.
void check(const std::string& family, const CurveResult& r, double P, double Q,
           WorstErrors& worst) {
  const std::string row = text(r, P, Q);
  EXPECT_LE(std::abs(r.P - P), r.errorP) << family << ": " << row;
  EXPECT_LE(std::abs(r.Q - Q), r.errorQ) << family << ": " << row;
  worst.add(family + " P", relative_error(r.P, P), row);
  worst.add(family + " Q", relative_error(r.Q, Q), row);
}

CurveBoundary knots(std::vector<double> t, std::vector<double> b) { return {t, b, nullptr}; }

// The line c + d t as knots at the given times.
CurveBoundary on_line(const StraightLine& l, const std::vector<double>& t) {
  CurveBoundary b;
  for (double ti : t) {
    b.t.push_back(ti);
    b.b.push_back(l.c + l.d * ti);
  }
  return b;
}

// A problem of straight lines: the motion, the lines, the horizon.
struct LineCase {
  CurveMotion motion;
  std::optional<StraightLine> lower, upper;
  double T;
};

// The line as a function of t (none for none).
std::optional<CurveBoundary> as_function(const std::optional<StraightLine>& l) {
  if (!l) return std::nullopt;
  const StraightLine x = *l;
  return CurveBoundary{{}, {}, [x](double t) { return x.c + x.d * t; }};
}

// Straight lines given as knots or as functions: equal to the engine's
// straight-line probabilities (one segment is that probability itself).
TEST(Curve, StraightLinesAsTheEngine) {
  const LineCase cases[] = {
      {{0, 1, 0}, std::nullopt, StraightLine{1, 0.5}, 1},
      {{0, 1, 0}, std::nullopt, StraightLine{0.5, -0.25}, 2},
      {{0.5, 2, 0.25}, StraightLine{-1, 0.25}, std::nullopt, 1.5},
      {{0, 1, 0}, StraightLine{-1, 0}, StraightLine{1, 0}, 1},
      {{-0.5, 1.5, 0.125}, StraightLine{-0.75, -0.5}, StraightLine{1.25, 0.75}, 3},
      {{0, 1, 0}, std::nullopt, StraightLine{4, 0}, 0.5},  // Q about 6E-9
  };
  WorstErrors worst;
  for (const auto& c : cases) {
    const BrownianProcess process{false, c.motion.drift, c.motion.scale, c.motion.start, 0.0, 1.0};
    const auto exact = general(process, c.lower, c.upper, 0.0, c.T);
    auto as = [&](const std::optional<StraightLine>& l, const std::vector<double>& t) {
      return l ? std::optional<CurveBoundary>(on_line(*l, t)) : std::nullopt;
    };
    const std::vector<double> ends{0, c.T};
    const CurveResult one = curve(c.motion, as(c.lower, ends), as(c.upper, ends), c.T);
    EXPECT_EQ(one.P, exact.P);
    EXPECT_EQ(one.Q, exact.Q);
    const std::vector<double> many{0, 0.1 * c.T, 0.25 * c.T, 0.3 * c.T, 0.7 * c.T, c.T};
    const CurveResult r = curve(c.motion, as(c.lower, many), as(c.upper, many), c.T, 1E-11);
    EXPECT_EQ(r.steps, 5);
    EXPECT_LE(relative_error(r.P, exact.P), 1E-12) << text(r, exact.P, exact.Q);
    EXPECT_LE(relative_error(r.Q, exact.Q), 1E-12) << text(r, exact.P, exact.Q);
    worst.add("lines as knots P", relative_error(r.P, exact.P), text(r, exact.P, exact.Q));
    worst.add("lines as knots Q", relative_error(r.Q, exact.Q), text(r, exact.P, exact.Q));
    // a function that is the line: every approximation is exact, the first
    // two agree, and the result is the engine's to the quadrature
    const CurveResult f = curve(c.motion, as_function(c.lower), as_function(c.upper), c.T, 1E-10);
    EXPECT_EQ(f.error, 0) << text(f, exact.P, exact.Q);
    EXPECT_LE(relative_error(f.P, exact.P), 1E-12) << text(f, exact.P, exact.Q);
    EXPECT_LE(relative_error(f.Q, exact.Q), 1E-12) << text(f, exact.P, exact.Q);
  }
  worst.print();
}

// Lines as ten knots in the tails and narrow or steep places: the estimate
// holds, down to a Q of 4E-20 where the cuts of the value axes show.
TEST(Curve, LinesInTheTails) {
  struct Case {
    const char* what;
    CurveMotion motion;
    std::optional<StraightLine> lower, upper;
    double T;
  };
  const Case cases[] = {
      {"far level, Q 1.2E-12", {}, std::nullopt, StraightLine{7.1, 0}, 1},
      {"farther, Q 3.6E-20", {}, std::nullopt, StraightLine{9.2, 0}, 1},
      {"near level, P 0.04", {}, std::nullopt, StraightLine{0.05, 0}, 1},
      {"falling, P 1.5E-3", {}, std::nullopt, StraightLine{0.5, -3}, 1},
      {"narrow band, P 1.4E-6", {}, StraightLine{-0.3, 0}, StraightLine{0.3, 0}, 1},
      {"wide band, Q 3.9E-9", {}, StraightLine{-6, 0}, StraightLine{6, 0}, 1},
      {"drift 5, scale 0.5", {5, 0.5, 0}, std::nullopt, StraightLine{2, 4}, 1},
      {"lower, drift -3", {-3, 1, 1}, StraightLine{0, -1}, std::nullopt, 2},
  };
  WorstErrors worst;
  for (const auto& c : cases) {
    const BrownianProcess process{false, c.motion.drift, c.motion.scale, c.motion.start, 0.0, 1.0};
    const auto exact = general(process, c.lower, c.upper, 0.0, c.T);
    std::vector<double> t;
    for (int i = 0; i <= 10; ++i) t.push_back(c.T * i / 10);
    auto as = [&](const std::optional<StraightLine>& l) {
      return l ? std::optional<CurveBoundary>(on_line(*l, t)) : std::nullopt;
    };
    const CurveResult r = curve(c.motion, as(c.lower), as(c.upper), c.T);
    EXPECT_EQ(r.error, 0) << c.what << ": " << text(r, exact.P, exact.Q);
    check("lines in the tails", r, exact.P, exact.Q, worst);
    if (exact.Q >= 1E-12) {
      EXPECT_LE(relative_error(r.Q, exact.Q), 1E-11) << c.what;
    }
    EXPECT_LE(relative_error(r.P, exact.P), 1E-11) << c.what;
  }
  worst.print();
}

// Late windows [A, B]: straight lines as knots (one segment and five) and as
// functions against the engine's lines over the same window, which
// conditions on W(A) in its own way.
TEST(Curve, WindowsAsTheEngine) {
  struct Case {
    CurveMotion motion;
    std::optional<StraightLine> lower, upper;
    double A, B;
  };
  const Case cases[] = {
      {{0, 1, 0}, std::nullopt, StraightLine{1, 0.5}, 0.5, 2},
      {{0.25, 1.5, -0.5}, StraightLine{-2, 0.25}, std::nullopt, 1, 1.5},
      {{0, 1, 0}, StraightLine{-1.5, 0}, StraightLine{1, 0.25}, 0.25, 3},
      {{0, 1, 0}, std::nullopt, StraightLine{3, -0.5}, 2, 2.5},  // P about 0.55 from W(2)
  };
  WorstErrors worst;
  for (const auto& c : cases) {
    const BrownianProcess process{false, c.motion.drift, c.motion.scale, c.motion.start, 0.0, 1.0};
    const auto exact = general(process, c.lower, c.upper, c.A, c.B);
    auto as = [&](const std::optional<StraightLine>& l, const std::vector<double>& t) {
      return l ? std::optional<CurveBoundary>(on_line(*l, t)) : std::nullopt;
    };
    const double L = c.B - c.A;
    for (const std::vector<double>& t :
         {std::vector<double>{c.A, c.B}, std::vector<double>{c.A, c.A + 0.1 * L, c.A + 0.3 * L,
                                                             c.A + 0.5 * L, c.A + 0.8 * L, c.B}}) {
      const CurveResult r = curve(c.motion, as(c.lower, t), as(c.upper, t), c.A, c.B, 1E-10);
      EXPECT_EQ(r.error, 0) << text(r, exact.P, exact.Q);
      check("windows as knots", r, exact.P, exact.Q, worst);
      EXPECT_LE(relative_error(r.P, exact.P), 1E-11) << text(r, exact.P, exact.Q);
      EXPECT_LE(relative_error(r.Q, exact.Q), 1E-11) << text(r, exact.P, exact.Q);
    }
  }
  worst.print();
  // the boundary before A does not count, nor do knots outside [A, B]
  const auto dip = knots({0, 0.5, 1, 2}, {1, -5, 1, 1});
  const CurveResult late = curve({}, std::nullopt, dip, 1.0, 2.0, 1E-9);
  const auto level = general({}, std::nullopt, StraightLine{1, 0}, 1.0, 2.0);
  EXPECT_LE(relative_error(late.P, level.P), 1E-11) << text(late, level.P, level.Q);
  EXPECT_EQ(curve({}, std::nullopt, dip, 1.0, 1.0, 1E-9).error, kCurveInput);
  EXPECT_EQ(curve({}, std::nullopt, dip, 0.5, 2.5, 1E-9).error, kCurveInput);
}

// The upper boundary of the method of images: the root in x of
// log sum w_i exp((x theta_i - theta_i^2/2)/t) = 0, min theta_i/2 at t = 0.
struct Images {
  int count;
  const double *w, *theta;
  double operator()(double t) const {
    double least = theta[0];
    for (int i = 1; i < count; ++i) least = std::min(least, theta[i]);
    if (t <= 0.0) return 0.5 * least;
    auto log_sum = [&](double x) {
      double top = -INFINITY, e[3];
      for (int i = 0; i < count; ++i) {
        e[i] = std::log(w[i]) + (x * theta[i] - 0.5 * theta[i] * theta[i]) / t;
        top = std::max(top, e[i]);
      }
      double s = 0.0;
      for (int i = 0; i < count; ++i) s += std::exp(e[i] - top);
      return top + std::log(s);
    };
    boost::math::tools::eps_tolerance<double> tolerance(52);
    std::uintmax_t iterations = 200;
    const auto root = boost::math::tools::toms748_solve(log_sum, -1E3, 1E3, tolerance, iterations);
    return 0.5 * (root.first + root.second);
  }
  // psi' = -F_t/F_x for F(x, t) = sum_i w_i exp((x theta_i - theta_i^2/2)/t)
  double derivative(double t) const {
    if (t <= 0.0) return 0.0;
    const double x = (*this)(t);
    double ft = 0.0, fx = 0.0;
    for (int i = 0; i < count; ++i) {
      const double a = (x * theta[i] - 0.5 * theta[i] * theta[i]) / t;
      const double e = w[i] * std::exp(a);
      ft -= e * a / t;
      fx += e * theta[i] / t;
    }
    return -ft / fx;
  }
};

// Image boundaries as functions, T from 0.05 to 10, to rtol 1E-6 and 1E-9,
// the derivative given and differenced: the estimate holds on every row and
// the tolerance is met.
TEST(Curve, ImageBoundaries) {
  for (const bool given : {true, false})
    for (const double rtol : {1E-6, 1E-9}) {
      WorstErrors worst;
      for (const auto& c : curve_reference::kImageCases) {
        const Images psi{c.count, c.w, c.theta};
        CurveBoundary b{{}, {}, psi};
        if (given) b.df = [psi](double t) { return psi.derivative(t); };
        const CurveResult r = curve({}, std::nullopt, b, c.T, rtol);
        const std::string family = std::to_string(c.count) + " images, derivative " +
                                   (given ? "given" : "differenced") + ", rtol " +
                                   (rtol == 1E-6 ? "1E-6" : "1E-9");
        check(family, r, c.P, c.Q, worst);
        EXPECT_EQ(r.error, 0) << text(r, c.P, c.Q);
        EXPECT_LE(relative_error(r.P, c.P), rtol) << text(r, c.P, c.Q);
        EXPECT_LE(relative_error(r.Q, c.Q), rtol) << text(r, c.P, c.Q);
      }
      worst.print();
    }
}

// Two curved sides (no exact table): the Volterra equations from 0 against
// the knot recursion over the window from 1E-7 (the same probability to far
// below 1E-20: no path crosses a boundary 0.9 away by then), independent
// methods agreeing within the sum of their estimates.
TEST(Curve, TwoCurvedSidesAgreeAcrossMethods) {
  const CurveBoundary lower{{}, {}, [](double t) { return -1.0 - 0.5 * std::sqrt(t); }};
  const CurveBoundary upper{{}, {}, [](double t) { return 1.0 + 0.5 * std::sqrt(t); }};
  const CurveMotion motion{0.7, 1.3, 0.2};
  const CurveResult v = curve(motion, lower, upper, 0.0, 2.0, 1E-9);
  const CurveResult l = curve(motion, lower, upper, 1E-7, 2.0, 1E-6);
  EXPECT_EQ(v.error, 0) << text(v, l.P, l.Q);
  EXPECT_EQ(l.error, 0) << text(l, v.P, v.Q);
  EXPECT_LE(std::abs(v.P - l.P), v.errorP + l.errorP) << text(v, l.P, l.Q);
  EXPECT_LE(std::abs(v.Q - l.Q), v.errorQ + l.errorQ) << text(v, l.P, l.Q);
  EXPECT_LE(v.errorQ, 1E-9 * v.Q);
}

// A tolerance neither method meets (1E-12, the floor of the Volterra
// equations' estimate): error 152 with the more accurate answer, whose
// estimate holds.
TEST(Curve, ToleranceBeyondReach) {
  const auto& c = curve_reference::kImageCases[1];
  const Images psi{c.count, c.w, c.theta};
  const CurveResult r = curve({}, std::nullopt, CurveBoundary{{}, {}, psi}, c.T, 1E-12);
  EXPECT_EQ(r.error, kCurveTolerance);
  EXPECT_LE(std::abs(r.P - c.P), r.errorP) << text(r, c.P, c.Q);
  EXPECT_LE(std::abs(r.Q - c.Q), r.errorQ) << text(r, c.P, c.Q);
  EXPECT_LE(relative_error(r.Q, c.Q), 1E-11) << text(r, c.P, c.Q);
}

// 1E-12 with the derivative given: the floor of the estimate is then the
// sums' rounding alone, and the image rows meet it (at n = 512).
TEST(Curve, TwelveDigitsWithTheDerivative) {
  for (const std::size_t row : {std::size_t(1), std::size_t(12)}) {
    const auto& c = curve_reference::kImageCases[row];
    const Images psi{c.count, c.w, c.theta};
    const CurveResult r = curve(
        {}, std::nullopt, CurveBoundary{{}, {}, psi, [psi](double t) { return psi.derivative(t); }},
        c.T, 1E-12);
    EXPECT_EQ(r.error, 0) << text(r, c.P, c.Q);
    EXPECT_LE(std::abs(r.P - c.P), r.errorP) << text(r, c.P, c.Q);
    EXPECT_LE(std::abs(r.Q - c.Q), r.errorQ) << text(r, c.P, c.Q);
  }
}

// Piecewise-linear upper boundaries of two and three segments, also as the
// boundary of the general motion after the inverse reduction.
TEST(Curve, PiecewiseLinear) {
  WorstErrors worst;
  auto run = [&](const std::string& family, const curve_reference::KnotCase& c) {
    std::vector<double> t(c.t, c.t + c.count), b(c.b, c.b + c.count);
    const CurveResult r = curve({}, std::nullopt, knots(t, b), t.back());
    EXPECT_EQ(r.error, 0) << text(r, c.P, c.Q);
    EXPECT_EQ(r.steps, c.count - 1);
    check(family, r, c.P, c.Q, worst);
    // X = 0.25 + 0.5 t + 2 W below 0.25 + 0.5 t + 2 b(t) is W below b(t)
    const CurveMotion motion{0.5, 2.0, 0.25};
    for (std::size_t i = 0; i < t.size(); ++i) b[i] = 0.25 + 0.5 * t[i] + 2.0 * b[i];
    check(family + " motion", curve(motion, std::nullopt, knots(t, b), t.back()), c.P, c.Q, worst);
  };
  for (const auto& c : curve_reference::kTwoSegmentCases) run("two segments", c);
  for (const auto& c : curve_reference::kThreeSegmentCases) run("three segments", c);
  // 101 knots of 1 + 0.3 t + 0.2 sin 3t at t = i/100: P by the lattice
  // recursion of precise/reference/make_knots100.py, Richardson's table to 2E-14
  CurveBoundary hundred;
  for (int i = 0; i <= 100; ++i) {
    hundred.t.push_back(i / 100.0);
    hundred.b.push_back(1.0 + 0.3 * (i / 100.0) + 0.2 * std::sin(3.0 * (i / 100.0)));
  }
  const double P = 0.8188392709095065;
  const CurveResult r = curve({}, std::nullopt, hundred, 1.0, 1E-9);
  EXPECT_EQ(r.error, 0) << text(r, P, 1.0 - P);
  EXPECT_EQ(r.steps, 100);
  check("100 segments", r, P, 1.0 - P, worst);
  // uneven knots with steep short segments (make_knots100.py's STEEP): the
  // swept values need panels finer than sqrt(dt)
  const struct {
    std::vector<double> t, b;
    double P;
  } steep[] = {{{0.0, 0.33921651187002555, 0.7775700137794653, 0.7887906261408234, 1.0},
                {1.9546516623714534, 1.033341592111117, 1.0422189085883224, 1.914875210343829,
                 1.5596778650147445},
                0.76244618136486797},
               {{0.0, 0.023436988300686395, 0.11213430032598964, 0.2505577215213992, 0.5},
                {1.6218876550964971, 0.9215828926487539, 1.270964424836785, 1.7347119943031513,
                 0.4974472392799502},
                0.71936091303758509}};
  for (const auto& c : steep) {
    const CurveResult s = curve({}, std::nullopt, knots(c.t, c.b), c.t.back(), 1E-9);
    EXPECT_EQ(s.error, 0) << text(s, c.P, 1.0 - c.P);
    check("steep segments", s, c.P, 1.0 - c.P, worst);
  }
  worst.print();
}

// A constant band, then two parallel lines: two-sided knots, the bridge
// between two lines in the second segment.
TEST(Curve, BandThenLines) {
  WorstErrors worst;
  for (const auto& c : curve_reference::kBandCases) {
    const double end = c.d * (c.T - c.t1);
    const auto lower = knots({0, c.t1, c.T}, {-c.c, -c.c, -c.c + end});
    const auto upper = knots({0, c.t1, c.T}, {c.c, c.c, c.c + end});
    const CurveResult r = curve({}, lower, upper, c.T);
    EXPECT_EQ(r.error, 0) << text(r, c.P, c.Q);
    check("band then lines", r, c.P, c.Q, worst);
  }
  worst.print();
}

TEST(Curve, ExcludedStartsAndErrors) {
  const auto up = knots({0, 1}, {1, 1});
  struct Case {
    const char* what;
    CurveMotion motion;
    std::optional<CurveBoundary> lower, upper;
    double T, rtol;
    double P, Q;
    int error;
  };
  const Case cases[] = {
      {"start on the boundary", {0, 1, 1}, std::nullopt, up, 1, 1E-9, 0, 1, 0},
      {"boundaries meet at a knot",
       {},
       knots({0, 0.5, 1}, {-1, 1.5, -1}),
       knots({0, 1}, {1, 1}),
       1,
       1E-9,
       0,
       1,
       0},
      {"function below the start",
       {},
       std::nullopt,
       CurveBoundary{{}, {}, [](double t) { return t - 0.5; }},
       1,
       1E-9,
       0,
       1,
       0},
      {"no boundary", {}, std::nullopt, std::nullopt, 1, 1E-9, kNaN, kNaN, kCurveInput},
      {"horizon zero", {}, std::nullopt, up, 0, 1E-9, kNaN, kNaN, kCurveInput},
      {"knots short of T", {}, std::nullopt, up, 2, 1E-9, kNaN, kNaN, kCurveInput},
      {"knots not increasing",
       {},
       std::nullopt,
       knots({0, 0.5, 0.5, 1}, {1, 1, 1, 1}),
       1,
       1E-9,
       kNaN,
       kNaN,
       kCurveInput},
      {"knot value not finite",
       {},
       std::nullopt,
       knots({0, 1}, {1, kNaN}),
       1,
       1E-9,
       kNaN,
       kNaN,
       kCurveInput},
      {"sizes differ", {}, std::nullopt, knots({0, 1}, {1}), 1, 1E-9, kNaN, kNaN, kCurveInput},
      {"function not finite",
       {},
       std::nullopt,
       CurveBoundary{{}, {}, [](double t) { return 1 / (t - 0.5) + 3; }},
       1,
       1E-9,
       kNaN,
       kNaN,
       kCurveInput},
      {"scale zero", {0, 0, 0}, std::nullopt, up, 1, 1E-9, kNaN, kNaN, kCurveInput},
      {"drift NaN", {kNaN, 1, 0}, std::nullopt, up, 1, 1E-9, kNaN, kNaN, kCurveInput},
      {"rtol too small", {}, std::nullopt, up, 1, 1E-15, kNaN, kNaN, kCurveInput},
      {"rtol NaN", {}, std::nullopt, up, 1, kNaN, kNaN, kNaN, kCurveInput},
  };
  for (const auto& c : cases) {
    const CurveResult r = curve(c.motion, c.lower, c.upper, c.T, c.rtol);
    EXPECT_EQ(r.error, c.error) << c.what;
    if (std::isnan(c.P)) {
      EXPECT_TRUE(std::isnan(r.P) && std::isnan(r.Q)) << c.what;
    } else {
      EXPECT_EQ(r.P, c.P) << c.what;
      EXPECT_EQ(r.Q, c.Q) << c.what;
      EXPECT_EQ(r.errorP, 0.0) << c.what;
    }
  }
  // a step of 1E-9 at t = 0.5 needs too fine a value grid: said, not guessed
  const CurveResult tiny = curve({}, std::nullopt, knots({0, 0.5, 0.5 + 1E-9, 1}, {1, 1, 2, 2}), 1);
  EXPECT_EQ(tiny.error, kCurveTolerance);
  EXPECT_TRUE(std::isnan(tiny.P) && std::isnan(tiny.Q));
  EXPECT_EQ(tiny.errorP, INFINITY);
  // a step of 1E-6 there is resolved: the level 1 as four knots
  const CurveResult short_step =
      curve({}, std::nullopt, knots({0, 0.5, 0.5 + 1E-6, 1}, {1, 1, 1, 1}), 1);
  const auto level = general({}, std::nullopt, StraightLine{1, 0}, 0, 1);
  EXPECT_EQ(short_step.error, 0);
  EXPECT_LE(relative_error(short_step.P, level.P), 1E-12);
  // knots beyond [0, T] are cut to it: the line's probability over [0, 1]
  const CurveResult wide = curve({}, std::nullopt, knots({-1, 3}, {0.5, 2.5}), 1);
  const auto line = general({}, std::nullopt, StraightLine{1, 0.5}, 0, 1);
  EXPECT_EQ(wide.steps, 1);
  EXPECT_LE(relative_error(wide.P, line.P), 1E-15);
}

// The scale c of the parametric boundary c (1 + 0.5 sqrt(t + 1)), as a
// function and as 33 knots, recovered from its own P and Q; a line's

// The first passage per side: straight lines as functions against the
// engine's first-passage densities and distributions (one line, a band of
// two sloped lines with a motion), and the image boundaries' density
// -dP/dT and F = Q: the estimates hold, the tolerance is met.
TEST(Curve, FirstPassagePerSide) {
  const LineCase lines[] = {
      {{0, 1, 0}, std::nullopt, StraightLine{1, 0.5}, 1},
      {{0.5, 2, 0.25}, StraightLine{-1, 0.25}, std::nullopt, 1.5},
      {{-0.5, 1.5, 0.125}, StraightLine{-0.75, -0.5}, StraightLine{1.25, 0.75}, 3},
      {{0, 1, 0}, StraightLine{-1, 0}, StraightLine{1, 0}, 0.4},
  };
  WorstErrors worst;
  auto held = [&](const std::string& what, double value, double error, double exact) {
    EXPECT_LE(std::abs(value - exact), error) << what << " " << value << " vs " << exact;
    EXPECT_LE(relative_error(value, exact), 1E-9) << what << " " << value << " vs " << exact;
    worst.add(what, relative_error(value, exact), std::to_string(value));
  };
  for (const auto& c : lines) {
    const CurvePassage r =
        curve_passage(c.motion, as_function(c.lower), as_function(c.upper), c.T, 1E-9);
    EXPECT_EQ(r.error, 0);
    const FirstPassage exact(
        BrownianProcess{false, c.motion.drift, c.motion.scale, c.motion.start, 0.0, 1.0}, c.lower,
        c.upper);
    for (const Exit side : {Exit::lower, Exit::upper}) {
      const int i = side == Exit::upper ? 1 : 0;
      if (!(i == 1 ? c.upper : c.lower)) continue;
      held("lines: density", r.density[i], r.errorDensity[i], exact.density(side, c.T));
      held("lines: F", r.F[i], r.errorF[i], exact.distribution(side, c.T).F);
    }
  }
  for (const auto& c : curve_reference::kImageCases) {
    const Images psi{c.count, c.w, c.theta};
    const CurvePassage r = curve_passage({}, std::nullopt, CurveBoundary{{}, {}, psi}, c.T, 1E-9);
    EXPECT_EQ(r.error, 0);
    // -dP/dT of P = Phi(psi/sqrt T) - sum_i w_i Phi((psi - theta_i)/sqrt T)
    const double x = psi(c.T), dx = psi.derivative(c.T), s = std::sqrt(c.T);
    auto rate = [&](double y) { return phi(y / s) * (dx / s - y / (2.0 * c.T * s)); };
    double density = -rate(x);
    for (int i = 0; i < c.count; ++i) density += c.w[i] * rate(x - c.theta[i]);
    held("images: density", r.density[1], r.errorDensity[1], density);
    held("images: F", r.F[1], r.errorF[1], c.Q);
    EXPECT_EQ(r.F[0], 0.0);
  }
  worst.print();
  // no time yet, a start outside, a horizon not finite
  const CurveBoundary level{{}, {}, [](double) { return 1.0; }};
  EXPECT_EQ(curve_passage({}, std::nullopt, level, 0.0).F[1], 0.0);
  EXPECT_EQ(curve_passage({0, 1, 2}, std::nullopt, level, 1.0).density[1], 0.0);
  EXPECT_EQ(curve_passage({}, std::nullopt, level, INFINITY).error, kCurveInput);
}

// intercept from the engine's probability; the failures.
TEST(Curve, SolveForAParameter) {
  struct Case {
    bool function;
    bool crossing;
    double c;
  };
  const Case cases[] = {
      {true, false, 1.25}, {true, true, 0.75}, {false, false, 2.0}, {false, true, 1.5}};
  for (const auto& k : cases) {
    auto boundary = [&](double c) {
      auto f = [c](double t) { return c * (1.0 + 0.5 * std::sqrt(t + 1.0)); };
      if (k.function) return CurveBoundary{{}, {}, f};
      CurveBoundary b;
      for (int i = 0; i <= 32; ++i) {
        b.t.push_back(2.0 * i / 32);
        b.b.push_back(f(b.t.back()));
      }
      return b;
    };
    const double rtol = k.function ? 1E-7 : 1E-9;  // functions: a few evaluations at 0.1 s
    auto evaluate = [&](double c) { return curve({}, std::nullopt, boundary(c), 2.0, rtol); };
    const CurveResult at = evaluate(k.c);
    ASSERT_EQ(at.error, 0);
    const double level = k.crossing ? at.Q : at.P;
    const CurveSolution s = curve_solve(evaluate, k.crossing, level, 0.5, 3.0);
    EXPECT_EQ(s.error, 0);
    EXPECT_NEAR(s.value, k.c, 100 * rtol * k.c) << (k.function ? "function" : "knots");
    EXPECT_NEAR(k.crossing ? s.Q : s.P, level, 2 * rtol * level);
  }
  // W below c + 0.5 t over [0, 1]: the intercept of the engine's P = 0.5
  auto line = [](double c) { return curve({}, std::nullopt, knots({0, 1}, {c, c + 0.5}), 1.0); };
  const CurveSolution half = curve_solve(line, false, 0.5, 0.01, 10.0);
  EXPECT_EQ(half.error, 0);
  EXPECT_NEAR(general({}, std::nullopt, StraightLine{half.value, 0.5}, 0, 1).P, 0.5, 1E-12);
  EXPECT_EQ(curve_solve(line, false, 0.5, 2.0, 10.0).error, kCurveRange);  // P > 0.5 there
  EXPECT_EQ(curve_solve(line, false, 1.0, 0.01, 10.0).error, kCurveRange);
  EXPECT_EQ(curve_solve(line, false, kNaN, 0.01, 10.0).error, kCurveRange);
  EXPECT_EQ(curve_solve(line, false, 0.5, 10.0, 0.01).error, kCurveRange);
  auto broken = [](double c) {
    return curve({}, std::nullopt, CurveBoundary{{}, {}, [c](double) { return c > 3 ? kNaN : c; }},
                 1.0);
  };
  EXPECT_EQ(curve_solve(broken, false, 0.5, 0.01, 10.0).error, kCurveInput);
}

}  // namespace
}  // namespace bcross
