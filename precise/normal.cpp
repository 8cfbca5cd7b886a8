#include "precise/normal.h"

#include <cmath>

namespace bcross {

namespace {

constexpr double kInvSqrt2 = 0.70710678118654757;         // 1/sqrt(2) rounded to nearest
constexpr double kInvSqrt2Low = -4.8336466567264567e-17;  // 1/sqrt(2) - kInvSqrt2
constexpr double kInvSqrt2Pi = 0.39894228040143268;       // 1/sqrt(2 pi)

}  // namespace

double gauss(double x, double y) {
  const double xx = x * x;
  const double yy = y * y;
  const double s = xx + yy;
  if (!(s < 1500.0)) return s == s ? 0.0 : s;  // far below the smallest subnormal; NaN stays NaN
  // x^2 + y^2 = s + e exactly: the FMA residues of both squares and the
  // rounding error of their sum (two-sum).
  const double b = s - xx;
  const double e = std::fma(x, x, -xx) + std::fma(y, y, -yy) + ((xx - (s - b)) + (yy - b));
  return std::exp(-0.5 * s) * (1.0 - 0.5 * e);
}

double phi(double x) { return kInvSqrt2Pi * gauss(x); }

double Phi(double x) {
  // Phi(x) = erfc(t)/2 with t = -x/sqrt(2). The product t is rounded; its
  // error err (from the FMA and the low part of 1/sqrt(2)) would cost 2t*err
  // relative in the upper tail of erfc, so the first-order correction is
  // applied there (erfc'(t)/erfc(t) -> -2t).
  const double t = -x * kInvSqrt2;
  const double value = 0.5 * std::erfc(t);
  if (t > 1.0 && t < 40.0) {  // beyond 40 the value is 0 and the residue may be NaN
    const double err = std::fma(-x, kInvSqrt2, -t) - x * kInvSqrt2Low;
    return value * (1.0 - 2.0 * t * err);
  }
  return value;
}

double mills(double z) {
  if (z < 26.0) return Phi(-z) / phi(z);
  // Beyond z = 26 Phi(-z) is below 1E-148 and phi(z) would underflow first:
  // the continued fraction R = 1/(z + 1/(z + 2/(z + 3/(z + ...)))), twelve
  // levels (the truncation error is below 1E-25 there).
  double t = 0.0;
  for (int k = 12; k >= 1; --k) t = k / (z + t);
  return 1.0 / (z + t);
}

double mills_defect(double z) {
  if (z != z) return z;
  // Below z = 3 the difference loses at most a factor 12 (L(3) = 0.086).
  if (z < 3.0) return 1.0 - z * mills(z);
  // With t1 = 1/(z + 2/(z + 3/(z + ...))), R = 1/(z + t1) and so
  // 1 - z R = t1 R: no difference is formed. The number of levels keeps the
  // truncation error below 2E-16 relative from z = 3 (77 levels) on.
  const int levels = 10 + static_cast<int>(600.0 / (z * z));
  double t = 0.0;
  for (int k = levels; k >= 2; --k) t = k / (z + t);
  const double t1 = 1.0 / (z + t);
  return t1 / (z + t1);
}

}  // namespace bcross
