// The normal distribution with relative accuracy in both tails, for every
// part of the double-precision engine: the density and the distribution
// function, the two Mills-ratio functions from which the crossing densities
// are built, log Phi, and the masses of intervals.
//
//   phi(x) = exp(-x^2/2)/sqrt(2 pi),   Phi(x) = P{N(0,1) <= x},
//   R(z)   = Phi(-z)/phi(z)  (z >= 0),  L(z) = 1 - z R(z)  (z >= 0).
//
// Each is correct to a few units in the last place wherever its value is a
// normal double. Two roundings that would cost |x|^2 ulps in the tails are
// undone: every exponent -x^2/2 is formed from the exact square (an FMA gives
// the rounding error of x*x), and Phi corrects the rounding of its argument
// x/sqrt(2) to first order.
#pragma once

namespace bcross {

// The constants of the normal law, each the nearest double.
inline constexpr double kInvSqrt2 = 0.70710678118654757;    // 1/sqrt(2)
inline constexpr double kInvSqrt2Pi = 0.39894228040143268;  // 1/sqrt(2 pi)
inline constexpr double kLogSqrt2Pi = 0.91893853320467274;  // log sqrt(2 pi)

// exp(-(x^2 + y^2)/2), the exponent summed without rounding loss.
double gauss(double x, double y = 0.0);
// exp(log_factor - x^2/2)/sqrt(2 pi) = exp(log_factor) phi(x), where the
// factor or the density alone may overflow or underflow but not their product.
double scaled_phi(double log_factor, double x);

double phi(double x);
double Phi(double x);
// Phi without the correction of its argument's rounding, for the image sums
// of the two-line series (precise/two_lines_band.cpp): their arguments carry
// larger errors of their own and the sums cancel, and there the correction
// moves the error at random; it took a far-tail late band (a row of
// make_two_lines_regressions.py, P = 2.3E-69) from 8.8E-13 to 1.07E-12.
double Phi_uncorrected(double x);
// log Phi(x), finite wherever Phi(x) > 0 in exact arithmetic: beyond the range
// of Phi (x < -37) by the asymptotic series of the Mills ratio.
double log_Phi(double x);

// Mills ratio of the upper tail; R(0) = sqrt(pi/2), R(z) ~ 1/z.
double mills(double z);
// 1 - z R(z) > 0, ~ 1/z^2 for large z: by a continued fraction from z = 3 on,
// where the direct difference would cancel.
double mills_defect(double z);

// Phi(y) - Phi(x), signed. Differences of tail values where the interval
// lies in one tail, the complement of both tails where it straddles 0, and a
// Taylor series of the density about the midpoint where the interval is
// narrow against the scale 1/(1 + |midpoint|) on which the density changes
// (there the tails would cancel).
double normal_between(double x, double y);

// Phi(x + h) - Phi(x), signed, with the step h given apart from x, so that a
// small step keeps its digits (x + h would round it to those of x).
double normal_step(double x, double h);

// exp(log_factor) * normal_step(x, h).
double scaled_step(double log_factor, double x, double h);

// exp(log_factor) * (Phi(y) - Phi(x)) for x <= y, where the factor or the
// mass alone may overflow or underflow but not their product.
double scaled_between(double log_factor, double x, double y);

}  // namespace bcross
