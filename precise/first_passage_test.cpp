// The first passage between constant levels: the exact tables, the engine's
// crossing probability, one level as the limit of a far second one, the
// reflection X -> -X and the errors.
#include "precise/first_passage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "precise/accuracy.h"
#include "precise/reference/first_passage_cases.h"
#include "precise/reference/first_passage_combined.h"
#include "precise/reference/first_passage_gradients.h"
#include "precise/reference/first_passage_lines_cases.h"

namespace bcross {
namespace {

using first_passage_reference::kCases;

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string describe(const first_passage_reference::Case& c) {
  char text[160];
  std::snprintf(text, sizeof text, "%s a=%g v=%g w=%g t=%g (u=%g)",
                c.side == Exit::lower ? "lower" : "upper", c.a, c.v, c.w, c.t, c.t / (c.a * c.a));
  return text;
}

std::string region(const first_passage_reference::Case& c) {
  const double u = c.t / (c.a * c.a);
  if (u < 0.2) return "short times u < 0.2";
  if (u <= 3.0) return "u from 0.2 to 3";
  return "long times u > 3";
}

// 1E-12 absolute, or 8 ulps of a log-density too large for that to be representable.
double log_tolerance(double exact) {
  return std::max(1E-12, 8.0 * std::numeric_limits<double>::epsilon() * std::fabs(exact));
}

TEST(FirstPassage, ExactTables) {
  WorstErrors worst;
  for (const auto& c : kCases) {
    const FirstPassage fp = FirstPassage::decision(c.a, c.v, c.w);
    const std::string row = describe(c), where = region(c);
    const double d = fp.density(c.side, c.t);
    const double l = fp.log_density(c.side, c.t);
    const ExitDistribution e = fp.distribution(c.side, c.t);
    if (c.density >= 1E-300) {
      EXPECT_LE(relative_error(d, c.density), 1E-12) << row << " density " << d;
      worst.add("density, " + where, relative_error(d, c.density), row);
    }
    EXPECT_LE(std::fabs(l - c.log_density), log_tolerance(c.log_density)) << row << " log " << l;
    worst.add("log-density (absolute)", std::fabs(l - c.log_density), row);
    for (const auto& [name, got, exact] : {std::tuple{"F", e.F, c.F}, std::tuple{"S", e.S, c.S},
                                           std::tuple{"total", e.total, c.total}}) {
      if (exact < 1E-300) continue;
      // S far below its total at short times, where both series cancel (by quadrature)
      if (name == std::string("S") && exact < 1E-12 * c.total && c.t < 0.2 * c.a * c.a)
        worst.add("S below 1E-12 of its total, short times", relative_error(got, exact), row);
      EXPECT_LE(relative_error(got, exact), 1E-12)
          << row << " " << name << " " << got << " exact " << exact;
      worst.add(std::string(name) + ", " + where, relative_error(got, exact), row);
    }
  }
  worst.print();
}

struct Motion {
  double lower, upper, start, drift, scale;
};

// F_lower + F_upper is the probability of leaving the band by t, and
// S_lower + S_upper that of staying in it: the engine's Q and P over [0, t],
// to 1E-13, the accuracy of the engine's band (precise/two_lines.h). Where
// the two differ by more than 1E-14 the exact sums below show the engine's
// to be the one in error.
TEST(FirstPassage, SidesAddUpToTheCrossingProbability) {
  const Motion motions[] = {{-1.0, 1.5, 0.0, 0.0, 1.0},   {-0.5, 2.0, 0.25, 0.75, 0.5},
                            {0.0, 1.0, 0.5, -1.25, 1.0},  {0.0, 2.0, 0.02, 3.0, 1.0},
                            {0.0, 1.0, 0.99, 0.0, 1.0},   {-3.0, 3.0, 1.0, -2.0, 2.5},
                            {0.0, 0.25, 0.125, 0.5, 1.0}, {10.0, 12.0, 11.0, 0.0, 0.75}};
  double worst = 0.0;
  for (const Motion& m : motions) {
    const BrownianProcess p{.drift = m.drift, .scale = m.scale, .start = m.start};
    const FirstPassage fp(p, m.lower, m.upper);
    const double width = (m.upper - m.lower) / m.scale;
    for (double u : {0.002, 0.03, 0.1, 0.19, 0.21, 0.6, 2.0, 8.0}) {
      const double t = u * width * width;
      const auto s = general(p, StraightLine{m.lower, 0.0}, StraightLine{m.upper, 0.0}, 0.0, t);
      const ExitDistribution lo = fp.distribution(Exit::lower, t);
      const ExitDistribution hi = fp.distribution(Exit::upper, t);
      const double eQ = relative_error(lo.F + hi.F, s.Q);
      const double eP = s.P >= 1E-300 ? relative_error(lo.S + hi.S, s.P) : 0.0;
      EXPECT_LE(std::max(eQ, eP), 1E-13)
          << "lower " << m.lower << " upper " << m.upper << " x " << m.start << " m " << m.drift
          << " s " << m.scale << " t " << t;
      EXPECT_NEAR(lo.total + hi.total, 1.0, 4E-16);
      worst = std::max({worst, eQ, eP});
    }
  }
  std::printf("F_lower + F_upper against the engine's Q (and S against P): worst %.2e\n", worst);
}

// The rows where the engine's Q is off by 1E-14 or more, against the exact
// sum F_lower + F_upper (make_first_passage_cases.distribution, 40 digits).
TEST(FirstPassage, SidesAddUpToTheExactCrossingProbability) {
  struct Row {
    Motion m;
    double t, Q;
  };
  const Row rows[] = {
      {{-1.0, 1.5, 0.0, 0.0, 1.0}, 0.012500000000000001, 3.7440973842029071786e-19},
      {{0.0, 1.0, 0.5, -1.25, 1.0}, 0.002, 1.2213771596075880831e-28},
      {{0.0, 0.25, 0.125, 0.5, 1.0}, 0.000125, 1.0198668256142420007e-28},
      {{10.0, 12.0, 11.0, 0.0, 0.75}, 0.014222222222222221, 1.0178937947628684731e-28},
      {{-0.5, 2.0, 0.25, 0.75, 0.5}, 0.050000000000000003, 1.9675828820980397898e-12},
  };
  for (const Row& r : rows) {
    const BrownianProcess p{.drift = r.m.drift, .scale = r.m.scale, .start = r.m.start};
    const FirstPassage fp(p, r.m.lower, r.m.upper);
    const double Q = fp.distribution(Exit::lower, r.t).F + fp.distribution(Exit::upper, r.t).F;
    EXPECT_LE(relative_error(Q, r.Q), 1E-14) << r.m.lower << " " << r.m.upper << " " << r.t;
  }
}

// A second level far away (no path reaches it) leaves the one-level laws:
// the closed forms of one level against the two series.
TEST(FirstPassage, OneLevelIsTheLimitOfAFarSecondLevel) {
  for (double drift : {-1.5, 0.0, 0.8}) {
    const BrownianProcess p{.drift = drift, .start = 0.5};
    const FirstPassage one(p, 0.0, kInf), two(p, 0.0, 60.0);
    const FirstPassage one_up(p, -kInf, 1.0), two_up(p, -59.0, 1.0);
    for (double t : {0.01, 0.3, 1.0, 4.0}) {
      EXPECT_LE(relative_error(one.density(Exit::lower, t), two.density(Exit::lower, t)), 1E-13)
          << drift << " " << t;
      EXPECT_LE(relative_error(one_up.density(Exit::upper, t), two_up.density(Exit::upper, t)),
                1E-13)
          << drift << " " << t;
      const ExitDistribution a = one.distribution(Exit::lower, t);
      const ExitDistribution b = two.distribution(Exit::lower, t);
      EXPECT_LE(relative_error(a.F, b.F), 1E-13) << drift << " " << t;
      if (drift != 0.0) {  // without drift the far level is reached with probability 1/120
        EXPECT_LE(relative_error(a.S, b.S), 1E-13) << drift << " " << t;
        EXPECT_LE(relative_error(a.total, b.total), 1E-13) << drift << " " << t;
      }
      EXPECT_NEAR(one.log_density(Exit::lower, t), std::log(one.density(Exit::lower, t)), 1E-13);
      EXPECT_EQ(one.density(Exit::upper, t), 0.0);
      EXPECT_EQ(one.distribution(Exit::upper, t).F, 0.0);
    }
  }
}

// X -> -X exchanges the levels: the upper exit of (x, m) between (l, u) is
// the lower exit of (-x, -m) between (-u, -l).
TEST(FirstPassage, ReflectionExchangesTheSides) {
  const BrownianProcess p{.drift = 0.7, .scale = 1.3, .start = 0.2};
  const BrownianProcess q{.drift = -0.7, .scale = 1.3, .start = -0.2};
  const FirstPassage a(p, -1.0, 0.5), b(q, -0.5, 1.0);
  for (double t : {0.005, 0.05, 0.2, 1.0, 5.0}) {
    EXPECT_LE(relative_error(a.density(Exit::upper, t), b.density(Exit::lower, t)), 1E-14) << t;
    EXPECT_LE(relative_error(a.distribution(Exit::upper, t).F, b.distribution(Exit::lower, t).F),
              1E-14)
        << t;
  }
}

// Sloped lines: the exact table, and both sides together against the
// engine's two-line probability from time 0, to a finite time and to infinity.
TEST(FirstPassage, SlopedLines) {
  WorstErrors worst;
  for (const auto& c : first_passage_lines_reference::kCases) {
    const BrownianProcess p{.drift = c.drift, .scale = c.scale, .start = c.start};
    const FirstPassage fp(p, StraightLine{c.c1, c.d1}, StraightLine{c.c2, c.d2});
    char row[160];
    std::snprintf(row, sizeof row, "%s %g%+gt < %g%+gt%+gW t=%g",
                  c.side == Exit::lower ? "lower" : "upper", c.c1, c.d1, c.c2, c.d2, c.scale, c.t);
    const ExitDistribution e = fp.distribution(c.side, c.t);
    for (const auto& [name, got, exact] :
         {std::tuple{"density", fp.density(c.side, c.t), c.density}, std::tuple{"F", e.F, c.F},
          std::tuple{"S", e.S, c.S}, std::tuple{"total", e.total, c.total}}) {
      if (exact < 1E-300) continue;
      EXPECT_LE(relative_error(got, exact), 1E-12) << row << " " << name << " " << got;
      worst.add(std::string("sloped lines: ") + name, relative_error(got, exact), row);
    }
    const double l = fp.log_density(c.side, c.t);
    EXPECT_LE(std::fabs(l - c.log_density), log_tolerance(c.log_density)) << row << " log " << l;
    worst.add("sloped lines: log-density", std::fabs(l - c.log_density), row);
  }
  worst.print();
  const StraightLine lines[][2] = {{{-1.0, 0.5}, {1.5, -0.25}},   {{-0.5, -0.25}, {2.0, 0.5}},
                                   {{-2.0, 0.75}, {1.0, -0.125}}, {{-1.0, -1.0}, {1.0, 1.0}},
                                   {{-0.25, 0.0}, {3.0, 1.0}},    {{-1.5, 0.25}, {0.5, 2.0}}};
  const BrownianProcess p{.drift = 0.3, .scale = 1.5, .start = 0.2};
  for (const auto& [lower, upper] : lines) {
    const FirstPassage fp(p, lower, upper);
    for (double t : {0.05, 0.3, 1.0, 2.0, kInf}) {
      const auto s = general(p, lower, upper, 0.0, t);
      const double Q = fp.distribution(Exit::lower, t).F + fp.distribution(Exit::upper, t).F;
      EXPECT_LE(relative_error(Q, s.Q), 1E-13) << lower.c << " " << upper.c << " t " << t;
    }
  }
}

// The drift's variability in closed form, with a non-decision time.
TEST(FirstPassage, DecisionModelWithVariableDrift) {
  WorstErrors worst;
  for (const auto& c : first_passage_reference::kDriftCases) {
    const DecisionModel m{.a = c.a, .v = c.v, .w = c.w, .t0 = c.t0, .sv = c.sv};
    char row[120];
    std::snprintf(row, sizeof row, "%s a=%g v=%g sv=%g w=%g t0=%g t=%g",
                  c.side == Exit::lower ? "lower" : "upper", c.a, c.v, c.sv, c.w, c.t0, c.t);
    const double d = decision_density(m, c.side, c.t), l = decision_log_density(m, c.side, c.t);
    if (c.density >= 1E-300) {
      EXPECT_LE(relative_error(d, c.density), 1E-12) << row << " " << d;
      worst.add("model with sv: density", relative_error(d, c.density), row);
    }
    EXPECT_LE(std::fabs(l - c.log_density), log_tolerance(c.log_density)) << row << " " << l;
    worst.add("model with sv: log-density", std::fabs(l - c.log_density), row);
  }
  worst.print();
  // sv = 0 is the fixed drift; the time is shifted by t0; errors
  const DecisionModel fixed{.a = 1.5, .v = 0.5, .w = 0.3, .t0 = 0.25};
  EXPECT_EQ(decision_density(fixed, Exit::upper, 0.75),
            FirstPassage::decision(1.5, 0.5, 0.3).density(Exit::upper, 0.5));
  EXPECT_EQ(decision_density(fixed, Exit::lower, 0.25), 0.0);
  EXPECT_EQ(decision_log_density({.t0 = 0.5, .sv = 1.0}, Exit::lower, 0.4), -kInf);
  for (const DecisionModel& bad : {DecisionModel{.sv = -1.0}, DecisionModel{.t0 = -0.1},
                                   DecisionModel{.w = 1.0}, DecisionModel{.s = 0.0}})
    EXPECT_TRUE(std::isnan(decision_density(bad, Exit::lower, 1.0)));
}

// One row of the model's exact tables: the density and F to 1E-12 relative
// and within their error estimates (beside the series' own 1E-13), and S in
// its own right: with F it makes up the response's probability (S before any
// decision can have ended). The density's estimate is returned.
template <typename Row>
Estimate check_model_row(const DecisionModel& m, const Row& c, const std::string& family,
                         WorstErrors& worst) {
  char row[160];
  std::snprintf(row, sizeof row, "%s a=%g v=%g w=%g t0=%g sv=%g sw=%g st0=%g t=%g",
                c.side == Exit::lower ? "lower" : "upper", c.a, c.v, c.w, c.t0, c.sv, c.sw, c.st0,
                c.t);
  const Estimate d = decision_density_estimate(m, c.side, c.t);
  const Estimate F = decision_distribution(m, c.side, c.t);
  EXPECT_LE(relative_error(d.value, c.density), 1E-12) << row << " density " << d.value;
  EXPECT_LE(relative_error(F.value, c.F), 1E-12) << row << " F " << F.value;
  EXPECT_LE(std::fabs(d.value - c.density), d.error + 1E-13 * c.density) << row;
  EXPECT_LE(std::fabs(F.value - c.F), F.error + 1E-13 * c.F) << row;
  const Estimate S = decision_survival(m, c.side, c.t);
  const double total = decision_survival(m, c.side, 0.0).value;
  EXPECT_LE(relative_error(F.value + S.value, total), 1E-12) << row << " S " << S.value;
  worst.add(family + ": density", relative_error(d.value, c.density), row);
  worst.add(family + ": F", relative_error(F.value, c.F), row);
  return d;
}

// The start's and the non-decision time's variabilities by quadrature, and
// F with a variable drift (the density integrated over time, against
// mpmath's integral over the drift): the values, and error estimates that
// cover the actual errors (beside the series' own 1E-13).
TEST(FirstPassage, DecisionModelAveraged) {
  WorstErrors worst;
  for (const auto& c : first_passage_reference::kAveragedCases) {
    const DecisionModel m{
        .a = c.a, .v = c.v, .w = c.w, .t0 = c.t0, .sv = c.sv, .sw = c.sw, .st0 = c.st0};
    const Estimate d = check_model_row(m, c, "model averaged", worst);
    EXPECT_EQ(decision_density(m, c.side, c.t), d.value);
  }
  worst.print();
  const DecisionModel outside{.w = 0.1, .sw = 0.3};  // the start would reach the lower level
  EXPECT_TRUE(std::isnan(decision_distribution(outside, Exit::lower, 1.0).value));
  EXPECT_TRUE(std::isnan(decision_density_estimate({.st0 = -1.0}, Exit::lower, 1.0).value));
  EXPECT_TRUE(std::isnan(decision_survival(outside, Exit::lower, 1.0).value));
}

// The response's whole probability, S at t = 0, against its closed form
// exp(-2 v w a) expm1(-2 v (1 - w) a)/expm1(-2 v a) for the lower level.
TEST(FirstPassage, DecisionModelSurvivalStartsAtTheResponseProbability) {
  struct Case {
    double v, w;
  };
  for (const Case c : {Case{1.5, 0.3}, Case{-3.0, 0.9}, Case{20.0, 0.5}, Case{0.25, 0.01}}) {
    const DecisionModel m{.a = 1.5, .v = c.v, .w = c.w, .t0 = 0.2};
    const double lower = std::exp(-2.0 * c.v * c.w * m.a) *
                         std::expm1(-2.0 * c.v * (1.0 - c.w) * m.a) / std::expm1(-2.0 * c.v * m.a);
    EXPECT_LE(relative_error(decision_survival(m, Exit::lower, 0.1).value, lower), 1E-14) << c.v;
    EXPECT_LE(relative_error(decision_survival(m, Exit::upper, 0.2).value, 1.0 - lower), 1E-13);
    DecisionModel late = m;  // half the trials have not begun their decision at t0 + 0.1
    late.st0 = 0.2;
    const double S = decision_survival(late, Exit::lower, 0.3).value;
    const double F = decision_distribution(late, Exit::lower, 0.3).value;
    EXPECT_LE(relative_error(S + F, lower), 1E-12) << c.v;
    // long after every decision, and at infinity: F is the whole probability
    // (t - t0 - st0 rounded at 1E6 must not change the window's width)
    for (double t : {1E6, kInf})
      EXPECT_LE(relative_error(decision_distribution(late, Exit::lower, t).value, lower), 1E-14)
          << c.v << " t=" << t;
    EXPECT_EQ(decision_survival(late, Exit::lower, kInf).value, 0.0);
    EXPECT_EQ(decision_density(late, Exit::lower, kInf), 0.0);
  }
}

// The analytic gradient against mpmath's differentiation of the exact
// log-density: 1E-9 relative, or absolute below 1.
TEST(FirstPassage, DecisionModelGradient) {
  double worst[5] = {};
  const char* names[5] = {"a", "v", "w", "t0", "sv"};
  for (const auto& c : first_passage_reference::kGradientCases) {
    const DecisionModel m{.a = c.a, .v = c.v, .w = c.w, .t0 = c.t0, .sv = c.sv};
    const DecisionGradient g = decision_log_density_gradient(m, c.side, c.t);
    const double got[5] = {g.a, g.v, g.w, g.t0, g.sv};
    for (int i = 0; i < 5; ++i) {
      const double exact = c.gradient[i];
      const double error = std::fabs(got[i] - exact) / std::max(1.0, std::fabs(exact));
      EXPECT_LE(error, 1E-9) << names[i] << " " << (c.side == Exit::lower ? "lower" : "upper")
                             << " a=" << c.a << " v=" << c.v << " w=" << c.w << " t0=" << c.t0
                             << " sv=" << c.sv << " t=" << c.t << ": " << got[i] << " exact "
                             << exact;
      worst[i] = std::max(worst[i], error);
    }
  }
  for (int i = 0; i < 5; ++i) std::printf("gradient d/d%-2s worst %.2e\n", names[i], worst[i]);
  EXPECT_TRUE(std::isnan(decision_log_density_gradient({.t0 = 1.0}, Exit::lower, 0.5).v));
}

// The gradients with sw and st0 (of log f) and of F against mpmath's
// differentiation (make_first_passage_gradients.py): 1E-9 relative; a NaN
// in the table is a variability of 0, not differentiated.
TEST(FirstPassage, GradientsUnderTheIntegrals) {
  const char* names[7] = {"a", "v", "w", "t0", "sv", "sw", "st0"};
  double worst[2][7] = {};
  auto check = [&](int table, const auto& c, const DecisionGradient& g) {
    const double got[7] = {g.a, g.v, g.w, g.t0, g.sv, g.sw, g.st0};
    for (int i = 0; i < 7; ++i) {
      if (std::isnan(c.gradient[i])) continue;
      const double error = std::fabs(got[i] - c.gradient[i]) / std::fabs(c.gradient[i]);
      EXPECT_LE(error, 1E-9) << (table ? "F " : "log f ") << names[i] << " a=" << c.a
                             << " v=" << c.v << " w=" << c.w << " t0=" << c.t0 << " sv=" << c.sv
                             << " sw=" << c.sw << " st0=" << c.st0 << " t=" << c.t << ": " << got[i]
                             << " exact " << c.gradient[i];
      worst[table][i] = std::max(worst[table][i], error);
    }
  };
  for (const auto& c : first_passage_gradients::kDensityCases) {
    const DecisionModel m{c.a, c.v, c.w, c.t0, c.sv, 1.0, c.sw, c.st0};
    check(0, c, decision_log_density_gradient(m, c.side, c.t));
  }
  for (const auto& c : first_passage_gradients::kDistributionCases) {
    const DecisionModel m{c.a, c.v, c.w, c.t0, c.sv, 1.0, c.sw, c.st0};
    check(1, c, decision_distribution_gradient(m, c.side, c.t));
  }
  for (int table = 0; table < 2; ++table)
    for (int i = 0; i < 7; ++i)
      std::printf("%s d/d%-3s worst %.2e\n", table ? "F    " : "log f", names[i], worst[table][i]);
}

// Two variabilities at once and all three against mpmath's values
// (make_first_passage_combined.py: eigenfunction and image forms that agree
// to 1E-22): the density and F to 1E-12 relative and within their error
// estimates; F + S the response's probability. The worst per family.
TEST(FirstPassage, EveryVariabilityTogether) {
  WorstErrors worst;
  for (const auto& c : first_passage_combined::kCombinedCases) {
    const DecisionModel m{c.a, c.v, c.w, c.t0, c.sv, 1.0, c.sw, c.st0};
    std::string family = "model with";
    for (const auto& [name, x] :
         {std::pair{" sv", c.sv}, std::pair{" sw", c.sw}, std::pair{" st0", c.st0}})
      if (x > 0.0) family += name;
    check_model_row(m, c, family, worst);
  }
  worst.print();
}

TEST(FirstPassage, EdgesAndErrors) {
  const FirstPassage fp = FirstPassage::decision(1.0, 0.5, 0.4);
  EXPECT_EQ(fp.density(Exit::lower, 0.0), 0.0);
  EXPECT_EQ(fp.log_density(Exit::lower, -1.0), -kInf);
  EXPECT_EQ(fp.density(Exit::upper, kInf), 0.0);
  const ExitDistribution start = fp.distribution(Exit::upper, 0.0);
  EXPECT_EQ(start.F, 0.0);
  EXPECT_EQ(start.rest, 1.0);
  EXPECT_EQ(start.S, start.total);
  const ExitDistribution end = fp.distribution(Exit::lower, kInf);
  EXPECT_EQ(end.S, 0.0);
  EXPECT_EQ(end.F, end.total);
  const BrownianProcess bridge{.pinned = true};
  const FirstPassage invalid[] = {
      FirstPassage::decision(1.0, 0.5, 0.0),
      FirstPassage::decision(1.0, 0.5, 1.0),
      FirstPassage::decision(-1.0, 0.5, 0.5),
      FirstPassage::decision(1.0, NAN, 0.5),
      FirstPassage::decision(1.0, 0.5, 0.5, 0.0),
      FirstPassage({.start = 2.0}, 0.0, 1.0),  // the start outside the band
      FirstPassage({}, -kInf, kInf),           // no level
      FirstPassage(bridge, -1.0, 1.0),
      FirstPassage({.scale = -1.0}, -1.0, 1.0),
  };
  for (const FirstPassage& f : invalid) {
    EXPECT_TRUE(std::isnan(f.density(Exit::lower, 1.0)));
    EXPECT_TRUE(std::isnan(f.log_density(Exit::upper, 1.0)));
    EXPECT_TRUE(std::isnan(f.distribution(Exit::lower, 1.0).F));
  }
  EXPECT_TRUE(std::isnan(fp.density(Exit::lower, NAN)));
  // lines that meet at t = 2: every path has left by then
  const FirstPassage wedge({}, StraightLine{-1.0, 0.5}, StraightLine{1.0, -0.5});
  EXPECT_EQ(wedge.density(Exit::upper, 3.0), 0.0);
  const ExitDistribution lo = wedge.distribution(Exit::lower, 2.5);
  const ExitDistribution hi = wedge.distribution(Exit::upper, 2.0);
  EXPECT_EQ(lo.S, 0.0);
  EXPECT_EQ(lo.F, lo.total);
  EXPECT_NEAR(lo.total, 0.5, 1E-15);  // symmetric
  EXPECT_NEAR(lo.F + hi.F, 1.0, 1E-15);
}

}  // namespace
}  // namespace bcross
