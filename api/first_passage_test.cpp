// The first passage through the library: the engine's exact tables through
// the public types, the error numbers, the data's log-likelihood (the same
// for any number of threads) and sampling against the engine's own F.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "api/bcross.h"
#include "core/errors.h"
#include "precise/accuracy.h"
#include "precise/reference/first_passage_cases.h"
#include "precise/reference/first_passage_lines_cases.h"

namespace bcross {
namespace {

// Tests the public first-passage functions in three ways: against tables of exact values, against
// each other, and by drawing samples. The table tests bound relative errors, or absolute ones for
// logarithms. The sampling tests place both sides on one probability axis and measure the largest
// gap between the sample and the library's own distribution, so they rest on the table tests for
// the correctness of that distribution. Seeds are fixed and repeated calls with other thread
// counts must agree exactly.
Boundary boundary(Exit e) { return e == Exit::lower ? Boundary::lower : Boundary::upper; }

// The absolute floor of 1E-12 holds up to a size of about 563; beyond that a few units of rounding
// exceed it. A log-density of -1000 is allowed about 1.8E-12.
double log_tolerance(double exact) {
  return std::max(1E-12, 8.0 * std::numeric_limits<double>::epsilon() * std::fabs(exact));
}

TEST(FirstPassageLibrary, ExactTablesOfTheModel) {
  for (const auto& c : first_passage_reference::kCases) {
    const DecisionParameters m{.a = c.a, .v = c.v, .w = c.w};
    const Boundary b = boundary(c.side);
    const FirstPassageValue f = density(m, b, c.t), l = log_density(m, b, c.t);
    const FirstPassageValue F = distribution(m, b, c.t), S = survival(m, b, c.t);
    ASSERT_TRUE(f.ok() && l.ok() && F.ok() && S.ok());
    // Values below 1E-300 come close to the subnormal range, where relative accuracy is lost. The
    // log-density is still checked there, as it stays an ordinary number.
    if (c.density >= 1E-300) {
      EXPECT_LE(relative_error(f.value, c.density), 1E-12) << c.t;
    }
    EXPECT_LE(std::fabs(l.value - c.log_density), log_tolerance(c.log_density)) << c.t;
    if (c.F >= 1E-300) {
      EXPECT_LE(relative_error(F.value, c.F), 1E-12) << c.t;
    }
    if (c.S >= 1E-300) {
      EXPECT_LE(relative_error(S.value, c.S), 1E-12) << c.t;
    }
  }
  for (const auto& c : first_passage_reference::kDriftCases) {
    const DecisionParameters m{.a = c.a, .v = c.v, .w = c.w, .t0 = c.t0, .sv = c.sv};
    EXPECT_LE(relative_error(density(m, boundary(c.side), c.t).value, c.density), 1E-12);
    EXPECT_LE(std::fabs(log_density(m, boundary(c.side), c.t).value - c.log_density),
              log_tolerance(c.log_density));
  }
  for (const auto& c : first_passage_reference::kAveragedCases) {
    const DecisionParameters m{
        .a = c.a, .v = c.v, .w = c.w, .t0 = c.t0, .sv = c.sv, .sw = c.sw, .st0 = c.st0};
    const FirstPassageValue f = density(m, boundary(c.side), c.t);
    EXPECT_LE(relative_error(f.value, c.density), 1E-12);
    // The reported estimate must cover the actual error. The added 1E-13 allows for rounding where
    // the estimate itself is smaller than that.
    EXPECT_LE(std::fabs(f.value - c.density), f.error_estimate + 1E-13 * c.density);
    EXPECT_LE(relative_error(distribution(m, boundary(c.side), c.t).value, c.F), 1E-12);
  }
  for (const auto& c : first_passage_reference::kGradientCases) {
    const DecisionParameters m{.a = c.a, .v = c.v, .w = c.w, .t0 = c.t0, .sv = c.sv};
    const LogDensityGradient g = log_density_gradient(m, boundary(c.side), c.t);
    ASSERT_TRUE(g.ok());
    // The table has five derivatives; those in sw and st0 are not compared here.
    const double got[5] = {g.a, g.v, g.w, g.t0, g.sv};
    // Relative for derivatives larger than 1 and absolute below, so one near 0 is not held to an
    // impossible relative error: a derivative of 50 is allowed 5E-8.
    for (int i = 0; i < 5; ++i)
      EXPECT_LE(std::fabs(got[i] - c.gradient[i]), 1E-9 * std::max(1.0, std::fabs(c.gradient[i])))
          << i << " t=" << c.t;
  }
}

TEST(FirstPassageLibrary, ExactTablesOfSlopedLines) {
  for (const auto& c : first_passage_lines_reference::kCases) {
    const GeneralProblem g{.drift = c.drift,
                           .scale = c.scale,
                           .start = c.start,
                           .lower = Line{c.c1, c.d1},
                           .upper = Line{c.c2, c.d2}};
    const Boundary b = boundary(c.side);
    EXPECT_LE(relative_error(density(g, b, c.t).value, c.density), 1E-12) << c.t;
    // An absolute error in the log is a relative one in the density, so this asks about as much as
    // the line before.
    EXPECT_LE(std::fabs(log_density(g, b, c.t).value - c.log_density), 1E-12) << c.t;
    EXPECT_LE(relative_error(distribution(g, b, c.t).value, c.F), 1E-12) << c.t;
    EXPECT_LE(relative_error(survival(g, b, c.t).value, c.S), 1E-12) << c.t;
  }
}

TEST(FirstPassageLibrary, ErrorNumbers) {
  struct Case {
    DecisionParameters model;
    double t;
    int error;
  };
  // Each row breaks one rule and leaves the other fields at their defaults, so the refusal can
  // only come from that rule. The last row has a valid model and a NaN time.
  const Case cases[] = {
      {{.a = 0.0}, 1.0, kFirstPassageValue},
      {{.w = 1.0}, 1.0, kFirstPassageValue},
      {{.w = 0.1, .sw = 0.2}, 1.0, kFirstPassageValue},  // the start would reach 0
      {{.t0 = -0.1}, 1.0, kFirstPassageValue},
      {{.sv = -1.0}, 1.0, kFirstPassageValue},
      {{.st0 = std::numeric_limits<double>::infinity()}, 1.0, kFirstPassageValue},
      {{.v = std::nan("")}, 1.0, kFirstPassageValue},
      {{.s = 0.0}, 1.0, kFirstPassageValue},
      {{}, std::nan(""), kFirstPassageValue},
  };
  for (const Case& c : cases) {
    // Three functions are called per row because values and gradients are checked on separate
    // paths.
    const FirstPassageValue f = density(c.model, Boundary::lower, c.t);
    EXPECT_EQ(f.error, c.error);
    EXPECT_TRUE(std::isnan(f.value));
    EXPECT_EQ(survival(c.model, Boundary::upper, c.t).error, c.error);
    EXPECT_EQ(log_density_gradient(c.model, Boundary::upper, c.t).error, c.error);
  }
  // before t0 and at infinity: values, not errors
  EXPECT_EQ(density({.t0 = 0.5}, Boundary::upper, 0.25).value, 0.0);
  // Exactly at t0 no time has passed for the process, so the density is 0 and its log minus
  // infinity.
  EXPECT_EQ(log_density({.t0 = 0.5}, Boundary::upper, 0.5).value,
            -std::numeric_limits<double>::infinity());
  // With st0 > 0 the log is formed from an estimated density. Here that density is 0, and the
  // error estimate must come out as 0 and not as the NaN of 0/0.
  const FirstPassageValue early = log_density({.t0 = 0.5, .st0 = 0.2}, Boundary::upper, 0.4);
  EXPECT_EQ(early.value, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(early.error_estimate, 0.0);
  // Given unlimited time the process leaves for certain, and the upper side's share is then the
  // starting fraction, 0.3.
  EXPECT_EQ(
      distribution({.w = 0.3}, Boundary::upper, std::numeric_limits<double>::infinity()).value,
      0.3);
  EXPECT_FALSE(error_message(kFirstPassageValue).empty());
  EXPECT_TRUE(known_error(kFirstPassageValue));

  struct ProblemCase {
    GeneralProblem problem;
    int error;
  };
  // The pinned row has a valid line, so only the pinning can refuse it. The last row starts at -2,
  // below its lower line at -1.
  const ProblemCase problems[] = {
      {{.pinned = true, .upper = Line{1.0, 0.0}}, kNotAvailable},
      {{}, kNoLine},
      {{.scale = -1.0, .upper = Line{1.0, 0.0}}, kGeneralValue},
      {{.start = 1.0, .upper = Line{1.0, 0.0}}, kFirstPassageValue},  // on the line
      {{.start = -2.0, .lower = Line{-1.0, 0.0}}, kFirstPassageValue},
  };
  for (const ProblemCase& c : problems)
    EXPECT_EQ(density(c.problem, Boundary::upper, 1.0).error, c.error);
  // one line: the upper side's F is the engine's crossing probability
  const GeneralProblem one{.upper = Line{1.0, 0.0}};
  // By the reflection principle a driftless path reaches level 1 by time 1 with probability
  // erfc(1/sqrt 2), about 0.317.
  EXPECT_LE(relative_error(distribution(one, Boundary::upper, 1.0).value, std::erfc(1.0 / M_SQRT2)),
            1E-14);
  // A side without a line is no error: nothing leaves through it, so its density is 0.
  EXPECT_EQ(density(one, Boundary::lower, 1.0).value, 0.0);
}

// The data's log-likelihood: the sum of the log-densities, the gradient the
// sum of theirs, bit for bit the same on 1, 3 or 8 threads.
TEST(FirstPassageLibrary, LogLikelihoodOfData) {
  const DecisionParameters m{.a = 1.4, .v = 0.7, .w = 0.45, .t0 = 0.2, .sv = 0.5};
  // 5000 trials make five blocks, the last one short. Three threads must therefore share them
  // unevenly, and a request for eight is cut to five.
  const DecisionSample data = sample(m, 5000, 7);
  ASSERT_TRUE(data.ok());
  double sum = 0.0, sum_v = 0.0;
  for (std::size_t i = 0; i < data.times.size(); ++i) {
    sum += log_density(m, data.responses[i], data.times[i]).value;
    sum_v += log_density_gradient(m, data.responses[i], data.times[i]).v;
  }
  const LogLikelihood one = log_likelihood(m, data.times, data.responses, true, 1);
  ASSERT_TRUE(one.ok());
  // This loop adds trial by trial and the library block by block, so the sums may differ by
  // rounding and are not compared for equality.
  EXPECT_LE(relative_error(one.value, sum), 1E-13);
  // Scaled by the log-likelihood, because the derivatives have both signs and their sum can be
  // small through cancellation.
  EXPECT_LE(std::fabs(one.gradient.v - sum_v), 1E-10 * std::fabs(sum));
  for (int threads : {3, 8}) {
    const LogLikelihood many = log_likelihood(m, data.times, data.responses, true, threads);
    // Exact equality is meant: the blocks and the order in which they are added do not depend on
    // the thread count.
    EXPECT_EQ(many.value, one.value);
    EXPECT_EQ(many.gradient.a, one.gradient.a);
    EXPECT_EQ(many.gradient.sv, one.gradient.sv);
  }
  // the gradient against a central difference in a
  const double h = 1E-6;
  DecisionParameters up = m, down = m;
  up.a += h;
  down.a -= h;
  const double difference = (log_likelihood(up, data.times, data.responses, false).value -
                             log_likelihood(down, data.times, data.responses, false).value) /
                            (2 * h);
  EXPECT_LE(std::fabs(difference - one.gradient.a), 1E-5 * std::fabs(one.gradient.a));

  std::vector<double> early = data.times;
  // One such trial among 5000 is enough to make the whole sum minus infinity. The call still
  // succeeds, but the gradient is NaN.
  early[17] = 0.1;  // before t0: density 0
  const LogLikelihood impossible = log_likelihood(m, early, data.responses);
  EXPECT_TRUE(impossible.ok());
  EXPECT_EQ(impossible.value, -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(impossible.gradient.a) && std::isnan(impossible.gradient.t0));
  early[17] = std::nan("");
  EXPECT_EQ(log_likelihood(m, early, data.responses).error, kFirstPassageValue);
  // The first ten times leave out the NaN at index 17, so the refusal comes from the unequal
  // lengths alone.
  EXPECT_EQ(log_likelihood(m, std::span(early).first(10), data.responses).error,
            kFirstPassageValue);
  EXPECT_TRUE(log_likelihood({.st0 = 0.1}, data.times, data.responses, false).ok());
}

// Kolmogorov-Smirnov distance of a sample from the model's F, both responses
// on one axis: G = F_lower(t) for a lower response, P(lower) + F_upper(t)
// for an upper one, uniform on (0, 1) for a sample of the model.
double ks_distance(const DecisionParameters& m, const DecisionSample& s) {
  // Everything the lower side will ever receive, P(lower), which is where the upper responses
  // begin on the common axis.
  const double lower = survival(m, Boundary::lower, 0.0).value;
  std::vector<double> G;
  for (std::size_t i = 0; i < s.times.size(); ++i) {
    const double F = distribution(m, s.responses[i], s.times[i]).value;
    G.push_back(s.responses[i] == Boundary::lower ? F : lower + F);
  }
  std::sort(G.begin(), G.end());
  const double n = double(G.size());
  double D = 0.0;
  // The sample's distribution jumps from i/n to (i+1)/n at the i-th sorted value, so both ends of
  // the jump are compared. With n = 4 and a smallest G of 0.4 the gaps are 0.25 - 0.4 and 0.4 - 0,
  // and the distance is at least 0.4.
  for (std::size_t i = 0; i < G.size(); ++i)
    D = std::max({D, double(i + 1) / n - G[i], G[i] - double(i) / n});
  return D;
}

TEST(FirstPassageLibrary, SamplesFollowTheModel) {
  struct Case {
    DecisionParameters model;
    std::size_t n;
  };
  // The distribution is evaluated once per trial, so the models with spreads get fewer trials.
  // Their bound is wider in return: about 0.094 for 300 trials against 0.005 for 100000.
  const Case cases[] = {
      {{.a = 1.2, .v = 1.1, .w = 0.4, .t0 = 0.3}, 100000},
      {{.a = 2.0, .v = -3.0, .w = 0.8}, 20000},  // strong drift to the far boundary
      {{.a = 1.0, .v = 0.5, .w = 0.5, .sv = 1.0}, 2000},
      {{.a = 1.0, .v = 0.5, .w = 0.5, .sw = 0.3, .st0 = 0.2}, 300},
  };
  for (const Case& c : cases) {
    // The fixed seed gives the same sample on each run, so the 1% chance of exceeding the bound
    // cannot make the test fail now and then.
    const DecisionSample s = sample(c.model, c.n, 2026);
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(s.times.size(), c.n);
    // 1.63/sqrt(n): the distance a sample of the model exceeds with probability 1%
    EXPECT_LE(ks_distance(c.model, s), 1.63 / std::sqrt(double(c.n))) << c.n;
    EXPECT_GE(*std::min_element(s.times.begin(), s.times.end()), c.model.t0);
  }
  const DecisionParameters m{.a = 1.0, .v = 0.5};
  // 3000 trials are three blocks, so the second call does run on several threads.
  const DecisionSample one = sample(m, 3000, 5, 1), four = sample(m, 3000, 5, 4);
  EXPECT_EQ(one.times, four.times);
  EXPECT_EQ(one.responses, four.responses);
  EXPECT_NE(sample(m, 3000, 6).times, one.times);
  EXPECT_EQ(sample({.a = -1.0}, 10, 1).error, kFirstPassageValue);
}

// Kolmogorov-Smirnov distance of passages from the problem's F, bounded
// above: the sides on one axis as for the model (lower, then upper, then
// never), F evaluated at 1000 order statistics of each side and the points
// between bounded by their neighbours' values (F rises).
double ks_bound(const GeneralProblem& g, const PassageSample& s) {
  // Counts the paths that never leave as well; without them the sides' shares would be too large.
  const double n = double(s.times.size());
  double D = 0.0;
  std::size_t before = 0;  // the passages of the sides before this one
  double base = 0.0;       // and their probability
  for (const Boundary b : {Boundary::lower, Boundary::upper}) {
    std::vector<double> t;
    for (std::size_t i = 0; i < s.times.size(); ++i)
      if (s.sides[i] == b) t.push_back(s.times[i]);
    std::sort(t.begin(), t.end());
    // F at infinity, the probability of ever leaving through this side; it is below 1 even when
    // leaving is certain.
    const double total = distribution(g, b, HUGE_VAL).value;
    const std::size_t m = t.size();
    std::vector<std::size_t> grid;
    // The step is 1 up to 1999 passages, so small samples are evaluated in full; 45000 passages
    // are taken in steps of 45.
    for (std::size_t i = 0; i < m; i += std::max<std::size_t>(1, m / 1000)) grid.push_back(i);
    // The last passage must be on the grid, or those after the last grid point would have no upper
    // neighbour and go unchecked. With no passages the grid stays empty.
    if (m > 0 && grid.back() != m - 1) grid.push_back(m - 1);
    std::vector<double> F;
    for (std::size_t i : grid) F.push_back(distribution(g, b, t[i]).value);
    for (std::size_t j = 0; j < grid.size(); ++j) {
      // For a passage between two grid points the true F lies between these values. Using the
      // lower one against the sample's top and the upper one against its bottom can only enlarge
      // D, so a result under the limit proves the exact distance is under it too.
      const double lo = base + (j == 0 ? 0.0 : F[j - 1]), hi = base + F[j];
      // Starts just after the previous grid point, so each passage is compared once.
      const std::size_t from = j == 0 ? 0 : grid[j - 1] + 1;
      for (std::size_t i = from; i <= grid[j]; ++i) {
        const double at = double(before + i);
        D = std::max({D, (at + 1.0) / n - lo, hi - at / n});
      }
    }
    // After the side's last passage the sample's distribution stays flat while F still climbs to
    // the side's total, so the gap at the end is checked separately. It also covers a side with no
    // passages at all.
    D = std::max(D, base + total - double(before + m) / n);  // the side's share
    before += m;
    base += total;
  }
  return std::max(D, std::fabs(double(before) / n - base));  // the never-leaving share
}

TEST(FirstPassageLibrary, PassagesBetweenLinesFollowTheirDistribution) {
  struct Case {
    const char* name;
    GeneralProblem problem;
    std::size_t n;
  };
  auto lines = [](double c1, double d1, double c2, double d2, double drift) {
    GeneralProblem g;
    g.lower = Line{c1, d1};
    g.upper = Line{c2, d2};
    g.drift = drift;
    return g;
  };
  // exp(-2 * 1 * 0.5) = e^-1, so about 63% of the paths never cross, which tests passages without
  // a side.
  GeneralProblem one;
  one.upper = Line{1.0, 0.5};  // drift away from the line: it is crossed with probability e^-1
  // The converging lines meet at t = 2.5 / 0.7, about 3.57, so each path has left by then; between
  // diverging lines some paths never leave. In the third case the lower slope, 0.05, is a little
  // under the drift of 0.1, and in the fourth it equals it.
  const Case cases[] = {
      {"converging", lines(-1.0, 0.3, 1.5, -0.4, 0.2), 100000},
      {"diverging", lines(-0.5, -0.2, 1.0, 0.6, 0.1), 100000},
      {"diverging, the bridge's end near a line", lines(-0.5, 0.05, 1.0, 0.6, 0.1), 5000},
      {"diverging, the bridge's end on a line (inversion)", lines(-0.5, 0.1, 1.0, 0.6, 0.1), 1000},
      {"parallel", lines(-1.0, 0.25, 1.0, 0.25, -1.0), 20000},
      {"one line", one, 20000},
  };
  for (const Case& c : cases) {
    const PassageSample s = sample(c.problem, c.n, 2026);
    ASSERT_TRUE(s.ok()) << c.name;
    EXPECT_LE(ks_bound(c.problem, s), 1.63 / std::sqrt(double(c.n))) << c.name;
  }
  // The diverging pair, so that the comparison across threads includes paths without a side.
  const GeneralProblem g = cases[1].problem;
  const PassageSample one_thread = sample(g, 3000, 5, 1), four = sample(g, 3000, 5, 4);
  EXPECT_EQ(one_thread.times, four.times);
  EXPECT_EQ(one_thread.sides, four.sides);
  // The upper line stands at 1 at time 0, so a start of 2 lies outside it and the whole sample is
  // refused.
  GeneralProblem outside = g;
  outside.start = 2.0;
  EXPECT_EQ(sample(outside, 10, 1).error, kFirstPassageValue);
}

TEST(FirstPassageLibrary, QuantilesInvertTheDistribution) {
  GeneralProblem g;
  g.lower = Line{-1.0, 0.3};
  g.upper = Line{1.5, -0.4};
  g.drift = 0.2;
  GeneralProblem constant;
  constant.lower = Line{-1.0, 0.0};
  constant.upper = Line{0.5, 0.0};
  for (const GeneralProblem& p : {g, constant})
    for (const Boundary b : {Boundary::lower, Boundary::upper}) {
      // A quantile's level is a probability of leaving through this side, not a share of those
      // that do, so the levels are scaled by the side's total.
      const double total = distribution(p, b, HUGE_VAL).value;
      for (const double share : {1E-9, 0.3, 0.999999}) {
        // The shares reach from the far early tail to just short of the total, where F is nearly
        // flat and the time is hard to fix. The check therefore compares F at the returned time
        // with the level, not the times themselves.
        const FirstPassageValue t = quantile(p, b, share * total);
        ASSERT_TRUE(t.ok());
        EXPECT_LE(relative_error(distribution(p, b, t.value).value, share * total), 1E-12);
      }
      // The ends of the range: level 0 belongs to time 0 and the full total to infinity, even for
      // lines that meet at a finite time. Levels outside the range are errors.
      EXPECT_EQ(quantile(p, b, 0.0).value, 0.0);
      EXPECT_EQ(quantile(p, b, total).value, HUGE_VAL);
      EXPECT_EQ(quantile(p, b, total * 1.001).error, kFirstPassageValue);
      EXPECT_EQ(quantile(p, b, -0.1).error, kFirstPassageValue);
    }
}

}  // namespace
}  // namespace bcross
