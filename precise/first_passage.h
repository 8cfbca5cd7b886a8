// The first passage of the motion X(t) = x + m t + s W(t) from time 0 out of
// the band between two constant levels lower < x < upper, or two lines
// c1 + d1 t < X(t) < c2 + d2 t (or below or above one level or line): for the
// exit time tau and the boundary hit,
//
//   f_lower(t), f_upper(t)   the defective densities (their integrals over
//                            t > 0 are the exit probabilities of each side),
//   F_side(t) = P{tau <= t, through side},  S_side(t) = P{t < tau < inf,
//   through side} = total_side - F_side(t),  1 - F_side(t),
//
// each computed in its own right, and log f_side(t).
//
// METHOD
// In units of s the start is n = (x - lower)/s above the lower level and
// f = (upper - x)/s below the upper one, width a = n + f, drift v = m/s. With
// u = t/a^2 and w = n/a the lower level's density has two series
// (Navarro and Fuss, "Fast and accurate calculations for first-passage times
// in Wiener diffusion models", J. Math. Psych. 53, 2009):
//   large time  f = (pi/a^2) exp(-v n - v^2 t/2) sum_k>=1 k sin(k pi w) exp(-k^2 pi^2 u/2),
//   small time  f = a (2 pi t^3)^-1/2 sum_k (n + 2 k a) exp(-v n - v^2 t/2 - (n + 2 k a)^2/(2t)),
// and the upper level's is the lower one's with v -> -v, n <-> f. The small
// time series is summed in pairs (the images k and -(k + 1)), each pair by
// expm1 of their exponents' difference, so that a start near the far level
// (f small) keeps its digits; every pair's exponentials are products of two,
// exp(-2 a n/t) and exp(-2 a f/t). sin(k pi w) is formed from the nearer of
// w and 1 - w, by the rotation through pi w (its sine and cosine by
// polynomials) where that is at least 1/64, and exp(-(k^2 - 1) pi^2 u/2) by
// the ratios of successive terms. The distribution functions come from the same two expansions
// integrated term by term (Blurton, Kesselmeier and Gondan, "Fast and
// accurate calculations for cumulative first-passage time distributions in
// Wiener diffusion models", J. Math. Psych. 56, 2012): S by the large time
// series with the factors 1/(v^2/2 + k^2 pi^2/(2 a^2)), F by the images,
// each image the two-term first-passage law of a drifted motion to a level,
// e^E Phi(-z) = exp(E - z^2/2) R(z)/sqrt(2 pi) with the Mills ratio R of
// precise/normal.h. The series for the density is the small-time one for
// u < 0.2, the large-time one above; for the distribution, F by the images
// (u < 0.2) or S by the eigenfunctions, the other as total - the first, unless
// that difference would cancel (the first above half the total), when the
// other series gives it directly. Where S would still lose more than a
// factor 1E3 to cancellation (S far below its total at short times, both
// series cancelling), S is the integral of the density over [t, infinity)
// by the adaptive Gauss-Kronrod driver of precise/quadrature.h.
// Number of terms: the truncation bounds of Navarro and Fuss and of Gondan,
// Blurton and Kesselmeier ("Even faster and even more accurate first-passage
// time densities and distributions for the Wiener diffusion model",
// J. Math. Psych. 60, 2014), here relative to the partial sum: the
// large-time tail of the density after K terms is at most twice the bound
// (K + 1) exp(-((K + 1)^2 - 1) pi^2 u/2) of the next term (the bounds'
// ratios fall with k and are below 1/2 from the first for u > 0.045; that of
// S at most exp(-(K^2 - 1) pi^2 u/2)/(pi^2 u), the integral bound,
// K >= 1/(pi sqrt u)), and the small-time tail after K pairs at most twice
// the bound (2K + 4) exp(-2 (K + 1)^2/u) of the next pair (successive pairs
// falling by half or more for u < 1); summation stops at the first K whose
// bound is below 2^-56 of the partial sum.
// Sloped lines. In units of W the band is -(b1 + a1 t) < W < b2 + a2 t; the
// projective time change tau = t/(1 + lambda t), lambda = (a1 + a2)/(b1 + b2),
// makes the lines parallel of slope delta = (a2 b1 - a1 b2)/(b1 + b2) for
// Y(tau) = W(t)/(1 + lambda t), whose covariance min(sigma, tau)
// (1 - lambda max(sigma, tau)) is that of a Brownian motion with an
// independent random drift N(0, -lambda) (lambda < 0, converging lines) or of
// a Brownian bridge to 0 at tau = 1/lambda (lambda > 0, diverging lines).
// Either way the first passage of Y - delta tau through the constant band
// is the constant-level density with drift -delta mixed over that Gaussian
// drift, in the closed form of the drift variability below with variance
// -lambda (for lambda > 0 the bridge's h-transform), and
// f_W(t) = f_Y(tau)/(1 + lambda t)^2, F_W(t) = F_Y(tau): no new series.
// F, S and the totals of sloped lines are integrals of f_Y over [0, tau] and
// [tau, end] by the adaptive Gauss-Kronrod driver of precise/quadrature.h
// (end = 1/lambda with tau = end - r^2, which removes the factor
// (1 - lambda tau)^-1/2 the bridge may keep there; end = infinity for
// converging lines, which meet where tau = infinity).
// One level: the closed forms of the engine's line (precise/precise.h), the
// level at distance n crossed by the drift -v: F = Q, 1 - F = P, and
// S = exp(-2 v n) P(-v) for a drift away from the level.
// The exit probabilities: total_lower = expm1(2 v f)/expm1(2 v a), written
// with the negative exponents for v > 0.
//
// ACCURACY
// Against exact values (mpmath, 40 digits, precise/reference/
// make_first_passage_cases.py: 810 rows, a = 1 and 2.5, v = 0, 1.5, -3,
// +-20, w = 0.01 to 0.99, u = t/a^2 from 1E-3 to 50, tails to exp(-1E4)),
// worst relative errors (printed by precise/first_passage_test.cpp):
//   density          u < 0.2  4.7E-14   0.2 to 3  6.9E-14   above 3  3.9E-14
//   F                         4.8E-14             1.8E-15            1.8E-15
//   S                         3.6E-14             6.9E-14            6.8E-14
//   total                     9.0E-15             1.8E-15            1.8E-15
//   log-density      1.1E-11 absolute at -9.8E3 (8 ulps of the value is the
//                    test's bound where 1E-12 absolute is below an ulp).
// S far below its total at short times (S < 1E-12 total, u < 0.2, a strong
// drift towards the other level; 34 of the 810 rows): 1.9E-14.
// F_lower + F_upper agrees with the engine's Q = general(...).Q over [0, t]
// to 4.6E-14 relative; against exact sums the error is the engine's (its
// band is accurate to 1E-13), this sum's within 5E-15.
// Sloped lines (precise/reference/make_first_passage_lines_cases.py, 102
// rows, converging and diverging lines, a start 1/64 from a line): density
// 5.6E-14, F 9.8E-14, S 1.0E-13, totals 1.2E-14, log-density 1.1E-13
// absolute; F_lower + F_upper against the engine's Q to 1E-13 (to an infinite
// horizon too). A distribution function of sloped lines costs three
// quadratures (about 3,000 evaluations of the series).
//
// Quantiles and sampling. quantile(side, p) is the time at which F of that
// side reaches p, by the engine's root finder (solve_monotone) on
// the smaller of F and S relative to the side's total. PassageSampler makes
// exact draws of (time, side) from uniforms on (0, 1) that the caller supplies:
//  - constant levels or one line: the side with its exit probability (the
//    closed form of the totals), then the time by inverting that side's
//    conditional F/total at a uniform level;
//  - converging lines (lambda < 0): the time-changed motion is a Brownian
//    motion whose drift is v + D with D ~ N(0, -lambda) drawn first, then a
//    draw of the constant band at that drift, t = tau/(1 - lambda tau);
//  - diverging lines (lambda > 0): the time-changed motion is a bridge to
//    e = v/lambda at tau = T = 1/lambda (in the band's frame). The outcome
//    (lower, upper, or never, t = infinity) is drawn with the exact totals;
//    the time given the side by rejection from the constant band's motion
//    of drift v = e/T conditioned on that side: a proposal tau < T is
//    accepted with probability h(tau)/M, h(tau) = sqrt(T/(T - tau))
//    exp(-(L - v tau)^2/(2 (T - tau))) the likelihood ratio of the bridge
//    at the exit through the level L, M its supremum over (0, T) (in
//    closed form: x = T - tau solves v^2 x^2 + x = (L - e)^2). Where the
//    acceptance rate total_bridge/(M total_band) is below 1/64 (the bridge's
//    end on or near that line), the time is the inverse of the exact
//    conditional F (quadratures) instead.
//
// ERRORS
// NaN in every result where an argument is NaN, the scale is not positive,
// both levels are infinite, the process is pinned, or the start is not
// strictly between the levels (lines: at time 0). t <= 0: density 0 (log
// -inf), F = 0; t = +infinity, or converging lines at or past their meeting
// time: density 0, F = total, S = 0.
#pragma once

#include <functional>

#include "precise/general.h"
#include "precise/solve.h"

namespace bcross {

enum class Exit { lower, upper };

// The defective distribution of one side at a time t.
struct ExitDistribution {
  double F;      // P{tau <= t, through this side}
  double S;      // P{t < tau < infinity, through this side}
  double total;  // P{tau < infinity, through this side} = F + S
  double rest;   // 1 - F = S + P{through the other side}
};

class FirstPassage {
 public:
  // The motion of `process` (not pinned) between the levels `lower` < start <
  // `upper`; lower may be -infinity or upper +infinity, not both.
  FirstPassage(const BrownianProcess& process, double lower, double upper);
  // The same between the lines lower(t) < X(t) < upper(t), either absent
  // (one line), not both; the start strictly between them.
  FirstPassage(const BrownianProcess& process, const std::optional<StraightLine>& lower,
               const std::optional<StraightLine>& upper);
  // The diffusion model of decisions: levels 0 and a, start w a, drift v, scale s.
  static FirstPassage decision(double a, double v, double w, double s = 1.0);

  double density(Exit side, double t) const;
  double log_density(Exit side, double t) const;
  ExitDistribution distribution(Exit side, double t) const;

  // The time at which F(t) of `side` is p: 0 for p = 0, +infinity for p =
  // total; error kFirstPassage where p is NaN or outside [0, total] (or the
  // problem is not valid).
  Solution quantile(Exit side, double p) const;

 private:
  FirstPassage(double near_lower, double near_upper, double drift, double scale);
  struct Side {
    double n, f, v;  // distance to this level, to the other, drift towards the other
  };
  Side side(Exit exit) const;
  ExitDistribution distribution_sloped(const Side& s, double t, bool rest = true) const;
  double time_scale() const;
  Solution conditional_time(Exit exit, double level, double total) const;
  friend class PassageSampler;
  double lower_, upper_;  // distances of the start in units of the scale (infinite: no level)
  double v_;              // drift in units of the scale (of the time-changed band for lines)
  double lambda_ = 0.0;   // the time change tau = t/(1 + lambda t) of sloped lines
  bool valid_;
};

// An exact draw (FirstPassage, METHOD): t is +infinity and side empty where
// the motion never leaves.
struct PassageDraw {
  double t;
  std::optional<Exit> side;
  int error;
};

// The draws of one problem from uniforms on (0, 1) that the caller supplies
// (each draw takes a varying number of them); the totals and bounds they
// need are computed once, here.
class PassageSampler {
 public:
  explicit PassageSampler(const FirstPassage& passage);
  PassageDraw operator()(const std::function<double()>& uniform) const;

 private:
  PassageDraw band(const FirstPassage& band, const std::function<double()>& uniform) const;
  PassageDraw bridge(Exit exit, const std::function<double()>& uniform) const;
  FirstPassage passage_;
  double total_[2];      // P{through the side} (lower, upper)
  double log_bound_[2];  // log M of the bridge's rejection per side
  bool reject_[2];       // the bridge's time by rejection (else by inversion)
};

// The diffusion model of decisions with a drift that varies between trials,
// N(v, sv^2), and a non-decision time t0: the response time t = t0 + tau,
// the response the level hit (upper at a, lower at 0), start w a, scale s.
//
// METHOD
// The density given the drift is exp(-v n - v^2 t/2) times a function of t
// alone (n the start's distance to the level), so the mixture over the drift
// is closed: f(t) = f(t | drift 0) exp((sv^2 n^2 - 2 v n - v^2 t)/(2 (1 + sv^2 t)))
// / sqrt(1 + sv^2 t), n = w a for the lower response and (1 - w) a for the
// upper one with v -> -v; f(t | drift 0) by FirstPassage.
//
// ACCURACY
// Against the closed form in mpmath, itself checked against mpmath's
// quadrature over the drift (precise/reference/make_first_passage_cases.py,
// 40 rows, sv from 0.25 to 4): as FirstPassage's densities (the test
// requires 1E-12 relative, log-densities 1E-12 absolute or 8 ulps).
//
// ERRORS
// NaN where an argument is NaN, a, s not positive, w outside (0, 1), sv < 0
// or t0 < 0. t <= t0: density 0, log-density -infinity.
struct DecisionModel {
  double a = 1.0, v = 0.0, w = 0.5, t0 = 0.0, sv = 0.0, s = 1.0;
  double sw = 0.0, st0 = 0.0;  // widths of the uniform start w +- sw/2 and time [t0, t0 + st0]
};

double decision_density(const DecisionModel& model, Exit response, double t);
double decision_log_density(const DecisionModel& model, Exit response, double t);

// A value with the error estimate of the quadratures that made it (0 where
// it is a closed form or a series).
struct Estimate {
  double value, error;
};

// The density with every variability, and the distribution function
// F(t) = P{response, RT <= t}. sw and st0 are averages over the uniform start
// and non-decision time by the Gauss-Kronrod driver of precise/quadrature.h
// (relative tolerance 1E-13; nested where both are given); F with sv > 0 is
// the integral of the density over time by the same driver; F with sv = 0 is
// FirstPassage's series. S(t) = P{response, t < RT < infinity} likewise, in
// its own right (never total - F): with sv by the density's integral over
// [t, infinity), with st0 the trials whose decision has not begun at t
// adding their whole probability. With sv and st0 together the window's
// average of F or S is one integral of the density against a weight (the
// integrals over the window and over time exchanged): milliseconds where
// nested quadratures took seconds.
// ACCURACY (besides FirstPassage's and the drift mixture's): against mpmath
// (make_first_passage_cases.py, each variability alone, 18 rows;
// make_first_passage_combined.py, two and all three at once, 80 rows, its
// eigenfunction and image forms agreeing to 1.5E-32 on 148 of its 160
// values, the other 12 by the images alone), worst relative errors of two
// and three at once: density 8.8E-15, F 1.1E-15 (sw with st0 at t = 20.6,
// a density of 5E-13), within their error estimates; F + S the response's
// probability to 1E-12.
// ERRORS: NaN as decision_density, and where w - sw/2 <= 0 or w + sw/2 >= 1,
// sw < 0 or st0 < 0.
Estimate decision_density_estimate(const DecisionModel& model, Exit response, double t);
Estimate decision_distribution(const DecisionModel& model, Exit response, double t);
Estimate decision_survival(const DecisionModel& model, Exit response, double t);

// The gradient of decision_log_density with respect to a, v, w, t0, sv, sw
// and st0. Without sw and st0 analytic: the mixture's factor differentiated
// in closed form, the density without drift by the derivatives of its series
// term by term (the same choice of series; the terms' k^2 factors only
// lengthen the sums, stopped at 2^-56 of each); the sw and st0 components
// there are the limits of the averages' derivatives at 0 (sw's 0 by
// symmetry, st0's half of t0's: the window [t0, t0 + st0] averages to its
// middle). With sw or st0 by differentiating under the integrals: the
// average of f grad log f over the start or the non-decision time, and the
// derivatives in w and sw (t0 and st0) from the integrand's values at the
// ends of the interval; a quadrature of all components at once, each to
// 1E-13 of the integral of its magnitude.
// Against mpmath's differentiation of the exact log-density
// (make_first_passage_cases.py, 60 rows, u from 1E-3 to 10, both sides of the
// series' switch): measured worst 8.8E-15 (relative, absolute below 1; the
// test requires 1E-9). With sw, st0 and for F against mpmath's
// differentiation of the exact averages (make_first_passage_gradients.py,
// 52 rows, its values good to some 12 digits): worst 7E-12, and 8E-11 for
// F's t0 derivative where f is 1E-13 of F (the reference's own limit).
// NaN as decision_log_density, where t <= t0 or the density is 0.
//
// decision_distribution_gradient: the derivatives of F(t) of
// decision_distribution (not of its log), under the integral
// F = int_0^(t - t0) f (t0's -f(t - t0)), then averaged as the density's;
// over the non-decision time as one integral of the density's components
// against the window's weight (as decision_distribution with sv and st0):
// 0.05-0.1 s with sw and st0, where nested quadratures took 8-16 s.
struct DecisionGradient {
  double a, v, w, t0, sv, sw, st0;
};
DecisionGradient decision_log_density_gradient(const DecisionModel& model, Exit response, double t);
DecisionGradient decision_distribution_gradient(const DecisionModel& model, Exit response,
                                                double t);

}  // namespace bcross
