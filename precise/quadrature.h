// Globally adaptive Gauss-Kronrod quadrature, the one driver of the
// double-precision engine: one rule, one error estimate, and two drivers over
// it, for one integrand (integrate) and for the pair P, Q integrated together
// (integrate_pair). The caller names the breakpoints where the integrand
// changes scale (boundary layers, the centre of a Gaussian factor); the panel
// with the largest error estimate is halved until the estimates sum below the
// tolerance, relative to the whole integral.
//
// The rule: the Kronrod extension of N points (15 or 21) of the Gauss rule of
// (N - 1)/2 points, the Gauss nodes being Kronrod nodes. The error estimate is
// QUADPACK's (Piessens et al., 1983): since the Kronrod sum is far better than
// the Gauss one it is compared with, |K - G| is rescaled by the absolute
// deviation I of the integrand from its mean over the panel, to
// I min(1, (200 |K - G|/I)^1.5), with a floor of two units of roundoff of the
// integral of |f| (below it the difference is rounding, not truncation).
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>

#include "precise/split.h"

namespace bcross {

// The components of an integrand's value: one double, or the pair P, Q.
template <class V>
struct Components;
template <>
struct Components<double> {
  static constexpr int kCount = 1;
  static double get(double v, int) { return v; }
  static double make(const double* c) { return c[0]; }
};
template <>
struct Components<Split> {
  static constexpr int kCount = 2;
  static double get(const Split& v, int i) { return i == 0 ? v.P : v.Q; }
  static Split make(const double* c) { return {c[0], c[1]}; }
};

// The estimate of one panel [a, b]: its integral and error, per component.
template <class V>
struct Panel {
  double a, b;
  V value, error;
};

// The error estimate of a panel of half-width `half` from its Kronrod and
// Gauss sums, the absolute deviation from the mean and the sum of |f|, each
// with the weights of the unit interval.
inline double rescaled_error(double kronrod, double gauss, double deviation, double absolute,
                             double half) {
  double error = std::abs((kronrod - gauss) * half);
  const double spread = deviation * half;
  if (spread != 0.0 && error != 0.0)
    error = spread * std::min(1.0, std::pow(200.0 * error / spread, 1.5));
  return std::max(error, 2.0 * std::numeric_limits<double>::epsilon() * absolute * half);
}

// The N-point Gauss-Kronrod rule over [a, b], N = 15 or 21 (2 n + 1 points
// for the Gauss rule of n). The Gauss nodes are the Kronrod nodes of odd index
// in the half list where n is even, of even index (the centre among them)
// where n is odd.
template <int N, class F>
auto gauss_kronrod(const F& f, double a, double b) {
  using V = decltype(f(a));
  using C = Components<V>;
  constexpr int kHalf = (N + 1) / 2;  // the centre and the positive abscissae
  constexpr bool kCentre = (N - 1) / 2 % 2 == 1;
  using Kronrod = boost::math::quadrature::gauss_kronrod<double, N>;
  using Gauss = boost::math::quadrature::gauss<double, (N - 1) / 2>;
  const auto& x = Kronrod::abscissa();
  const auto& wk = Kronrod::weights();
  const auto& wg = Gauss::weights();
  const double centre = 0.5 * (a + b);
  const double half = 0.5 * (b - a);
  V values[N];
  values[0] = f(centre);
  for (int i = 1; i < kHalf; ++i) {
    values[2 * i - 1] = f(centre - half * x[i]);
    values[2 * i] = f(centre + half * x[i]);
  }
  double value[C::kCount], error[C::kCount];
  for (int c = 0; c < C::kCount; ++c) {
    auto v = [&](int i) { return C::get(values[i], c); };
    double kronrod = wk[0] * v(0);
    double gauss = kCentre ? wg[0] * v(0) : 0.0;
    double absolute = std::abs(kronrod);
    for (int i = 1; i < kHalf; ++i) {
      const double pair = v(2 * i - 1) + v(2 * i);
      kronrod += wk[i] * pair;
      absolute += wk[i] * (std::abs(v(2 * i - 1)) + std::abs(v(2 * i)));
      if (i % 2 == (kCentre ? 0 : 1)) gauss += wg[i / 2] * pair;
    }
    const double mean = 0.5 * kronrod;
    double deviation = wk[0] * std::abs(v(0) - mean);
    for (int i = 1; i < kHalf; ++i)
      deviation += wk[i] * (std::abs(v(2 * i - 1) - mean) + std::abs(v(2 * i) - mean));
    value[c] = kronrod * half;
    error[c] = rescaled_error(kronrod, gauss, deviation, absolute, half);
  }
  return Panel<V>{a, b, C::make(value), C::make(error)};
}

struct Quadrature {
  double value = 0.0;
  double error = 0.0;
  int evaluations = 0;
  bool converged = false;
};

inline constexpr int kMaxSegments = 256;

// Integrates f over [points[0], points[count - 1]] by the 21-point rule to
// `tolerance` relative; the points must increase. The halving ends where the
// estimates sum below the tolerance, at kMaxSegments panels, where a panel
// has no more doubles inside, or where the estimate is not a number; the last
// three end without convergence.
template <class F>
Quadrature integrate(const F& f, const double* points, int count, double tolerance) {
  Panel<double> segments[kMaxSegments];
  int n = 0;
  for (int i = 0; i + 1 < count && n < kMaxSegments; ++i)
    if (points[i + 1] > points[i]) segments[n++] = gauss_kronrod<21>(f, points[i], points[i + 1]);
  Quadrature result;
  result.evaluations = 21 * n;
  for (;;) {
    double value = 0.0, error = 0.0;
    int worst = 0;
    for (int i = 0; i < n; ++i) {
      value += segments[i].value;
      error += segments[i].error;
      if (segments[i].error > segments[worst].error) worst = i;
    }
    result.value = value;
    result.error = error;
    if (error <= tolerance * value || n == 0) {
      result.converged = true;
      return result;
    }
    if (n == kMaxSegments || !(error == error)) return result;
    const Panel<double> s = segments[worst];
    const double middle = 0.5 * (s.a + s.b);
    if (!(s.a < middle && middle < s.b)) return result;  // the segment cannot be halved further
    segments[worst] = gauss_kronrod<21>(f, s.a, middle);
    segments[n++] = gauss_kronrod<21>(f, middle, s.b);
    result.evaluations += 42;
  }
}

struct PairQuadrature {
  Split value{0.0, 0.0};
  Split error{0.0, 0.0};  // absolute estimates; NaN where f was not finite
  int evaluations = 0;
  bool converged = false;  // both estimates within the tolerance
};

// The pair of positive integrands (P, Q) of f integrated together by the
// 15-point rule, each to `tolerance` relative of its total, over the panels
// between the cuts (increasing); a panel that begins at `gap` is left out, and
// `known` is added to the totals against which the errors are measured (the
// parts of P and Q in closed form). The panel with the largest error relative
// to its component's total is halved.
//
// The effort is bounded: integrands accurate only to their rounding (which
// grows with the exponents of far tails: an argument z of a normal tail
// rounded by u changes the tail by z^2 u relative) stop lowering the estimate
// once the panels resolve that noise, and raise it instead. So the halving
// stops where the largest relative estimate has not fallen by half for
// `patience` steps, or after `steps`; the estimates reached are returned for
// the caller to judge.
template <class F>
PairQuadrature integrate_pair(F&& f, const std::vector<double>& cuts, Split known, double gap,
                              double tolerance, int patience = 24, int steps = 120) {
  constexpr double kSmallest = 1E-300;  // values below are held to no relative accuracy
  auto relative = [&](const Split& error, const Split& total) {
    return std::max(error.P / std::max(total.P + known.P, kSmallest),
                    error.Q / std::max(total.Q + known.Q, kSmallest));
  };
  auto add = [](PairQuadrature& to, const Panel<Split>& p, double sign) {
    to.value.P += sign * p.value.P;
    to.value.Q += sign * p.value.Q;
    to.error.P += sign * p.error.P;
    to.error.Q += sign * p.error.Q;
  };
  PairQuadrature result;
  std::vector<Panel<Split>> panels;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (cuts[i] == gap) continue;
    panels.push_back(gauss_kronrod<15>(f, cuts[i], cuts[i + 1]));
    add(result, panels.back(), 1.0);
    result.evaluations += 15;
  }
  auto worst = [&](const Panel<Split>& x, const Panel<Split>& y) {
    return relative(x.error, result.value) < relative(y.error, result.value);
  };
  double reached = relative(result.error, result.value), best = reached;
  for (int step = 0, since = 0; step < steps && since < patience; ++step, ++since) {
    if (!(reached > tolerance)) break;  // (or not finite)
    auto it = std::max_element(panels.begin(), panels.end(), worst);
    const Panel<Split> p = *it;
    const double m = 0.5 * (p.a + p.b);
    if (!(p.a < m && m < p.b)) break;  // no more digits in the abscissae
    const Panel<Split> left = gauss_kronrod<15>(f, p.a, m), right = gauss_kronrod<15>(f, m, p.b);
    result.evaluations += 30;
    add(result, p, -1.0);
    add(result, left, 1.0);
    add(result, right, 1.0);
    *it = left;
    panels.push_back(right);
    reached = relative(result.error, result.value);
    if (reached < 0.5 * best) best = reached, since = 0;
  }
  result.converged = reached <= tolerance;
  if (!std::isfinite(result.value.P + result.value.Q)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    result.error = {nan, nan};
  }
  return result;
}

}  // namespace bcross
