// The Brownian motion X(t) = start + drift*t + scale*W(t) below an upper
// boundary u(t), above a lower boundary l(t), or between both, over [0, T],
// for boundaries that are not straight, in double precision:
//
//   P = P{ l(t) < X(t) < u(t) for every 0 <= t <= T },   Q = 1 - P,
//
// each computed directly (Q as a sum of positive crossing masses), with an
// estimate of the absolute error of each.
//
// A boundary is given either as knots (t_i, b_i), the piecewise-linear
// boundary through them (strictly increasing times covering [0, T]; the
// boundary is their linear interpolation), or as a function b(t), finite on
// [0, T].
//
// METHOD
//  1. The reduction W = (X - start - drift t)/scale maps a piecewise-linear
//     boundary to a piecewise-linear one with the same knots, and a function
//     to a function.
//  2. Knots. Let 0 = t_0 < ... < t_n = T be the union of both boundaries'
//     knots. Given the values W(t_k), the path between two knots is a
//     Brownian bridge, and the bridges are independent: P is the integral
//     over the inner values of the product of the transition densities and
//     of each segment's probability that its bridge stays inside (the bridge
//     product formula; Wang and Potzelberger 1997). Against one line that
//     probability is closed, 1 - exp(-2 a b/dt) for the distances a, b to
//     the line at the segment's ends; between two lines it is the engine's
//     pinned two-line probability (precise/general.h), or
//     1 - exp(-2 a_u b_u/dt) - exp(-2 a_l b_l/dt) where a double crossing
//     needs a bridge range above 5 sqrt(dt) (probability below 1E-19 of
//     the product). The integral is done as a forward recursion of the
//     killed density f_k on the values at t_k: f_k(y) = int f_{k-1}(x)
//     phi_dt(y - x) stay_k(x, y) dx, each value axis cut to the band (or to
//     10 standard deviations of W(t_k) on an open side, a mass below 1E-22)
//     and covered by panels of 10-point Gauss-Legendre rules no wider than
//     3 sqrt(dt) (dt the narrower adjacent step; the normal factor varies
//     fastest) and 3 sqrt(t_k) (the scale of the density itself); pairs
//     more than 10 sqrt(dt) apart are skipped (their factor is below 2E-22). The last segment is
//     not integrated over its end value: its probability of staying (and of crossing) from each x
//     is the engine's straight-line probability (precise/general.h), so one segment is exactly
//     that. Q is the sum over the segments of int f_{k-1}(x) q_k(x) dx with q_k the straight-line
//     crossing probability of segment k from x, positive terms throughout.
//     Near a boundary edge the panels are graded geometrically down to
//     dt/(2 a), where the stay factor rises from 0 to 1, a the largest
//     distance from the line at the segment's other end that a kept pair
//     can have: 10 sqrt(dt), plus the boundary's move over the step, plus
//     the pull of the density's tail |edge| dt/t_k. The quadrature error is
//     estimated by a second recursion on panels 1.5 times wider: the
//     difference of the two, the finer being far more accurate (the rules
//     converge geometrically in the panel width); P + Q = 1 bounds each
//     estimate by the other's plus the defect |1 - P - Q|. Every estimate
//     adds 1E-12 of its value, the accuracy of the straight-line pieces,
//     and 3E-23 per step, the most the cuts of the value axes can lose
//     (below Q = 1E-20 the relative accuracy goes: 1.6E-4 at 3.6E-20).
//  3. Functions. The function is replaced by its interpolant at n steps,
//     the piecewise-linear error an expansion led by h^2 (Borovkov and
//     Novikov 2005 bound it by O(h^2) for a bounded second derivative). The
//     steps are equal, or, where the bend is concentrated (the largest
//     sqrt |b''| on a pilot grid of 256 intervals above 4 times its mean),
//     equal in s = G(t), G the normalised integral of sqrt |b''| plus its
//     mean: equal shares of the interpolation error h^2 |b''|/8, half the
//     steps kept even. The map is the same at every level, so the steps
//     stay nested with fixed ratios. The sequence n = 8, 16, ..., 512 is
//     extrapolated (Richardson, Romberg's table on the exponents 2, 3,
//     4, ...); the estimate is twice the last change of the diagonal (once
//     was below the true error on one table row) plus the quadrature's,
//     which is computed at the level whose extrapolation meets the
//     tolerance (below it the extrapolation's dominates).
//
// ACCURACY
//   Worst true relative error per family against exact tables (mpmath,
//   precise/reference/make_curve_cases.py; precise/curve_test.cpp prints
//   them), the estimate at or above the true error on every row:
//     family                                 worst P    worst Q
//     straight lines, 5 knots (vs general)   4.5E-13    1.4E-13  (one segment: identical)
//     late windows, 1 and 5 knots             2.6E-15    9.1E-16
//     two segments (plain and motion)         3.1E-14    1.5E-14
//     three segments                          1.3E-13    1.0E-13
//     band then two lines                     1.7E-16    3.3E-16
//     two images, functions, rtol 1E-8        6.9E-9     2.6E-9
//     three images                            3.5E-8     1.2E-8
//   Image rows with T up to 1 meet rtol 1E-8 (one of eight excepted); those
//   at T = 3 and 10 end with error 152 at 512 steps, their estimates 4E-9
//   to 7E-8. The interpolation error falls as h^2 (ratios 4.00 from 16
//   steps on for the two-image boundary at T = 1); once h^2 is removed the
//   remainder is no clean power series, so the extrapolation gains slowly:
//   1E-9 takes 512 steps there (true error 1.4E-11, estimate 2.7E-10).
//   Cost: the recursion is O(n m b) for n steps, m nodes per value axis
//   (about 3.3 per sqrt(dt) over the band or 10 sqrt(t), plus the graded
//   layers) and b nodes within 10 sqrt(dt) of each other. With one line
//   the kernel between two bulk panels is factored through their centres'
//   distance and the nodes' offsets (22 exponentials per 100 pairs), and
//   1 - exp(-2ab/dt) is 1 where it rounds to 1: 100 equal knots on [0, 1]
//   about 45 to 55 ms with the estimate, a smooth function to 1E-6 85 to
//   90 ms, to 1E-9 about 0.55 s (bench/curve_bench.cpp).
//
// ERRORS
//   kCurveInput (151): no boundary, a horizon not positive and finite (a
//     window not 0 <= A < B finite), knots not strictly increasing, not
//     finite or not covering [0, T] ([A, B]), a function
//     value not finite, a drift, start or scale not finite, a scale not
//     positive, or rtol outside [1E-12, 0.1]; P = Q = NaN.
//   kCurveTolerance (152): the estimate stays above rtol times the value (or
//     above rtol * 1E-12 where the value is below 1E-12) after the finest
//     approximation; P, Q and the estimates are those reached. Also where
//     a step is too short beside the spread of W at its knot for the value
//     grid (more than 20000 panels on one axis: a knot 1E-9 after another
//     at t = 0.5, say): P = Q = NaN, estimates infinite.
//   A start outside the boundaries, or boundaries that meet at a knot,
//   give exactly P = 0, Q = 1 with a zero estimate.
#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace bcross {

struct CurveBoundary {
  std::vector<double> t, b;         // knots of a piecewise-linear boundary
  std::function<double(double)> f;  // or a function of t; used where set
};

struct CurveMotion {
  double drift = 0.0, scale = 1.0, start = 0.0;
};

struct CurveResult {
  double P = 0.0, Q = 0.0;
  double errorP = 0.0, errorQ = 0.0;  // estimates of |P - exact|, |Q - exact|
  int steps = 0;                      // segments of the finest approximation used
  int error = 0;                      // 0, kCurveInput, kCurveTolerance or kCancelled
  bool ok() const { return error == 0; }
};

CurveResult curve(const CurveMotion& motion, const std::optional<CurveBoundary>& lower,
                  const std::optional<CurveBoundary>& upper, double T, double rtol = 1E-9);

// The same over the window [A, B], 0 <= A < B: the boundaries hold on [A, B]
// only (knots covering [A, B]; a function is read there). With A > 0 the
// recursion starts from the density of W(A), N(0, A) inside the boundaries
// at A; the normal mass outside them is crossed. progress, where given, is
// called before each time step of every recursion (numbered 1, 2, ... over
// the call); false ends the call at once with kCancelled (P, Q and their
// estimates NaN).
CurveResult curve(const CurveMotion& motion, const std::optional<CurveBoundary>& lower,
                  const std::optional<CurveBoundary>& upper, double A, double B, double rtol,
                  const std::function<bool(int)>& progress = {});

// curve_solve(evaluate, crossing, level, lo, hi)
//
// The parameter theta in [lo, hi] at which the probability evaluate(theta)
// (a caller's curve() of a parametric boundary, say c sqrt(t + 1)) has
// P = level, or Q = level with crossing. The probability must change sides
// of the level between lo and hi (it need not be monotone elsewhere); TOMS
// 748 (Boost's toms748_solve, as the engine's other solves) narrows the
// bracket on P - level (Q - level) until it is 1E-12 of theta wide or the
// values at its ends are within their error estimates of the level.
// ERRORS
//   kCurveRange (153): level not in (0, 1), lo and hi not finite with
//     lo < hi, or the level not between the probabilities at lo and hi;
//   kCurveInput (151) where an evaluation gives it (value NaN); kCurveTolerance
//     (152) where the evaluation at the root reached misses its tolerance.
struct CurveSolution {
  double value = 0.0;
  double P = 0.0, Q = 0.0;  // the probability at value
  int evaluations = 0;
  int error = 0;
  bool ok() const { return error == 0; }
};

CurveSolution curve_solve(const std::function<CurveResult(double)>& evaluate, bool crossing,
                          double level, double lo, double hi);

}  // namespace bcross
