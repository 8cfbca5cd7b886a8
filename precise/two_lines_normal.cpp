// Normal probabilities with full relative accuracy (precise/two_lines_normal.h).
#include "precise/two_lines_normal.h"

#include <cmath>
#include <utility>

namespace bcross {
namespace {

// log Phi(-z) for z >= 0; beyond the range of erfc by the asymptotic series
// of the Mills ratio, whose terms at z >= 37 fall below 2^-53 by the ninth.
double log_normal_above(double z) {
  if (z < 37.0) return std::log(normal_above(z));
  const double r = 1.0 / (z * z);
  double term = 1.0, sum = 1.0;
  for (int n = 1; n < 10; ++n) {
    term *= -(2 * n - 1) * r;
    sum += term;
  }
  return -0.5 * z * z - std::log(z / kInvSqrt2Pi) + std::log(sum);
}

}  // namespace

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
  if (narrow(half, mid)) return normal_density(mid) * narrow_mass(half, mid);
  // in one tail the farther end is dropped where its mass is below 2^-64 of
  // the nearer one's: Phi(-y)/Phi(-x) < exp(-(y^2 - x^2)/2) for 0 < x < y
  if (x >= 0.0) return normal_above(x) - ((y - x) * (y + x) > 89.0 ? 0.0 : normal_above(y));
  if (y <= 0.0) return normal_above(-y) - ((y - x) * (-x - y) > 89.0 ? 0.0 : normal_above(-x));
  return (1.0 - normal_above(y)) - normal_above(-x);
}

double normal_step(double x, double h) {
  const double half = 0.5 * h, mid = x + half;
  if (narrow(std::fabs(half), mid)) return normal_density(mid) * narrow_mass(half, mid);
  return normal_between(x, x + h);
}

double scaled_step(double log_factor, double x, double h) {
  const double half = 0.5 * h, mid = x + half;
  if (narrow(std::fabs(half), mid)) {
    return std::exp(log_factor - 0.5 * mid * mid) * kInvSqrt2Pi * narrow_mass(half, mid);
  }
  return h >= 0.0 ? scaled_between(log_factor, x, x + h) : -scaled_between(log_factor, x + h, x);
}

double scaled_between(double log_factor, double x, double y) {
  if (std::fabs(log_factor) < 600.0 && (log_factor <= 0.0 || (x < 30.0 && y > -30.0))) {
    return std::exp(log_factor) * normal_between(x, y);
  }
  if (y <= 0.0) std::swap(x, y), x = -x, y = -y;  // the lower tail as the upper one
  if (x <= 0.0) return std::exp(log_factor) * normal_between(x, y);
  const double lx = log_normal_above(x), ly = log_normal_above(y);
  return std::exp(log_factor + lx) * -std::expm1(ly - lx);
}

}  // namespace bcross
