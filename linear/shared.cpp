// What the line and band routines share: the density weight of the
// late-window integrands, and the terms of falling lines and
// narrowing bands.
#include <cmath>

#include "linear/linear.h"

namespace bcross {

namespace {

constexpr REAL EXP_LIMIT = kExpLimit;  // from here on the exponential fails

// 1/sqrt(2*pi) and sqrt(pi/2) to the full extended precision: the exact terms
// are meant to be exact, not to reproduce the REAL constant of PHI.
constexpr XREAL kInvSqrt2Pi = 0.398942280401432677939946059934381868L;
constexpr XREAL kSqrtHalfPi = 1.253314137315500251207882642405522627L;
constexpr XREAL kInvSqrt2 = 0.707106781186547524400844362104849039L;

// The Mills ratio M(x) = (1 - PHI(x)) / phi(x), x >= 0. From x = 6.5 on by its
// continued fraction M(x) = 1/(x + 1/(x + 2/(x + 3/(x + ...)))), whose 24
// levels evaluated from the bottom are exact to 1E-19 there; below, from the
// complementary error function (where exp(x*x/2) < exp(21.2)).
XREAL mills_ratio(XREAL x) {
  if (x < 6.5L) return std::erfc(x * kInvSqrt2) * kSqrtHalfPi * EXP(x * x / 2);
  XREAL t = x;
  for (int k = 24; k >= 1; --k) t = x + k / t;
  return 1 / t;
}

}  // namespace

XREAL scaled_normal_tail(XREAL E, XREAL X) {
  const XREAL G = E + X * X / 2;  // >= 0 while the boundaries stay open
  // A product below XMIN is dropped, as the series drop such factors; this
  // keeps the exponential inside its range (no report).
  if (G >= exponent_limit()) return 0;
  return EXP(-G) * kInvSqrt2Pi * mills_ratio(-X);
}

XREAL falling_term(XREAL E, const REAL& XP, const REAL& XQ, const ExactTerm& EXACT) {
  if (-E < EXP_LIMIT) {
    const XREAL DIRECT = EXP(-E) * (XREAL(PHI(XP)) - PHI(XQ));
    const XREAL CHECK = scaled_normal_tail(E, XP) - scaled_normal_tail(E, XQ);
    if (std::fabs(DIRECT - CHECK) <= kTermTolerance) return DIRECT;
  }
  return scaled_normal_tail(EXACT.E, EXACT.XP) - scaled_normal_tail(EXACT.E, EXACT.XQ);
}

REAL density_weight(const REAL& G, const REAL& X) {
  const REAL L = exponent_limit();
  REAL E = REAL(XREAL(X) * X / 2);
  if (E > L) E = L;
  return weighted_density(E, G);
}

}  // namespace bcross
