#include "precise/normal.h"

#include <cmath>
#include <utility>

namespace bcross {

namespace {

constexpr double kInvSqrt2Low = -4.8336466567264567e-17;  // 1/sqrt(2) - kInvSqrt2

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

double scaled_phi(double log_factor, double x) {
  const double xx = x * x;
  const double e = std::fma(x, x, -xx);  // x^2 = xx + e exactly
  return std::exp(log_factor - 0.5 * xx) * (1.0 - 0.5 * e) * kInvSqrt2Pi;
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

double Phi_uncorrected(double x) { return 0.5 * std::erfc(-x * kInvSqrt2); }

double log_Phi(double x) {
  if (x > 0.0) return std::log1p(-Phi(-x));
  if (x > -37.0) return std::log(Phi(x));
  // log Phi(-z) = -z^2/2 - log(z sqrt(2 pi)) + log(1 - 1/z^2 + 3/z^4 - ...):
  // the terms of the series at z >= 37 fall below 2^-53 by the ninth.
  const double z = -x, r = 1.0 / (z * z);
  double term = 1.0, sum = 1.0;
  for (int n = 1; n < 10; ++n) {
    term *= -(2 * n - 1) * r;
    sum += term;
  }
  return -0.5 * z * z - std::log(z / kInvSqrt2Pi) + std::log(sum);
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

namespace {

bool narrow(double half, double mid) { return half * (1.0 + std::fabs(mid)) < 0.5; }

// Taylor series of the density about the midpoint: the integral over
// mid -+ half is 2 half phi(mid) sum_j He_2j(mid) half^2j/(2j + 1)!, with the
// Hermite polynomials by He_n+1 = m He_n - n He_n-1; the terms fall at least
// like (half (1 + |mid|))^2j/(2j + 1)!. A term vanishes where mid is a root of
// its polynomial (He_2(1) = 0) long before the series has converged, so the
// sum ends where the term and its odd neighbour He_2j+1 half^(2j+1)/(2j+1)!
// are both below the rounding: consecutive Hermite polynomials have no
// common root. Returns the sum without phi(mid).
double narrow_mass(double half, double mid) {
  const double h2 = half * half;
  double below = 1.0, top = mid;  // He_{n-1} and He_n, from n = 1
  double sum = 1.0, power = 1.0;
  for (int n = 1; n < 40; n += 2) {
    const double even = mid * top - n * below;  // He_{n+1}
    top = mid * even - (n + 1) * top;           // He_{n+2}
    below = even;
    power *= h2 / ((n + 1) * (n + 2));  // half^(n+1)/(n+2)!
    const double term = even * power;
    sum += term;
    if (std::fabs(term) + std::fabs(top * power * half) < 1E-17 * std::fabs(sum)) break;
  }
  return 2.0 * half * sum;
}

}  // namespace

double normal_between(double x, double y) {
  if (x == y) return 0.0;
  if (x > y) return -normal_between(y, x);
  const double half = 0.5 * (y - x), mid = 0.5 * (x + y);
  if (narrow(half, mid)) return phi(mid) * narrow_mass(half, mid);
  // in one tail the farther end is dropped where its mass is below 2^-64 of
  // the nearer one's: Phi(-y)/Phi(-x) < exp(-(y^2 - x^2)/2) for 0 < x < y
  if (x >= 0.0) return Phi(-x) - ((y - x) * (y + x) > 89.0 ? 0.0 : Phi(-y));
  if (y <= 0.0) return Phi(y) - ((y - x) * (-x - y) > 89.0 ? 0.0 : Phi(x));
  return (1.0 - Phi(-y)) - Phi(x);
}

double normal_step(double x, double h) {
  const double half = 0.5 * h, mid = x + half;
  if (narrow(std::fabs(half), mid)) return phi(mid) * narrow_mass(half, mid);
  return normal_between(x, x + h);
}

double scaled_step(double log_factor, double x, double h) {
  const double half = 0.5 * h, mid = x + half;
  if (narrow(std::fabs(half), mid)) {
    return scaled_phi(log_factor, mid) * narrow_mass(half, mid);
  }
  return h >= 0.0 ? scaled_between(log_factor, x, x + h) : -scaled_between(log_factor, x + h, x);
}

double scaled_between(double log_factor, double x, double y) {
  if (std::fabs(log_factor) < 600.0 && (log_factor <= 0.0 || (x < 30.0 && y > -30.0))) {
    return std::exp(log_factor) * normal_between(x, y);
  }
  if (y <= 0.0) std::swap(x, y), x = -x, y = -y;  // the lower tail as the upper one
  if (x <= 0.0) return std::exp(log_factor) * normal_between(x, y);
  const double lx = log_Phi(-x), ly = log_Phi(-y);
  return std::exp(log_factor + lx) * -std::expm1(ly - lx);
}

}  // namespace bcross
