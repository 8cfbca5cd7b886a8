// Adaptive Gauss-Kronrod quadrature (21 points, 10-point Gauss error estimate)
// of a smooth nonnegative integrand, to a relative tolerance of the whole
// integral. The caller names the points where the integrand changes scale
// (boundary layers, the centre of a Gaussian factor); the segment with the
// largest error estimate is halved until the estimates sum below the
// tolerance. The error estimate is QUADPACK's (Piessens et al., 1983): the
// Kronrod-Gauss difference scaled by (200 |K - G| / resasc)^1.5, with a floor
// of two units of roundoff in the absolute value.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>

namespace bcross {

struct Quadrature {
  double value = 0.0;
  double error = 0.0;
  int evaluations = 0;
  bool converged = false;
};

inline constexpr int kMaxSegments = 256;

struct Segment {
  double a, b, value, error;
};

template <class F>
Segment gauss_kronrod_21(const F& f, double a, double b) {
  using Kronrod = boost::math::quadrature::gauss_kronrod<double, 21>;
  using Gauss = boost::math::quadrature::gauss<double, 10>;
  const auto& x = Kronrod::abscissa();
  const auto& wk = Kronrod::weights();
  const auto& wg = Gauss::weights();
  const double centre = 0.5 * (a + b);
  const double half = 0.5 * (b - a);
  double values[21];
  values[0] = f(centre);
  for (int i = 1; i < 11; ++i) {
    values[2 * i - 1] = f(centre - half * x[i]);
    values[2 * i] = f(centre + half * x[i]);
  }
  double kronrod = wk[0] * values[0];
  double gauss = 0.0;
  double absolute = std::abs(kronrod);
  for (int i = 1; i < 11; ++i) {
    const double pair = values[2 * i - 1] + values[2 * i];
    kronrod += wk[i] * pair;
    absolute += wk[i] * (std::abs(values[2 * i - 1]) + std::abs(values[2 * i]));
    if (i % 2 == 1) gauss += wg[i / 2] * pair;  // the Gauss points are the odd Kronrod points
  }
  const double mean = 0.5 * kronrod;
  double spread = wk[0] * std::abs(values[0] - mean);
  for (int i = 1; i < 11; ++i)
    spread += wk[i] * (std::abs(values[2 * i - 1] - mean) + std::abs(values[2 * i] - mean));
  double error = std::abs((kronrod - gauss) * half);
  spread *= half;
  if (spread != 0.0 && error != 0.0)
    error = spread * std::min(1.0, std::pow(200.0 * error / spread, 1.5));
  error = std::max(error, 2.0 * std::numeric_limits<double>::epsilon() * absolute * half);
  return {a, b, kronrod * half, error};
}

// Integrates f over [points[0], points[count - 1]]; the points must increase.
template <class F>
Quadrature integrate(const F& f, const double* points, int count, double tolerance) {
  Segment segments[kMaxSegments];
  int n = 0;
  for (int i = 0; i + 1 < count && n < kMaxSegments; ++i)
    if (points[i + 1] > points[i]) segments[n++] = gauss_kronrod_21(f, points[i], points[i + 1]);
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
    const Segment s = segments[worst];
    const double middle = 0.5 * (s.a + s.b);
    if (!(s.a < middle && middle < s.b)) return result;  // the segment cannot be halved further
    segments[worst] = gauss_kronrod_21(f, s.a, middle);
    segments[n++] = gauss_kronrod_21(f, middle, s.b);
    result.evaluations += 42;
  }
}

}  // namespace bcross
