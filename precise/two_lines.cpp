// two_lines: the band from time 0, and late windows by conditioning on the
// value at the window's start (precise/two_lines.h).
#include "precise/two_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <boost/math/quadrature/gauss.hpp>

#include "precise/normal.h"
#include "precise/quadrature.h"
#include "precise/two_lines_band.h"

namespace bcross {
namespace {

constexpr Split kNone{0.0, 1.0};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Legendre = boost::math::quadrature::gauss<double, 30>;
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

// Late windows by the eigenfunctions, the start and the end apart.
//
// Conditioned on W(A) = x, the projective time change of two_lines.h makes
// the band constant, (lo, hi) of width S, for a Brownian motion from x over
// tau = T/(1 + lambda T), lambda = (d2 - d1)/S, weighted at its end y by a
// Gaussian g(x, y). The cross term of log g in x y, -lambda x y from the
// drift that makes the lines parallel and +2 alpha x y/(1 + lambda T) =
// +lambda x y from the end weight, cancels, so with the N(0, A) density of
// x the whole weight is a product of a function of x and one of y. Then, by
// the killed kernel (2/S) sum_n sin(n pi u(x)) sin(n pi u(y)) decay_n,
// u(x) = (x - lo)/S, decay_n = exp(-n^2 pi^2 tau/(2 S^2)),
//   P = sqrt(1 + lambda T) exp(-kappa^2 tau/2) (2/S) sum_n decay_n I_n J_n,
//   I_n = int phi_A(x) exp(lambda x^2/2 - kappa x) sin(n pi u(x)) dx,
//   J_n = int exp(kappa y - alpha (y - kappa tau)^2) sin(n pi u(y)) dy,
// over the band, kappa = (d2 lo - d1 hi)/S, alpha = lambda (1 + lambda T)/2.
// Taken where kappa = 0 (the symmetric bands among them): otherwise the logs
// of the two weights' peaks are large and cancel (a band far from 0 at A:
// 1.3E-11 of P from the rounding of a vertex 600 widths off). Both weights
// are then Gaussians about 0, exp(-k w^2), k of either sign. Each set of
// sine moments takes one pass of Gauss-Legendre panels; the series needs
// the more terms the wider the band against sqrt(tau), at most kSineTerms.
// Lengths are in units of S (times in S^2, slopes times S).
constexpr int kSineTerms = 128;

// int over the band w0 < w < w0 + 1 of exp(-k w^2 - log_max) sin(n pi u) dw,
// u = w - w0, for n = 1..terms, and the integral of the weight alone (mass).
struct SineMoments {
  double log_max = 0.0, mass = 0.0;
  std::array<double, kSineTerms + 1> m{};
};

// The part of the band [w0, w0 + 1] where exp(-k w^2) is within e^-100 of
// its largest value, that value's log, and where it is taken (the vertex 0
// inside the band, or an end).
struct WeightWindow {
  double lo, hi, log_max = 0.0, end = 0.0;
  bool vertex = false;
};

WeightWindow weight_window(double k, double w0) {
  constexpr double kDepth = 100.0;
  const double w1 = w0 + 1.0;
  if (k > 0.0 && w0 < 0.0 && 0.0 < w1) {
    const double reach = std::sqrt(kDepth / k);
    return {std::max(w0, -reach), std::min(w1, reach), 0.0, 0.0, true};
  }
  WeightWindow r{w0, w1};
  const double v0 = -k * w0 * w0, v1 = -k * w1 * w1;
  r.end = v0 >= v1 ? w0 : w1;
  r.log_max = std::max(v0, v1);
  // concave and falling from the end: at least as fast as its slope there
  // (convex: the whole band)
  if (k > 0.0) {
    const double reach = kDepth / (2.0 * k * std::fabs(r.end));
    (r.end == w0 ? r.hi : r.lo) = r.end == w0 ? std::min(w1, w0 + reach) : std::max(w0, w1 - reach);
  }
  return r;
}

// m_n += f sin(n pi u) for n = 1..terms, the sines by the Chebyshev
// recurrence sin((n + 1) x) = 2 cos x sin(n x) - sin((n - 1) x).
void add_sines(double f, double u, int terms, std::array<double, kSineTerms + 1>& m) {
  const double s = std::sin(std::numbers::pi * std::min(u, 1.0 - u));
  const double c = std::sin(std::numbers::pi * (0.5 - u));  // cos(pi u)
  double previous = 0.0, current = s;
  for (int n = 1; n <= terms; ++n) {
    m[n] += f * current;
    const double next = 2.0 * c * current - previous;
    previous = current;
    current = next;
  }
}

// The sine moments by 30-point Gauss-Legendre panels at most 11.5/terms wide
// (the sines of the last term turn through 18 radians on a panel) and 6
// spreads of the Gaussian; false where that takes more than 24 panels. The
// nodes are placed in w, so that a Gaussian far narrower than the band keeps
// its digits (u = w - w0 serves only the sines). A weight symmetric about
// the middle of the band has no even moments and is summed over the lower
// half.
bool sine_moments(double k, double w0, int terms, SineMoments& out) {
  out.m.fill(0.0);
  out.mass = 0.0;
  if (k == 0.0) {  // a constant weight: 2/(n pi) for odd n
    out.log_max = 0.0;
    out.mass = 1.0;
    for (int n = 1; n <= terms; n += 2) out.m[n] = 2.0 / (n * std::numbers::pi);
    return true;
  }
  const WeightWindow win = weight_window(k, w0);
  const double width = win.hi - win.lo;
  const double panels = std::max(std::ceil(width * terms / 11.5),
                                 std::ceil(width * std::sqrt(2.0 * std::fabs(k)) / 6.0));
  if (!(panels <= 24.0)) return false;
  const bool symmetric = win.vertex && w0 == -0.5;
  const int count = std::max(1, static_cast<int>(panels));
  const double half = 0.5 * width / count, e = win.end;
  out.log_max = win.log_max;
  auto add = [&](double w, double weight) {
    // -k w^2 - log_max without cancelling: about the vertex, or from the end
    const double f = weight * std::exp(win.vertex ? -k * w * w : -k * (w - e) * (w + e));
    out.mass += f;
    add_sines(f, w - w0, terms, out.m);
  };
  const auto& x = Legendre::abscissa();
  const auto& weights = Legendre::weights();
  for (int p = 0; p < count; ++p) {
    const double mid = win.lo + (2 * p + 1) * half;
    for (std::size_t i = 0; i < x.size(); ++i) {
      for (const double w : {mid - half * x[i], mid + half * x[i]}) {
        if (!symmetric || w < 0.0) add(w, (symmetric ? 2.0 : 1.0) * weights[i] * half);
      }
    }
  }
  if (symmetric)
    for (int n = 2; n <= terms; n += 2) out.m[n] = 0.0;
  return true;
}

// theta = pi^2 T/(2 S S_B) (S_B the width at the end) with the roundings of
// the product and the quotient carried, since exp(-theta) leads P in the
// narrow bands' far tail: an error e in theta is e relative in P there.
double leading_decay(double T, double S, double S_B, double& low) {
  constexpr double kHalfPi2 = 4.934802200544679, kHalfPi2Low = 3.1326477543698557e-16;
  const double p = S * S_B, pl = std::fma(S, S_B, -p);
  const double q = T / p, ql = (std::fma(-q, p, T) - q * pl) / p;
  const double theta = kHalfPi2 * q;
  low = std::fma(kHalfPi2, q, -theta) + kHalfPi2Low * q + kHalfPi2 * ql;
  return theta;
}

// P and Q of the late window by the sine moments, or NaN for both where this
// route is not taken (kappa != 0, the lines closing to less than 1/64 of
// their width, scales beyond 1E+-100) or would not reach 1E-12 relative: more
// terms or panels than allowed, or a bound of its rounding (the terms'
// magnitudes summed) above 2.5E-13 of P or Q. (Converging lines make the end
// weight convex, and where they close much its moments cancel: line2 over
// [1, 2] at C = 30, D = -14 loses five digits and is left to the quadrature.)
Split late_by_sine_moments(double lo, double d1, double hi, double d2, double A, double T) {
  constexpr Split kNotServed{kNaN, kNaN};
  constexpr double kEps = std::numeric_limits<double>::epsilon();
  if (d2 * lo - d1 * hi != 0.0) return kNotServed;  // kappa
  const double S = hi - lo, S_B = std::fma(d2, T, hi) - std::fma(d1, T, lo);
  const double a = A / S / S, t = T / S / S, w0 = lo / S;
  const double stretch = S_B / S;  // 1 + lambda T
  if (!(stretch > 1.0 / 64.0 && a > 1E-100 && a < 1E100 && t > 1E-100 && t < 1E100))
    return kNotServed;
  const double lambda = (d2 - d1) * S;
  double theta_low;
  const double theta = leading_decay(T, S, S_B, theta_low);
  const double need = std::sqrt(46.0 / theta + 1.0);  // exp(-(n^2 - 1) theta) < 2^-56 1E-3
  if (!(need <= kSineTerms)) return kNotServed;
  const int terms = static_cast<int>(std::ceil(need));
  // log of the start's weight -(1/a - lambda) w^2/2, of the end's -alpha w^2;
  // a convex one, -k w^2 with k < 0, rises by e^(-k/4) from the middle of the
  // band to its ends, and the sum's terms cancel by about that: beyond e^6
  // past the guard (its moments are not formed: the line2 band over [1, 2]
  // at C = 30, D = -14, k = -56, lost five digits)
  const double k_start = 0.5 * (1.0 - lambda * a) / a, k_end = 0.5 * lambda * stretch;
  if (!(std::min(k_start, k_end) >= -24.0)) return kNotServed;
  SineMoments mx, my;
  if (!sine_moments(k_start, w0, terms, mx) || !sine_moments(k_end, w0, terms, my))
    return kNotServed;
  // exp(-(n^2 - 1) theta) by the ratios exp(-(2n + 1) theta)
  const double q = std::exp(-2.0 * theta);
  double decay = 1.0, ratio = std::exp(-3.0 * theta), sum = 0.0, size = 0.0;
  for (int n = 1; n <= terms; ++n) {
    sum += decay * mx.m[n] * my.m[n];
    size += decay * (std::fabs(mx.m[n] * my.m[n]) + mx.mass * std::fabs(my.m[n]) +
                     std::fabs(mx.m[n]) * my.mass);
    decay *= ratio;
    ratio *= q;
  }
  // 2 sqrt(stretch/(2 pi a)) exp(log_max's - theta), the product formed
  // apart from the exponential where that stays normal (the log of the
  // product would carry its rounding times the log's size, 5E-16 of P, 1E-13
  // of a Q of 0.008)
  const double scale = 2.0 * kInvSqrt2Pi * std::sqrt(stretch / a);
  const double exponent = mx.log_max + my.log_max - (theta + theta_low);
  const double factor =
      exponent > -700.0 ? scale * std::exp(exponent) : std::exp(exponent + std::log(scale));
  const double P = factor * sum, Q = 1.0 - P;
  if (!(2.0 * kEps * factor * size <= 2.5E-13 * std::min(P, Q))) return kNotServed;
  return {P, Q};
}

// The breakpoints of a late window's quadrature over the start x (before
// they are sorted and divided by sqrt A): the band [lo, hi] at A and the
// lines' slopes d1, d2 over [A, A + T].
struct LateWindow {
  double lo, d1, hi, d2, A, T;
};

// Panels graded by 4 from each edge, starting at the width of the boundary
// layer (sqrt T, or the decay length 1/a of the crossing from an infinite
// horizon), meeting at the middle (or at the mode 0 where it is inside);
// returns that width.
double edge_cuts(const LateWindow& w, std::vector<double>& cuts) {
  const double mid = 0.5 * (w.lo + w.hi), half = 0.5 * (w.hi - w.lo);
  const double steep = std::max({std::fabs(w.d1), std::fabs(w.d2), 1E-300});
  double layer = std::isinf(w.T) ? 1.0 / steep : std::min(std::sqrt(w.T), 1.0 / steep);
  layer = std::max(std::min(layer, half), half * 1E-12);
  cuts = {w.lo, w.lo < 0.0 && 0.0 < w.hi ? 0.0 : mid, w.hi};
  for (double h = layer; h < half; h *= 4.0) {
    cuts.push_back(w.lo + h);
    cuts.push_back(w.hi - h);
  }
  return layer;
}

// The bulk of the density, and where the crossings from the bulk
// concentrate: paths from x cross an edge e at distance |e - x| within T
// with probability about exp(-(e - x)^2/(2T)), which against the density
// peaks at x = e A/(A + T), spread sqrt(A T/(A + T)), cut out to 8
// spreads (a panel from 8 sqrt(A) to far beyond the peak holds the tail of
// the crossings between its nodes: 1.5E-11 of a Q of 8E-259 was lost).
void crossing_cuts(const LateWindow& w, std::vector<double>& cuts) {
  const double sA = std::sqrt(w.A);
  for (double k : {0.0, -3.0, 3.0, -8.0, 8.0}) cuts.push_back(k * sA);
  if (std::isinf(w.T)) return;
  const double spread = std::sqrt(w.A * w.T / (w.A + w.T));
  for (double e : {w.lo, w.hi}) {
    if (std::fabs(e) < 3.0 * std::sqrt(w.A + w.T))
      continue;  // the peak is in the bulk or the layer
    const double peak = e * w.A / (w.A + w.T);
    for (double k : {-8.0, -3.0, 0.0, 3.0, 8.0}) cuts.push_back(peak + k * spread);
  }
}

// A line that moves into the band within T (a rising lower one, a falling
// upper one) leaves a second boundary layer where it ends, at its height at
// B: starts below it are swept by the line.
void swept_cuts(const LateWindow& w, double layer, std::vector<double>& cuts) {
  if (std::isinf(w.T)) return;
  const double half = 0.5 * (w.hi - w.lo), sT = std::sqrt(w.T);
  for (double e : {w.lo + std::max(0.0, w.d1) * w.T, w.hi + std::min(0.0, w.d2) * w.T}) {
    if (!(w.lo + layer < e && e < w.hi - layer)) continue;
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
// P = 1 to rounding and the density's mass (returned) is added in closed
// form, and Q has nothing to add. The gap [m1, m2] replaces the cuts inside
// it, and `gap` is set to m1; where there is none, it stays NaN and the
// mass is 0.
double out_of_reach_mass(const LateWindow& w, double outside, std::vector<double>& cuts,
                         double& gap) {
  const double sA = std::sqrt(w.A), sB = std::sqrt(w.A + w.T), T = w.T;
  const double least_q = std::isinf(T) ? outside
                                       : std::max(outside, Phi(std::fma(w.d1, T, w.lo) / sB) +
                                                               Phi(-std::fma(w.d2, T, w.hi) / sB));
  const double K = 45.0 - std::log(std::max(least_q, 1E-300));
  const double reach = std::sqrt(2.0 * T * K);
  const double m1 =
      std::isinf(T) ? w.lo + K / (-2.0 * w.d1) : w.lo + std::max(0.0, w.d1) * T + reach;
  const double m2 =
      std::isinf(T) ? w.hi - K / (2.0 * w.d2) : w.hi - std::max(0.0, -w.d2) * T - reach;
  if (!(m1 < m2)) return 0.0;
  gap = m1;
  std::erase_if(cuts, [&](double x) { return m1 < x && x < m2; });
  cuts.push_back(m1);
  cuts.push_back(m2);
  return normal_between(m1 / sA, m2 / sA);
}

// The window [A, A + T], A > 0, between the lines lo + d1 (t - A) and
// hi + d2 (t - A): W(A) = x has the N(0, A) density, and from x the band is
// x - b1 - a1 t < W < x + b2 + a2 t with b1 = x - lo, b2 = hi - x. (Each
// line's height at A is rounded once by the caller: it may be a small
// difference of large terms, and the tails of W(A) beyond it move by its
// error times its distance in standard deviations.) The sine moments serve
// where they reach the accuracy; otherwise adaptive quadrature over x.
Split late_window(double lo, double d1, double hi, double d2, double A, double T) {
  const double sA = std::sqrt(A);
  const double outside = Phi(lo / sA) + Phi(-hi / sA);
  if (T == 0.0) return {normal_between(lo / sA, hi / sA), outside};
  if (!std::isinf(T)) {
    const Split fast = late_by_sine_moments(lo, d1, hi, d2, A, T);
    if (!std::isnan(fast.P)) return fast;
    // Converging lines, by the window reversed in time: given W(B) = y, W(B -
    // s) is a bridge from y ~ N(0, B) to 0 at s = B, (1 - s/B)(y + U(r)) for a
    // motion U from 0 in the time r = s/(1 - s/B), and l(s) (1 + r/B) is a
    // line in r again: the band from h_B = l(B) with the slope h_B/B - d,
    // over [B, B + T B/A], which diverges where the given one converges (the
    // end weight of the sine moments convex no longer).
    if (d2 < d1) {
      const double B = A + T, lo_B = std::fma(d1, T, lo), hi_B = std::fma(d2, T, hi);
      const Split reversed =
          late_by_sine_moments(lo_B, lo_B / B - d1, hi_B, hi_B / B - d2, B, T * (B / A));
      if (!std::isnan(reversed.P)) return reversed;
    }
  }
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
  const LateWindow w{lo, d1, hi, d2, A, T};
  std::vector<double> cuts;
  const double layer = edge_cuts(w, cuts);
  crossing_cuts(w, cuts);
  swept_cuts(w, layer, cuts);
  double gap = std::numeric_limits<double>::quiet_NaN();
  const double middle = out_of_reach_mass(w, outside, cuts, gap);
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
