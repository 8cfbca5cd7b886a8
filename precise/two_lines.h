// The probability that a standard Wiener process stays between two straight
// lines over a time window, in double precision.
#pragma once

#include "precise/split.h"

namespace bcross {

// two_lines(c1, d1, c2, d2, A, B)
//
// P = P{ c1 + d1*t < W(t) < c2 + d2*t for every A <= t <= B } for the standard
// Wiener process W (W(0) = 0), and Q = 1 - P.
//
// 0 <= A <= B; B may be +infinity, and then P > 0 only for d1 < 0 < d2 (the
// lines diverge and W, which grows like sqrt(t log log t), cannot cross
// either eventually with certainty). P = 0 exactly, without evaluation, where
// A = 0 and not c1 < 0 < c2, or where the lower line reaches the upper one at
// A or at B (and so within [A, B]). A = B is the normal probability that W(A)
// lies in the open band.
//
// METHOD
// From time 0, with the band -(b1 + a1*t) < W(t) < b2 + a2*t, S = b1 + b2,
// the density of W(T) killed at the lines is Anderson's image series
//   sum over k of kappa_k [phi_T(y + 2kS) - exp(-2 a2 (b2 + 2kS)) phi_T(y - 2b2 - 2kS)],
//   kappa_k = exp(-2k^2 (a1 + a2) S + 2k (a2 b1 - a1 b2)),
// each image integrated over the band at T as a difference of normal
// distribution functions (T. W. Anderson, "A modification of the sequential
// probability ratio test to reduce the sample size", Ann. Math. Statist. 31,
// 1960). Its terms fall like exp(-rho k^2), rho = 2((a1 + a2) S + S^2/T).
// The dual series comes from the projective time change tau = t/(1 + lambda t),
// lambda = (a1 + a2)/S, which makes the lines parallel, and Girsanov's theorem,
// which makes them constant: the eigenfunction expansion of the constant band
// against a Gaussian weight at the end of the window, with terms falling like
// exp(-pi^2 n^2/rho) (Poisson summation of the images). The faster of the two is
// chosen per request, as in D. Muravey, "Computing wedge probabilities: finite
// time horizon case" (2019); a handful of terms reach the rounding of the sum.
// Over an infinite horizon the time change ends in a Brownian bridge and both
// series are theta series in closed form (Kolmogorov's distribution for the
// bridge over [0, 1] between two constant levels). A late window conditions on
// W(A) = x: P is the integral of the N(0, A) density times the probability
// from x between the lines shifted to time A, Q the normal mass outside the
// band at A plus the integral of the conditional crossing probability. Where
// d2 c1 = d1 c2 for the lines' heights c1, c2 at A (the symmetric bands
// among them), the time change's weight and the density of x are each a
// Gaussian about 0 and the double integral separates: P is one sum over the
// eigenfunctions of products of the sine moments of the start's weight and
// of the end's, each set by one pass of Gauss-Legendre panels, Q = 1 - P,
// taken where a bound of its rounding is below 2.5E-13 of the smaller side.
// Otherwise both by adaptive Gauss-Kronrod quadrature on panels graded
// geometrically into the boundary layers at the band's edges, whose width is
// sqrt(B - A).
//
// ACCURACY
// Against exact values (40 digits, precise/reference/make_two_lines_cases.py),
// relative error of P and of Q where the value is at least 1E-300:
//   region                                  cases   worst P     worst Q
//   symmetric bands from time 0               756   8.0e-14     9.8e-14
//   asymmetric lines from time 0              420   3.9e-15     1.5e-14
//   from time 0 to infinity                    53   8.1e-14     4.8e-15
//   bridge over [0, 1] (lines to infinity)     32   8.3e-14     4.2e-16
//   late windows                               10   6.4e-15     7.6e-16
//   short late windows, (B - A)/A = 1E-8       10   2.1e-15     7.9e-15
//   late windows to infinity                   11   2.6e-16     3.5e-16
//   values below 1E-100                             8.3e-14     5.3e-14
// Through the two-sided kinds' mappings onto the band (make_two_sided_regions.py):
//   bridge2 over short late windows (down to 1E-16 long) 7   1.3e-15     3.6e-16
//   bridge2 from 0 to a B just below 1 (1 - B >= 1E-14)  4   4.4e-14     2.1e-16
//   line2 over short windows at tiny starts (A = 4.5E-6) 2   1.5e-14     0
//   steep lines from time 0, nearly closing at B          3   1.9e-13     5.8e-15
//   wiener2, bridge2 late windows with Q 1E-259..1E-236   4   0           8.7e-14
//   line2 bands opening just before a late start          2   8.1e-15     0
// (precise/two_lines_accuracy_test.cpp prints these on every run, and the
// worst of the regression rows of make_two_lines_regressions.py, among them
// far tails of late windows to 9E-13, and of the general problem's bands of
// make_two_sided_regions.py). The worst
// errors are those of exponents near -700: a relative error e in an argument
// of exp(-x) becomes x e in the value.
//
// ERRORS
// NaN for both P and Q where an argument is NaN, an intercept or slope is not
// finite, A < 0, or B < A; and NaN for both as the failure of a valid request:
// where the quadrature of a late window ends with an error estimate above
// 1E-12 relative (2E-14 x for a tail value exp(-x), x > 50), or where the two
// sides computed, P and Q, differ from P + Q = 1 by more than 1E-12 after the
// images alone have been tried in place of the eigenfunctions, or where the
// eigenfunctions' P below 1/2 exceeds the bound of a constant band around the
// band (its complement 1 - P could not show the error), or, from time 0, where
// the image series' smaller side is not resolved by the rounding of its terms
// (precise/two_lines_band.h: a steep line beside a nearly flat one). An answer is
// a pair in [0, 1]: the smaller side as computed and the larger its
// complement. The quadrature's effort is bounded (at most 120 halvings of a
// panel, fewer where the estimate stops falling at the integrand's rounding).
Split two_lines(double c1, double d1, double c2, double d2, double A, double B);

// two_lines_at(lower, d1, upper, d2, A, length)
//
// The same over the window [A, A + length] (length may be +infinity) for the
// lines lower + d1 (t - A) and upper + d2 (t - A), given by their heights at
// A and the window's length apart, each rounded once by the caller from the
// request's own terms: c + d A from a rounded c and d loses the digits of a
// steep line at A (an intercept of 1E249 falling to -6E232 there), and the
// difference of a mapped window's rounded ends those of a short length (the
// bridge's [A/(1 - A), B/(1 - B)] for a window of 8E-15 at 0.75: a length of
// 3E-14 at 3.03, where an ulp is 4E-16). two_lines(c1, d1, c2, d2, A, B) is
// two_lines_at(c1 + d1 A, d1, c2 + d2 A, d2, A, B - A), each height by fma.
// NaN for both P and Q where an argument is NaN, a height or slope is not
// finite, A < 0 or length < 0; otherwise as two_lines.
Split two_lines_at(double lower, double d1, double upper, double d2, double A, double length);

}  // namespace bcross
