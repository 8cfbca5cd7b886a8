// Normal probabilities with full relative accuracy, for the two-line series.
#pragma once

#include <cmath>
#include <numbers>

namespace bcross {

// Phi(-z) = P{N(0, 1) > z}: erfc keeps the upper tail relative.
inline double normal_above(double z) { return 0.5 * std::erfc(z * std::numbers::sqrt2 / 2.0); }
inline double normal_below(double z) { return normal_above(-z); }
inline constexpr double kInvSqrt2Pi = std::numbers::inv_sqrtpi / std::numbers::sqrt2;
inline double normal_density(double z) { return kInvSqrt2Pi * std::exp(-0.5 * z * z); }

// Phi(y) - Phi(x), signed. Differences of tail values where the interval
// lies in one tail, the complement of both tails where it straddles 0, and
// Gauss-Legendre over the density where it is narrow against the scale
// 1/(1 + |midpoint|) on which the density changes (there the tails would
// cancel).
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
