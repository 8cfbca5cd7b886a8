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
//     and covered by panels of 10-point Gauss-Legendre rules: the cells of
//     a lattice anchored at a boundary (or the lattice's part inside a band),
//     no wider than 3 sqrt(dt) (dt the narrower adjacent step; the normal
//     factor varies fastest) and 3 sqrt(t_k) (the scale of the density
//     itself), nor than 6 dt/(m + |b| dt/t_k) where a boundary moves by m
//     in a step next to t_k (the density reaches into the values it sweeps
//     with a normal tail of log-slope up to m/dt) or stands at b far out in
//     the density's tail; and no wider than a twelfth of the value range (a
//     few long segments; not below half the width otherwise), the width rounded down to five
//     significant bits so that steps whose lengths differ by roundings share
//     it; pairs more than 10 sqrt(dt) apart are skipped (their factor is
//     below 2E-22). The last segment is
//     not integrated over its end value: its probability of staying (and of crossing) from each x
//     is the engine's straight-line probability (precise/general.h), so one segment is exactly
//     that. Q is the sum over the segments of int f_{k-1}(x) q_k(x) dx with q_k the straight-line
//     crossing probability of segment k from x, positive terms throughout
//     (against one line in closed form, Phi(-(a + c L)/sqrt L) + exp(-2 a c)
//     Phi(-(a - c L)/sqrt L), P = 1 - Q where Q <= 1/2; from values within
//     10 sqrt(dt) of a line only).
//     No panel is graded at an edge: against one line the kernel is
//     phi_dt(y - x) - exp(-2 c a) phi_dt(y + x - 2 b), a difference of two
//     normal densities (the path's and its image's, c the line's slope, a
//     the distance at the start), smooth on the scale sqrt(dt) up to the
//     line, and the killed density vanishes smoothly there. On one lattice
//     the normal factor between two cells depends on their distance d h and
//     the anchors' shift only: a 10 x 10 table per d and step (30
//     exponentials a step, the shift's factors, over tables kept while the
//     step's length stays within 1E-13, which moves a value by less than
//     1E-13 of it over a horizon), so a pair of cells away from the line is
//     100 products and no exponential. The quadrature error is
//     estimated by a second recursion on panels 4/3 times wider: the
//     difference of the two, the finer being far more accurate (the rules
//     converge geometrically in the panel width); P + Q = 1 bounds each
//     estimate by the other's plus the defect |1 - P - Q|. Every estimate
//     adds 1E-12 of its value, the accuracy of the straight-line pieces,
//     and 3E-23 per step, the most the cuts of the value axes can lose
//     (below Q = 1E-20 the relative accuracy goes: 1.2E-7 at 3.6E-20).
//  3. Functions over a window A > 0, beside knots, or where 4 does not meet
//     rtol. The function is replaced by its interpolant at n steps,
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
//  4. Functions from time 0 (every given boundary a function, A = 0): the
//     first-passage densities g_u, g_l of the two sides solve second-kind
//     Volterra equations (Buonocore, Nobile and Ricciardi 1987; Buonocore,
//     Giorno, Nobile and Ricciardi 1990 for two sides). With f(x, t | y, s)
//     the normal transition density of W and
//       K_u(t | y, s) = [(u(t) - y)/(t - s) - u'(t)] f(u(t), t | y, s),
//     K_l the same with the sign reversed at l,
//       g_u(t) = K_u(t | 0, 0) - int_0^t [g_u(s) K_u(t | u(s), s) + g_l(s) K_u(t | l(s), s)] ds
//     and g_l alike. Derivation: the killed density is p(x, t) = f(x, t | 0, 0)
//     less each side's density of crossing at s times f(x, t | b(s), s)
//     (strong Markov); g_u is the flux -p_x/2 at u(t), the jump of the own
//     side's potential there giving half of g_u; u'(t) p(u(t), t) = 0 is
//     added, which makes the own kernel vanish on the diagonal:
//     (u(t) - u(s))/(t - s) - u'(t) = -u''(t)(t - s)/2 + ..., so that K_u is
//     sqrt(t - s) times a smooth function. An error d in u' enters only
//     through the discretised p(u(t), t) (zero up to the discretisation
//     error) and the kernel's -d f left at the diagonal (an error of about
//     d sqrt(h) in g); u' is the caller's or five-point differences with step
//     2^-16 T (d about 1E-11 |u|/T from rounding).
//     Grid: t_j = T (j/n)^3, fine near 0 where g rises like exp(-u(0)^2/2t)
//     (whose time scale u(0)^2 may be far below T); equal steps where T is at
//     most the square of the nearest side's distance at 0 (g then rises up
//     to T and its steep end needs the steps there). In s = j/n every
//     integrand is smooth on [0, s_k] but for the square root at the
//     diagonal, and g(t(s)) t'(s) is flat at s = 0 (every derivative
//     vanishes, the start being inside). Trapezoid rule in s, corrected at
//     the diagonal: for int_0 sqrt(x) F(x) dx the rule's error is
//     sum_i zeta(-1/2 - i) F^(i)(0) h^(3/2 + i)/i! from the singular end
//     (Navot's extension of the Euler-Maclaurin formula); F's derivatives
//     from its interpolant through the five nodes before the diagonal (the
//     start, where g = 0, among them near t = 0) remove i = 0..4, so the local
//     error is O(h^6.5); the flat end adds nothing. The other side's kernel
//     vanishes with every derivative at the diagonal: the plain rule. The
//     crossing probability of each side, F_side(T) = int_0^T g_side, is the
//     trapezoid sum less the Euler-Maclaurin terms h^2, h^4, h^6 at T from
//     the interpolant through the last seven nodes. The error equation has
//     the same bounded kernel, so the errors of g and F are O(h^6.5) too
//     (observed per halving 2^5.9 to 2^6.5 once the grid resolves g).
//     Levels n = 16, 32, ..., 1024 (nested nodes; a function is asked once
//     per node). The estimate at level n >= 64 is |d_n| + |d_(n/2)|/15 plus
//     a floor, d_n = F_n - F_(n/2): where the error falls at
//     least like n^-4, d_(n/2) = (2^q - 1) e_n >= 15 e_n bounds it; |d_n|
//     covers levels n/2 and n/4 agreeing by chance. P = 1 - F_l - F_u (its
//     estimate the sum of theirs and the rounding of 1 - x), Q = F_l + F_u.
//     The floor is 1E-12 of the value with a differenced derivative (its
//     rounding, about 2E-11 |b| at the step 2^-16, enters F as that times
//     sqrt(h)), 1E-13 with the derivative given (the sums' rounding; the
//     image rows' true errors at 1E-12 are 1.3E-15 and below). Accepted
//     where P and Q meet rtol; levels end early where Q's floor passes rtol
//     and its estimate stands within twice the floor (no finer level can
//     meet it); otherwise (P small beside the absolute accuracy, a boundary
//     too rough for the rate) 3 answers, not at rtol 1E-12 (the floor of its
//     estimates, kEngine, passes it) and with levels beyond 16 steps only
//     within a bounded work (about 10 ms of one core; the two-line bridge
//     probability of a narrow band costs 2 us a pair of values).
//     Cost: n^2/2 kernel evaluations per pair of sides; n = 128 to 256 for
//     1E-9 on the reference boundaries (0.1 to 0.5 ms one-sided).
//
// ACCURACY
//   Worst true relative error per family against exact tables (mpmath,
//   precise/reference/make_curve_cases.py; precise/curve_test.cpp prints
//   them), the estimate at or above the true error on every row:
//     family                                 worst P    worst Q
//     straight lines, 5 knots (vs general)   2.1E-15    8.8E-15  (one segment: identical)
//     late windows, 1 and 5 knots             1.5E-13    2.9E-13
//     two segments (plain and motion)         2.1E-16    4.1E-16
//     three segments                          2.8E-15    2.8E-15
//     100 segments (make_knots100.py)         1.6E-15    1.0E-13
//     steep short segments (the same script)  8.5E-15    1.6E-14
//     band then lines                         2.3E-16    3.5E-16
//     images by 4, two and three, T 0.05 to 10, derivative given or
//     differenced, rtol 1E-6                1.1E-9     9.0E-10
//     the same, rtol 1E-9                    1.2E-12    1.4E-12
//     first passage (curve_passage): lines' densities 3.0E-14, F 2.5E-14;
//     images' density -dP/dT 7.7E-12, F 1.3E-12 (rtol 1E-9)
//   Every image row meets its rtol by 4, with n = 64 to 512 (the image
//   boundaries' bend near 0.1 with T = 10 asks for the most). By 3 alone
//   (functions over windows, and before 4) the interpolation error falls as
//   h^2 and the extrapolation slowly: those rows at T = 3 and 10 end with
//   error 152 at 512 steps (estimates 4E-9 to 7E-8, holding).
//   Convergence of 4 (two images w = 0.5, 0.3 at theta = 1, 2, T = 1):
//   rtol 1E-6: n = 64, true error of Q 8.1E-11, estimate 6.2E-7 relative;
//   1E-9: n = 128, 1.3E-12 and 5.4E-10; 1E-11: n = 256, 1.6E-14 and 7.7E-12.
//   Cost: the recursion of 2 is O(n m b) for n steps, m nodes per value axis
//   (about 3.4 per sqrt(dt) over the band or 10 sqrt(t)) and b nodes within
//   10 sqrt(dt) of each other: 100 equal knots on [0, 1] about 3.3 to 5 ms
//   with the estimate (45 to 70 ms with panels graded at the line and an
//   exponential per pair there). A smooth function by 4
//   (1 + 0.3 t + 0.2 sin 3t over [0, 1]): 0.06 to 0.2 ms to 1E-6, 0.5 to
//   0.9 ms to 1E-9 (bench/curve_bench.cpp; by 3 85 ms and 0.55 s).
//
// ERRORS
//   kCurveInput (151): no boundary, a horizon not positive and finite (a
//     window not 0 <= A < B finite), knots not strictly increasing, not
//     finite or not covering [0, T] ([A, B]), a function
//     value not finite, a drift, start or scale not finite, a scale not
//     positive, or rtol outside [1E-12, 0.1]; P = Q = NaN.
//   kCurveTolerance (152): the estimate stays above rtol times the value (or
//     above rtol * 1E-12 where the value is below 1E-12) after the finest
//     approximation; P, Q and the estimates are those reached (for a
//     function from 0, of 4 or of 3, whichever has the smaller estimates:
//     rtol 1E-12 with a differenced derivative, below the floor of 4, ends
//     here in 10 to 15 ms; with the derivative given it is met, 2.5 ms for
//     1 + 0.3 t + 0.2 sin 3t over [0, 1], n = 512). Also where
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
  std::vector<double> t, b;               // knots of a piecewise-linear boundary
  std::function<double(double)> f;        // or a function of t; used where set
  std::function<double(double)> df = {};  // f's derivative (optional; differenced where absent)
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
// called before each time step of every recursion and before each level of
// the Volterra equations (numbered 1, 2, ... over the call); false ends the call at once with
// kCancelled (P, Q and their estimates NaN).
CurveResult curve(const CurveMotion& motion, const std::optional<CurveBoundary>& lower,
                  const std::optional<CurveBoundary>& upper, double A, double B, double rtol,
                  const std::function<bool(int)>& progress = {});

// curve_passage(motion, lower, upper, t, rtol)
//
// The first passage from time 0 per side (index 0 the lower boundary, 1 the
// upper): the defective density f_side(t) of the time tau of the first
// crossing through that side, and F_side(t) = P{tau <= t, through that side},
// each with an estimate of its absolute error, by the Volterra equations of
// METHOD 4 over [0, t] (f_side(t) the solution at its last node). Knots are
// their interpolation there, the derivative the slope of the segment ending at
// t; a kink lowers the rate (100 knots of a smooth function: 5.5E-8 off at
// n = 1024, the estimate 1.1E-7; a tolerance below ends with 152). An absent
// side has 0.
// ERRORS: kCurveInput as curve() (t not finite); kCurveTolerance where an
// estimate of F stays above rtol of its value after 1024 steps. t <= 0: all 0.
// A start outside the boundaries: all 0 (crossed at once, through no side).
struct CurvePassage {
  double density[2] = {0.0, 0.0}, F[2] = {0.0, 0.0};
  double errorDensity[2] = {0.0, 0.0}, errorF[2] = {0.0, 0.0};
  int steps = 0;
  int error = 0;
  bool ok() const { return error == 0; }
};

CurvePassage curve_passage(const CurveMotion& motion, const std::optional<CurveBoundary>& lower,
                           const std::optional<CurveBoundary>& upper, double t, double rtol = 1E-9);

// The times at which curve() over [A, B] asks a function boundary for its
// value first, sorted: the equal steps A + (B - A) j/512 and, for A = 0, the
// nodes of the Volterra equations and (with `differences`, where the
// derivative is not given) the points of its differences. A caller that
// evaluates a function in bulk (a vectorised Python callable) tabulates it
// there; other times (a time map for a concentrated bend) are asked singly.
std::vector<double> curve_times(double A, double B, bool differences);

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
