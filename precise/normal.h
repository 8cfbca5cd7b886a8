// The normal distribution with relative accuracy in both tails, and the two
// Mills-ratio functions from which the crossing densities are built.
//
//   phi(x) = exp(-x^2/2)/sqrt(2 pi),   Phi(x) = P{N(0,1) <= x},
//   R(z)   = Phi(-z)/phi(z)  (z >= 0),  L(z) = 1 - z R(z)  (z >= 0).
//
// Each is correct to a few units in the last place wherever its value is a
// normal double; the exponents are formed from the exact square (an FMA gives
// the rounding error of x*x), so the tails do not lose |x|^2 ulps.
#pragma once

namespace bcross {

// exp(-(x^2 + y^2)/2), the exponent summed without rounding loss.
double gauss(double x, double y = 0.0);

double phi(double x);
double Phi(double x);

// Mills ratio of the upper tail; R(0) = sqrt(pi/2), R(z) ~ 1/z.
double mills(double z);
// 1 - z R(z) > 0, ~ 1/z^2 for large z: by a continued fraction from z = 3 on,
// where the direct difference would cancel.
double mills_defect(double z);

}  // namespace bcross
