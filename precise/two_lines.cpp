// two_lines: the band from time 0, and late windows by conditioning on the
// value at the window's start (precise/two_lines.h).
#include "precise/two_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "precise/normal.h"
#include "precise/quadrature.h"
#include "precise/two_lines_band.h"

namespace bcross {
namespace {

constexpr Split kNone{0.0, 1.0};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// QUADPACK's error estimate can be optimistic by two orders where the
// integrand is small against its neighbours (a fast-rising lower line)
constexpr double kTolerance = 1E-15;
// An integral whose estimated error stays above this (relative) is a failure,
// unless it is a tail value exp(-x) with x > 50: rounding the inputs alone
// moves that by x ulps, so there 2E-14 x is accepted (and below 1E-300 no
// relative accuracy is asked).
constexpr double kAccepted = 1E-12;

bool accepted(double value, double error) {
  return error <= std::max(kAccepted, -2E-14 * std::log(value)) * std::max(value, 1E-300);
}

// The window [A, A + T], A > 0, between the lines lo + d1 (t - A) and
// hi + d2 (t - A): W(A) = x has the N(0, A) density, and from x the band is
// x - b1 - a1 t < W < x + b2 + a2 t with b1 = x - lo, b2 = hi - x. (Each
// line's height at A is rounded once by the caller: it may be a small
// difference of large terms, and the tails of W(A) beyond it move by its
// error times its distance in standard deviations.)
Split late_window(double lo, double d1, double hi, double d2, double A, double T) {
  const double B = A + T;
  const double sA = std::sqrt(A);
  const double outside = Phi(lo / sA) + Phi(-hi / sA);
  if (T == 0.0) return {normal_between(lo / sA, hi / sA), outside};
  const Band band(-d1, d2, hi - lo, T);
  // The integrand in the standardised start z = x/sqrt(A), whose density has
  // no factor 1/sqrt(A): with A = 1E300 the density of x alone (1E-150 and
  // below) times a small crossing probability underflows where the integral
  // over the width sqrt(A) does not.
  auto f = [&](double z) -> Split {
    const double x = z * sA, b1 = x - lo, b2 = hi - x;
    if (!(b1 > 0.0 && b2 > 0.0)) return {0.0, 0.0};
    const Split s = band.integrand(b1, b2);
    const double density = phi(z);
    return {density * s.P, density * s.Q};
  };
  // Panels graded by 4 from each edge, starting at the width of the boundary
  // layer (sqrt T, or the decay length 1/a of the crossing from an infinite
  // horizon), meeting at the middle.
  const double mid = 0.5 * (lo + hi), half = 0.5 * (hi - lo);
  const double steep = std::max({std::fabs(d1), std::fabs(d2), 1E-300});
  double layer = std::isinf(T) ? 1.0 / steep : std::min(std::sqrt(T), 1.0 / steep);
  layer = std::max(std::min(layer, half), half * 1E-12);
  // (the sequences meet at the middle, or at the mode 0 where it is inside)
  std::vector<double> cuts{lo, lo < 0.0 && 0.0 < hi ? 0.0 : mid, hi};
  for (double h = layer; h < half; h *= 4.0) {
    cuts.push_back(lo + h);
    cuts.push_back(hi - h);
  }
  // the bulk of the density, and where the crossings from the bulk
  // concentrate: paths from x cross an edge e at distance |e - x| within T
  // with probability about exp(-(e - x)^2/(2T)), which against the density
  // peaks at x = e A/(A + T), spread sqrt(A T/(A + T)), cut out to 8
  // spreads (a panel from 8 sqrt(A) to far beyond the peak holds the tail of
  // the crossings between its nodes: 1.5E-11 of a Q of 8E-259 was lost)
  for (double k : {0.0, -3.0, 3.0, -8.0, 8.0}) cuts.push_back(k * sA);
  if (!std::isinf(T)) {
    const double spread = std::sqrt(A * T / (A + T));
    for (double e : {lo, hi}) {
      if (std::fabs(e) < 3.0 * std::sqrt(A + T)) continue;  // the peak is in the bulk or the layer
      const double peak = e * A / (A + T);
      for (double k : {-8.0, -3.0, 0.0, 3.0, 8.0}) cuts.push_back(peak + k * spread);
    }
    // a line that moves into the band within T (a rising lower one, a
    // falling upper one) leaves a second boundary layer where it ends, at
    // its height at B: starts below it are swept by the line
    const double sT = std::sqrt(T);
    for (double e : {lo + std::max(0.0, d1) * T, hi + std::min(0.0, d2) * T}) {
      if (!(lo + layer < e && e < hi - layer)) continue;
      cuts.push_back(e);
      for (double h = sT; h < half; h *= 4.0) {
        cuts.push_back(e - h);
        cuts.push_back(e + h);
      }
    }
  }
  // Beyond the reach of the lines within T the conditional crossing
  // probability is below exp(-K) (reflection: P{sup W > m} <= exp(-m^2/(2T)),
  // m the least distance to a line over the window; to an infinite horizon a
  // line falling away at the rate a from the distance m is ever reached with
  // probability exp(-2 a m)), with K chosen so that exp(-K) is below 2^-64 of
  // a lower bound of Q (the normal mass outside the band at A or at B): there
  // P = 1 to rounding and the density's mass is added in closed form, and Q
  // has nothing to add.
  double gap = std::numeric_limits<double>::quiet_NaN(), middle = 0.0;
  {
    const double sB = std::sqrt(B);
    const double least_q =
        std::isinf(T)
            ? outside
            : std::max(outside, Phi(std::fma(d1, T, lo) / sB) + Phi(-std::fma(d2, T, hi) / sB));
    const double K = 45.0 - std::log(std::max(least_q, 1E-300));
    const double reach = std::sqrt(2.0 * T * K);
    const double m1 = std::isinf(T) ? lo + K / (-2.0 * d1) : lo + std::max(0.0, d1) * T + reach;
    const double m2 = std::isinf(T) ? hi - K / (2.0 * d2) : hi - std::max(0.0, -d2) * T - reach;
    if (m1 < m2) {
      gap = m1;
      middle = normal_between(m1 / sA, m2 / sA);
      std::erase_if(cuts, [&](double x) { return m1 < x && x < m2; });
      cuts.push_back(m1);
      cuts.push_back(m2);
    }
  }
  std::erase_if(cuts, [&](double x) { return !(lo <= x && x <= hi); });
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (double& x : cuts) x /= sA;  // (the gap is found by its rounding alike)
  const PairQuadrature q = integrate_pair(f, cuts, {middle, outside}, gap / sA, kTolerance);
  Split r = q.value;
  r.P += middle;
  r.Q += outside;
  if (!accepted(r.P, q.error.P) || !accepted(r.Q, q.error.Q)) return {kNaN, kNaN};
  return r;
}

// The symmetric band -(b + a t) < W(t) < b + a t to infinity, a, b > 0 (the
// two-sided bridge over [0, 1] at level C is a = b = C): both series collapse
// to theta series in q = exp(-2ab),
//   P = sum_j (-1)^j q^(j^2)  = sqrt(2 pi/(ab)) sum_(n odd) exp(-n^2 pi^2/(8ab)),
// the first for Q (2 sum_j>0 (-1)^(j-1) q^(j^2), terms falling fast for
// 8ab >= pi), the second for P below that; powers by their ratios.
Split symmetric_to_infinity(double a, double b) {
  const double ab = a * b;
  constexpr double kEpsilon = 0x1p-56;
  if (8.0 * ab >= std::numbers::pi) {
    const double q = std::exp(-2.0 * ab), q2 = q * q;
    double term = q, ratio = q * q2, sum = 0.0;  // q^(j^2), q^(2j+1)
    for (int j = 1; term > kEpsilon * sum * 1E-3 || j == 1; ++j) {
      sum += (j % 2 ? term : -term);
      term *= ratio;
      ratio *= q2;
    }
    const double Q = 2.0 * sum;
    return {1.0 - Q, Q};
  }
  const double theta = std::numbers::pi * std::numbers::pi / (8.0 * ab);
  const double q = std::exp(-theta), q8 = std::exp(-8.0 * theta);
  double term = q, ratio = q8, sum = 0.0;  // exp(-n^2 theta), n odd: ratios q^(8k)
  for (int k = 1; term > kEpsilon * sum * 1E-3 || k == 1; ++k) {
    sum += term;
    term *= ratio;
    ratio *= q8;
  }
  const double P = std::sqrt(2.0 * std::numbers::pi / ab) * sum;
  return {P, 1.0 - P};
}

// The two sides computed, P and Q, made one sound pair: where they agree to
// kAgreement, the smaller as computed (a sum of terms of both signs may round
// just below 0) and the larger its complement, so that P + Q = 1 to the
// rounding of that difference; NaN for both where they do not.
Split settled(Split s) {
  constexpr double kAgreement = 1E-12;
  if (!(std::fabs(s.P + s.Q - 1.0) <= kAgreement && std::min(s.P, s.Q) >= -kAgreement)) {
    return {kNaN, kNaN};
  }
  if (s.P <= s.Q) {
    const double P = std::max(s.P, 0.0);
    return {P, 1.0 - P};
  }
  const double Q = std::max(s.Q, 0.0);
  return {1.0 - Q, Q};
}

}  // namespace

Split two_lines(double c1, double d1, double c2, double d2, double A, double B) {
  if (!(std::isfinite(c1) && std::isfinite(c2) && B >= A)) return {kNaN, kNaN};
  // (the lines' heights at A rounded once)
  return two_lines_at(A == 0.0 ? c1 : std::fma(d1, A, c1), d1, A == 0.0 ? c2 : std::fma(d2, A, c2),
                      d2, A, std::isinf(B) ? B : B - A);
}

Split two_lines_at(double lower, double d1, double upper, double d2, double A, double length) {
  if (!(std::isfinite(lower) && std::isfinite(d1) && std::isfinite(upper) && std::isfinite(d2) &&
        std::isfinite(A) && A >= 0.0 && length >= 0.0)) {
    return {kNaN, kNaN};
  }
  const bool infinite = std::isinf(length);
  // (the heights at the end rounded once, as late_window forms them)
  if (infinite ? !(d1 < 0.0 && 0.0 < d2)
               : !(std::fma(d1, length, lower) < std::fma(d2, length, upper))) {
    return kNone;
  }
  if (!(lower < upper)) return kNone;
  if (A == 0.0 && !(lower < 0.0 && 0.0 < upper)) return kNone;
  if (A == 0.0 && length == 0.0) return {1.0, 0.0};
  if (A == 0.0 && infinite && lower == -upper && d1 == -d2) {
    return symmetric_to_infinity(d2, upper);
  }
  if (A > 0.0) return settled(late_window(lower, d1, upper, d2, A, length));
  const Band band(-d1, d2, upper - lower, length);
  const Split s = settled(band.at(-lower, upper));
  // where the eigenfunctions gave one side and the images the other, the
  // images alone (they converge for every band) are the second route
  return std::isnan(s.P) && band.dual() ? settled(band.images(-lower, upper)) : s;
}

}  // namespace bcross
