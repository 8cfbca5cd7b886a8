// The band between two lines from a start inside it: Anderson's images and
// the dual eigenfunction series (precise/two_lines.h has the mathematics).
#include "precise/two_lines_band.h"
#include "precise/normal.h"

#include <algorithm>
#include <boost/math/quadrature/gauss.hpp>
#include <cmath>
#include <numbers>

namespace bcross {
namespace {

using std::numbers::pi;
constexpr double kEpsilon = 0x1p-56;  // a term below this times the sum is rounding

// sin(pi*u) and cos(pi*u) for 0 <= u <= 1, exact at u = 1/2 and u = 1.
void sincos_pi(double u, double& s, double& c) {
  const double r = std::min(u, 1.0 - u);  // sin(pi u) = sin(pi (1 - u))
  s = std::sin(pi * r);
  c = std::sin(pi * (0.5 - u));
}

// The same at u = b1/(b1 + b2), from the two distances, so that the sine
// near either end keeps the digits of the smaller distance.
void sincos_pi(double b1, double b2, double& s, double& c) {
  const double S = b1 + b2;
  s = std::sin(pi * (std::min(b1, b2) / S));
  c = std::sin(pi * ((b2 - b1) / (2.0 * S)));
}

// The eigenfunction sum 2 sum_n sin(n pi u0) sin(n pi u) decay_n at one u,
// by the Chebyshev recurrence sin((n+1)x) = 2 cos x sin(nx) - sin((n-1)x).
double eigen_kernel(const double* weight, int terms, double s, double c) {
  double prev = 0.0, cur = s, sum = 0.0;
  for (int n = 1; n <= terms; ++n) {
    sum += weight[n] * cur;
    const double next = 2.0 * c * cur - prev;
    prev = cur;
    cur = next;
  }
  return 2.0 * sum;
}

using Legendre = boost::math::quadrature::gauss<double, 30>;

// log of the coefficient ratio of the image j and its reflection in the
// nearer line (see images_finite): small with the distance b to that line.
double pair_delta(double a1, double a2, double b1, double b2, bool upper, double j) {
  return upper ? 2.0 * b2 * (2.0 * j * (a1 + a2) - a2)
               : -2.0 * b1 * (a1 * (1.0 + 2.0 * j) + 2.0 * j * a2);
}

// The logs of the images' coefficients kappa_k = exp(-2k^2 X + 2kY) and of
// their reflections in the upper line kappa_k e_k, e_k = exp(-2 a2 (b2 + 2kS)),
// as a1 and a2 times sums of the distances whose coefficients are >= 0 for
// every integer k:
//   log kappa_k     = -2 a1 (k^2 b1 + k(k+1) b2) - 2 a2 (k(k-1) b1 + k^2 b2),
//   log kappa_k e_k = -2 a1 (k^2 b1 + k(k+1) b2) - 2 a2 (k(k+1) b1 + (k+1)^2 b2).
// Nothing cancels within either group (for diverging lines, a1, a2 >= 0, not
// at all), while the terms of X and Y for a slope of 1E13 cancel to an error
// of 0.1 in an exponent of -100 (the reflection in the lower line,
// kappa_-1 e_-1 = exp(-2 a1 b1), gave Q 40% off; a lower line falling away at
// 6E8 beside a falling upper one moved the upper reflection's exponent 12.9,
// formed as -2.4E9 + 2.47E9, by 1E-6). Where the slopes are moderate,
// (|a1| + |a2|) S <= 1E3 (the rounding of X and Y then moves an exponent by
// less than 1E-13), the forms by X and Y, which cost fewer operations (for
// reflected, the caller's form of it, `other`).
struct ImageLogs {
  ImageLogs(double a1, double a2, double b1, double b2, double S)
      : X((a1 + a2) * S),
        Y(a2 * b1 - a1 * b2),
        apart((std::fabs(a1) + std::fabs(a2)) * S > 1E3),
        p{a1 * b1, a1 * b2, a2 * b1, a2 * b2} {}
  double kappa(double k) const {
    if (!apart) return -2.0 * k * k * X + 2.0 * k * Y;
    return -2.0 * (k * k * (p[0] + p[3]) + k * (k + 1.0) * p[1] + k * (k - 1.0) * p[2]);
  }
  double reflected(double k, double other) const {
    if (!apart) return other;
    const double k1 = k + 1.0;
    return -2.0 * (k * k * p[0] + k * k1 * (p[1] + p[2]) + k1 * k1 * p[3]);
  }
  // The size of the terms a log above is summed from (its rounding is that
  // of these): for reflected, other_size that of the caller's form.
  double size(double k) const {
    return apart ? std::fabs(kappa(k)) : 2.0 * k * k * std::fabs(X) + 2.0 * std::fabs(k * Y);
  }
  double reflected_size(double k, double other_size) const {
    return apart ? std::fabs(reflected(k, 0.0)) : other_size;
  }
  double X, Y;
  bool apart;   // steep lines: the grouped forms
  double p[4];  // a1 b1, a1 b2, a2 b1, a2 b2
};

// The rounding a term of an image sum carries, in units of the rounding
// unit: its own (a few, for the normal masses and the sum) and that of its
// coefficient exp(x), whose exponent x is formed to a relative rounding and
// so moves the term by |x| units.
double rounding_of(double term, double log_factor) {
  return std::fabs(term) * (4.0 + std::fabs(log_factor));
}

// a + b as the rounded sum and its rounding error (Knuth's two-sum)
double two_sum(double a, double b, double& error) {
  const double sum = a + b, b_part = sum - a;
  error = (a - (sum - b_part)) + (b - b_part);
  return sum;
}

// The band's width at T, S + a1 T + a2 T, with the products split exactly
// (by fma) and the parts summed with their rounding errors: converging lines
// may nearly close at T (900.3 - 900.26), where S + (a1 + a2) T in plain
// arithmetic keeps only the absolute accuracy of its terms.
double end_width(double a1, double a2, double S, double T) {
  const double p1 = a1 * T, p2 = a2 * T;
  double e1, e2;
  const double s1 = two_sum(S, p1, e1), s2 = two_sum(s1, p2, e2);
  return s2 + (e1 + e2 + std::fma(a1, T, -p1) + std::fma(a2, T, -p2));
}

}  // namespace

Band::Band(double a1, double a2, double S, double T) : unit_(1.0), a1_(a1), a2_(a2), S_(S), T_(T) {
  // Scaled to a width in [1, 2) where that stays in range (by the power of 2
  // at or below S, so that the scaling itself is exact). Diverging lines
  // whose every slope has a^2 T >= 1500 (a scale-free measure) are the
  // infinite horizon: a line b + a t is crossed after T with probability at
  // most Phi(-a sqrt(T)/2) + exp(-a^2 T) (W(T) beyond b + a T/2, or the
  // motion after T rising by a T/2 over the falling line), below e^-1500;
  // the finite horizon's Gaussian end weight is then far narrower than its
  // quadrature (P 5.88E-21 for 5.87E-21 at a^2 T = 2.5E9, 0 at 2.5E47).
  const double unit = std::ldexp(1.0, std::ilogb(S));
  const double a1s = a1 * unit, a2s = a2 * unit, Ts = T / unit / unit;
  const double least = std::min(a1, a2) * std::sqrt(T);  // the least a sqrt(T)
  // (where the eigenfunctions serve, 2 (a1 + a2) S < pi: the images of an
  // infinite horizon form their coefficients by cancelling exponents where
  // the lines are far apart, while the finite ones do not)
  const bool endless = least > 0.0 && least * least >= 1500.0 && 2.0 * (a1 + a2) * S < pi;
  if (endless) T_ = INFINITY;
  if (std::isfinite(a1s) && std::isfinite(a2s) && Ts >= 1E-300 && (std::isfinite(Ts) || endless)) {
    unit_ = unit;
    a1_ = a1s;
    a2_ = a2s;
    S_ = S / unit;
    T_ = std::isinf(T_) ? T_ : Ts;
  }
  infinite_ = std::isinf(T_);
  sqrtT_ = std::sqrt(T_);
  a1 = a1_, a2 = a2_, S = S_, T = T_;
  const double X = (a1 + a2) * S;
  const double rho = 2.0 * (X + (infinite_ ? 0.0 : S * S / T));
  // The faster series: images fall like exp(-rho k^2), eigenfunctions like
  // exp(-pi^2 n^2/rho). An image costs four error functions, an eigenfunction
  // between parallel lines one product (its integral is elementary), between
  // other lines a share of a 30-point quadrature: so the eigenfunctions are
  // chosen up to rho = 10 for parallel lines and up to rho = pi otherwise.
  dual_ = rho < (a1 + a2 == 0.0 ? 10.0 : pi);
  lambda_ = (a1 + a2) / S;
  if (infinite_) {
    tau_ = S / (a1 + a2);
    alpha_ = 0.0;
    half_log_stretch_ = 0.0;
  } else {
    const double stretch = end_width(a1, a2, S, T) / S;  // 1 + lambda*T, without cancelling
    tau_ = T / stretch;
    alpha_ = lambda_ * stretch / 2.0;
    // (only the eigenfunctions need it: where the images serve, formed on request)
    half_log_stretch_ = dual_ ? half_log_stretch(stretch) : NAN;
  }
  if (dual_) fill_decay(decay_, terms_);
}

// log sqrt(1 + lambda T) of the stretch 1 + lambda T: log1p where lambda T is
// small, the log of the stretch where that is
double Band::half_log_stretch(double stretch) const {
  return 0.5 * (stretch < 0.5 ? std::log(stretch) : std::log1p((a1_ + a2_) * T_ / S_));
}

// exp(-n^2 theta), theta = pi^2 tau/(2 S^2), by the recurrence of the ratios:
// the series is cut where a term is below the rounding of the first (the
// kernel's other factors are at most 1 in size).
void Band::fill_decay(std::array<double, kMaxTerms + 1>& decay, int& terms) const {
  const double theta = pi * pi * tau_ / (2.0 * S_ * S_);
  const double q = std::exp(-2.0 * theta);
  double ratio = std::exp(-theta);
  decay[0] = 1.0;
  terms = 0;
  for (int n = 1; n <= kMaxTerms; ++n) {
    decay[n] = decay[n - 1] * ratio;  // exp(-n^2 theta) = exp(-(n-1)^2 theta) exp(-(2n-1) theta)
    if (decay[n] == 0.0) break;       // (none at all where even the first underflows)
    ratio *= q;
    terms = n;
    if (decay[n] < kEpsilon * decay[1] * 1E-3) break;
  }
}

Split Band::at(double b1, double b2) const { return from(b1 / unit_, b2 / unit_, true); }

Split Band::integrand(double b1, double b2) const { return from(b1 / unit_, b2 / unit_, false); }

Split Band::from(double b1, double b2, bool checked) const {
  if (!dual_) {
    // (a quadrature's node takes the sum as it is, except over an infinite
    // horizon, where a start beside a line has the second route below)
    const bool counted = checked || infinite_;
    const Series images = images_scaled(b1, b2, counted);
    if (!counted || resolved(images)) return images.value;
    // (a start beside a line of an infinite horizon: the pairs of opposite
    // images, whose difference is formed exactly)
    if (!infinite_) return {NAN, NAN};
    const bool upper = b2 <= b1;
    const double c1 = upper ? a1_ : a2_, c2 = upper ? a2_ : a1_;  // (the mirror for the lower line)
    const double d1 = upper ? b1 : b2, d2 = upper ? b2 : b1;
    Series near = beside_upper(c1, c2, S_, d2);
    if (!resolved(near)) near = beside_upper_flat_lower(c1, c2, d1, d2);
    if (resolved(near)) return near.value;
    return checked ? Split{NAN, NAN} : images.value;
  }
  Split r = eigen_scaled(b1, b2);
  // The eigenfunction sum gives P; its complement is formed only where it
  // cannot cancel, otherwise the images give Q directly. Where P < 1/2 its
  // complement says nothing of P's own accuracy, so P is held against the
  // bound of a constant band around this one; above it (or NaN) the
  // eigenfunctions have failed, and so has the request: the images are no
  // second route here, their P a sum of terms near 1 cancelling to its
  // absolute rounding (P 1.6E-13 where it is about 1E-115).
  if (r.P > 0.5) {
    const Series images = images_scaled(b1, b2, checked);
    r.Q = !checked || resolved(images) ? images.value.Q : NAN;
  } else if (!(r.P <= stay_bound())) {
    return {NAN, NAN};
  }
  return r;
}

// An image sum is resolved where the rounding of its terms (parts rounding
// units) is below kResolved of its smaller side: the images of a steep line
// beside a nearly flat one are terms near 1/2 whose sum is the small P, and
// their rounding, not the series, then decides its digits (P = 0 where it is
// 4.8E-41; 8E-6 off where the terms are 3E9 times P). The bound is of the
// worst case: over a random survey against exact values it stood 1.3 to 250
// times above the true error, and above 1E-10 it marked no answer that was
// within 1E-12.
bool Band::resolved(const Series& s) {
  constexpr double kResolved = 1E-10;
  const bool p_smaller = s.value.P <= s.value.Q;
  const double value = p_smaller ? s.value.P : s.value.Q, parts = p_smaller ? s.parts.P : s.parts.Q;
  return parts * 0x1p-53 <= kResolved * std::max(std::fabs(value), 1E-300);
}

double Band::stay_bound() const {
  const double grow = std::max(a1_, 0.0) + std::max(a2_, 0.0);
  // t/(S + grow t)^2 is largest at t = S/grow
  const double t = grow > 0.0 ? std::min(T_, S_ / grow) : T_;
  const double w = S_ + grow * t;
  const double E = pi * pi * (t / w) / (2.0 * w);
  // sum over odd n of (4/(n pi)) exp(-n^2 E) <= (4/pi) exp(-E)/(1 - exp(-8E))
  const double bound = 4.0 / pi * std::exp(-E) / -std::expm1(-8.0 * E);
  // (the eigen sum's own rounding allowed for)
  return std::isnan(bound) ? 1.0 : bound * (1.0 + 1E-9) + 1E-300;
}

Band::Series Band::images_scaled(double b1, double b2, bool counted) const {
  return infinite_ ? images_infinite(b1, b2, counted) : images_finite(b1, b2, counted);
}

namespace {

// The near-line pairs of an infinite horizon: image j with its reflection in
// the nearer line (neg_-j for the upper line, neg_-1-j for the lower).
struct InfinitePairs {
  const ImageLogs& logs;
  double a1, a2, b1, b2;
  bool upper;
  bool counted;  // the rounding summed too

  // adds the pair's share to P, Q and their rounding; kappa and reflected
  // are the pair's two terms
  void add(int j, double& P, double& Q, Split& parts, double& kappa, double& reflected) const {
    kappa = std::exp(logs.kappa(j));
    const double d = pair_delta(a1, a2, b1, b2, upper, j);
    // Far apart lines: kappa may underflow while e^d overflows; their
    // product is then formed in one exponential (no cancelling: kappa = 0
    // or d > 709), the reflection's own.
    const double e = std::exp(d);
    const bool apart = kappa == 0.0 || std::isinf(e);
    reflected =
        apart ? std::exp(logs.reflected(upper ? -j : -1.0 - j, logs.kappa(j) + d)) : kappa * e;
    P -= apart ? reflected - kappa : kappa * std::expm1(d);
    Q += reflected - (j == 0 ? 0.0 : kappa);
    if (!counted) return;
    const double ek = logs.size(j);
    const double er = logs.reflected_size(upper ? -j : -1.0 - j, ek + std::fabs(d));
    const double at_kappa = j == 0 ? 0.0 : rounding_of(kappa, ek);
    parts.P += apart ? rounding_of(reflected, er) + rounding_of(kappa, ek)
                     : rounding_of(kappa * std::expm1(d), ek);
    parts.Q += rounding_of(reflected, er) + at_kappa;
  }

  Band::Series sum() const {
    Band::Series s;
    double P = 0.0, Q = 0.0;
    for (int k = 0; k < 200; ++k) {
      double size = 0.0;
      for (int j : {k, -k}) {
        double kappa, reflected;
        add(j, P, Q, s.parts, kappa, reflected);
        size = std::max({size, kappa, reflected});
        if (k == 0) break;
      }
      if (k > 1 && size <= kEpsilon * 1E-3 * std::min(P, Q)) break;  // (0 where Q underflows)
    }
    s.value = {P, Q};
    return s;
  }
};

// The sums over k >= 1 of the images of an infinite horizon away from the
// lines, base * prod_{j<k} ratio q^j, with their rounding (that of the sum,
// the k-th term's by the recurrence that of k products and of its log).
struct ImageSweeps {
  double q, X, Y2;
  bool counted;  // the rounding summed too
  Split rounding{0.0, 0.0};

  void count(double t, double size) {
    const double e = rounding_of(t, size);
    rounding.P += e;
    rounding.Q += e;
  }

  // skip_sign marks the pair; log_term(k) the log of the k-th term
  template <class LogTerm>
  void sweep(double log_base, double log_ratio, LogTerm log_term, double& sum, int skip_sign) {
    const double base = std::exp(log_base), ratio = std::exp(log_ratio);
    if (base > 0.0 && std::isfinite(ratio)) {
      by_ratios(base, ratio, log_base, sum, skip_sign);
      return;
    }
    // Far apart lines: the base underflows or the ratio overflows, so each
    // term is one exponential of its log, log_base + k log_ratio - 2k(k-1)X
    // (formed without cancelling, ImageLogs), which rises up to its vertex and
    // falls after it.
    const double vertex = 0.5 + log_ratio / (4.0 * X);
    for (int k = 1; k < 200; ++k) {
      const double t = std::exp(log_term(k));
      if (k != skip_sign) {
        sum += t;
        // (far apart lines: the grouped forms, whose terms do not cancel)
        if (counted) count(t, log_term(k) + std::fabs(log_base));
      }
      if (k > vertex && k > 1 && (t < kEpsilon * 1E-3 * sum || t == 0.0)) break;
    }
  }

  void by_ratios(double base, double ratio, double log_base, double& sum, int skip_sign) {
    double t = base, r = ratio;
    for (int k = 1; k < 200; ++k) {
      t *= r;
      r *= q;
      if (k != skip_sign) {
        sum += t;
        if (counted)
          count(t, k + std::fabs(log_base) + k * (2.0 * std::fabs(X) + 2.0 * std::fabs(Y2)) +
                       2.0 * k * (k - 1.0) * std::fabs(X));
      }
      if (t < kEpsilon * 1E-3 * sum && k > 1) break;
      if (t == 0.0) break;
    }
  }
};

}  // namespace

// P = sum_k kappa_k (1 - e_k) with kappa_k = exp(-2k^2 X + 2kY) and
// e_k = exp(-2 a2 (b2 + 2kS)), the images' normal masses having all become 1.
// The source (kappa_0 = 1) is paired with its reflection in the nearer line,
// 1 - exp(-2 a b) by expm1. Terms by the recurrence of their ratios.
//
// Near a line the pairs of images_finite: P = -sum_j kappa_j expm1(delta_j).
Band::Series Band::images_infinite(double b1, double b2, bool counted) const {
  const ImageLogs logs{a1_, a2_, b1, b2, S_};
  const bool upper = b2 <= b1;
  if (std::min(b1, b2) < 0.25 * S_)
    return InfinitePairs{logs, a1_, a2_, b1, b2, upper, counted}.sum();
  const double X = logs.X, Y = logs.Y;
  // pos_k = exp(-2k^2 X + 2kY), k != 0; neg_k = pos_k e_k = exp(-2k^2 X + 2k Y' - 2 a2 b2).
  const double Y2 = Y - 2.0 * a2_ * S_;
  ImageSweeps sweeps{std::exp(-4.0 * X), X, Y2, counted};
  double pos = 0.0, neg = 0.0;
  const double neg0 = std::exp(-2.0 * a2_ * b2);
  sweeps.sweep(
      0.0, -2.0 * X + 2.0 * Y, [&](int k) { return logs.kappa(k); }, pos, 0);
  sweeps.sweep(
      0.0, -2.0 * X - 2.0 * Y, [&](int k) { return logs.kappa(-k); }, pos, 0);
  // neg_k for k >= 1 and k <= -1; the pair partner (k = -1 for the lower line) is skipped
  const double log_neg0 = -2.0 * a2_ * b2;
  sweeps.sweep(
      log_neg0, -2.0 * X + 2.0 * Y2,
      [&](int k) {
        return logs.reflected(k, log_neg0 + k * (-2.0 * X + 2.0 * Y2) - 2.0 * k * (k - 1.0) * X);
      },
      neg, 0);
  double neg_minus = 0.0;
  sweeps.sweep(
      log_neg0, -2.0 * X - 2.0 * Y2,
      [&](int k) {
        return logs.reflected(-k, log_neg0 + k * (-2.0 * X - 2.0 * Y2) - 2.0 * k * (k - 1.0) * X);
      },
      neg_minus, upper ? 0 : 1);
  const Split& rounding = sweeps.rounding;
  Series sum;
  Split& r = sum.value;
  if (upper) {
    const double source = -std::expm1(log_neg0);
    r.P = source + pos - (neg + neg_minus);
    r.Q = neg0 + neg + neg_minus - pos;
    sum.parts = {rounding.P + rounding_of(source, log_neg0),
                 rounding.Q + rounding_of(neg0, log_neg0)};
  } else {
    const double log_partner = -2.0 * a1_ * b1;
    const double partner = std::exp(log_partner), source = -std::expm1(log_partner);
    r.P = source + pos - (neg0 + neg + neg_minus);
    r.Q = partner + neg0 + neg + neg_minus - pos;
    const double at_neg0 = rounding_of(neg0, log_neg0);
    sum.parts = {rounding.P + rounding_of(source, log_partner) + at_neg0,
                 rounding.Q + rounding_of(partner, log_partner) + at_neg0};
  }
  return sum;
}

// Over an infinite horizon P = F(Y) - e^(-2 a2 b2) F(Y'), with the theta sum
// F(y) = sum_k exp(-2k^2 X + 2ky) (even in y), Y = a2 b1 - a1 b2 and
// Y' = a2 S + b2 (a1 + a2). As the start nears the upper line Y' - Y =
// 2 b2 (a1 + a2) and 2 a2 b2 tend to 0 and P, to first order their product
// with the slope, lies far below the image pairs of near-line pairs (1E-17
// each, cancelling between k and -k to 1E-35). Paired by k and -k,
//   F(Y') - F(Y) = sum_(k>=1) 4 exp(-2k^2 X) sinh(k (Y' + Y)) sinh(k (Y' - Y)),
// Y' + Y = 2 a2 S, each sinh of a product, so that
//   P = -expm1(-2 a2 b2) F(Y') - sum_(k>=1) exp(-2k^2 X + 2kY') expm1(-4k a2 S) expm1(-4k b2 (a1 +
//   a2))
// has only positive terms in two sums whose ratio stays below 1 where the
// images serve (X >= pi/2). The lower line by the mirror, a1 <-> a2, b1 <-> b2.
Band::Series Band::beside_upper(double a1, double a2, double S, double b2) {
  const double X = (a1 + a2) * S, Yp = a2 * S + b2 * (a1 + a2);
  const double x = 4.0 * a2 * S, y = 4.0 * b2 * (a1 + a2);
  const double top = Yp / (2.0 * X);  // the largest term of F(Y')
  double F = 1.0, F_parts = 0.0, pairs = 0.0, pairs_parts = 0.0;
  for (int k = 1; k < 200; ++k) {
    const double size = 2.0 * k * k * X + 2.0 * k * Yp;
    const double up = std::exp(-2.0 * k * k * X + 2.0 * k * Yp);
    const double down = std::exp(-2.0 * k * k * X - 2.0 * k * Yp);
    const double pair = up * std::expm1(-k * x) * std::expm1(-k * y);
    F += up + down;
    pairs += pair;
    F_parts += rounding_of(up, size) + rounding_of(down, size);
    pairs_parts += rounding_of(pair, size + 2.0);
    if (k > top && up < kEpsilon * 1E-3 * F) break;
  }
  const double first = -std::expm1(-2.0 * a2 * b2);
  Series s;
  const double P = first * F - pairs;
  s.value = {P, 1.0 - P};
  s.parts.P = first * F_parts + rounding_of(first * F, 2.0) + pairs_parts;
  s.parts.Q = s.parts.P + 2.0;
  return s;
}

// The same where the far line is nearly flat as well (a1 small: P is to
// first order a1 b2, and beside_upper's two sums cancel to it). The images
// fall into quadruples, kappa_k + kappa_(1-k) - kappa_-k e_-k - kappa_(k-1) e_(k-1)
// for k >= 1, whose four terms tend to one another as a1 and b2 tend to 0.
// With their logs -2 (C + e_i), C = a2 k (k-1) b1 and (all sums of terms >= 0)
//   e3 = a1 k^2 b1 + a1 k (k-1) b2 + a2 (k-1)^2 b2 (kappa_-k e_-k),
//   e2 = a1 (k-1)^2 b1 + a1 (k-1)(k-2) b2 + a2 (k-1)^2 b2 (kappa_(1-k)),
//   d = b2 (2 (k-1) a1 + (2k-1) a2), e2 + d for kappa_(k-1) e_(k-1), e3 + d + 2 a1 b2 for kappa_k,
// the quadruple is
//   exp(-2 (C + e3 + d)) expm1(-4 a1 b2) - expm1(-2d) (exp(-2 (C + e2)) - exp(-2 (C + e3))),
// each part a product of small factors (the last difference by expm1 of
// 2 (e3 - e2) = 2 a1 ((2k-1) b1 + 2 (k-1) b2) where that is small).
Band::Series Band::beside_upper_flat_lower(double a1, double a2, double b1, double b2) {
  const double first = std::expm1(-4.0 * a1 * b2);
  double P = 0.0, parts = 0.0;
  for (int k = 1; k < 200; ++k) {
    const double C = a2 * k * (k - 1.0) * b1;
    const double e3 = a1 * k * k * b1 + a1 * k * (k - 1.0) * b2 + a2 * (k - 1.0) * (k - 1.0) * b2;
    const double e2 = a1 * (k - 1.0) * (k - 1.0) * b1 + a1 * (k - 1.0) * (k - 2.0) * b2 +
                      a2 * (k - 1.0) * (k - 1.0) * b2;
    const double d = b2 * (2.0 * (k - 1.0) * a1 + (2.0 * k - 1.0) * a2);
    const double g = 2.0 * a1 * ((2.0 * k - 1.0) * b1 + 2.0 * (k - 1.0) * b2);
    const double far = std::exp(-2.0 * (C + e2));
    const double apart =
        g < 1.0 ? std::exp(-2.0 * (C + e3)) * std::expm1(g) : far - std::exp(-2.0 * (C + e3));
    const double near = std::exp(-2.0 * (C + e3 + d)) * first;
    const double spread = std::expm1(-2.0 * d) * apart;
    P += near - spread;
    parts +=
        rounding_of(near, 2.0 * (C + e3 + d) + 4.0) + rounding_of(spread, 2.0 * (C + e2) + 4.0);
    if (k > 1 && far < kEpsilon * 1E-3 * std::fabs(P)) break;
  }
  Series s;
  s.value = {P, 1.0 - P};
  s.parts = {parts, parts + 2.0};
  return s;
}

namespace {

// the distance of [x, y] from 0
double apart_from_zero(double x, double y) { return x > 0.0 ? x : (y < 0.0 ? -y : 0.0); }

// log of a bound on exp(log_factor) (Phi(y) - Phi(x)): Phi(-d) <= exp(-d^2/2)/2
double log_bound(double log_factor, double x, double y) {
  const double d = apart_from_zero(x, y);
  return log_factor - 0.5 * d * d;
}

// the size of the exponents of such a mass: the factor's, of size e, and
// the tail's, of d^2/2 (its argument d rounded moves it by d^2 units)
double mass_size(double e, double x, double y) {
  const double d = apart_from_zero(x, y);
  return e + d * d;
}

// (contribution to P, to Q) of an image with its reflection, the log of the
// bound of their sizes, and their rounding (rounding_of their parts)
struct ImageTerm {
  double p, q, log_size;
  Split rounding;
  double reflected = 0.0;  // the reflection's mass (upper_pair)
};

// The images of a finite horizon (Band::images_finite): the band at T is
// (l, u) in standard deviations, each image's shifted by j step.
struct FiniteImages {
  const ImageLogs& logs;
  double a1, a2, b1, b2, S;
  double l, u, step;
  bool paired, upper;
  double s;                // the shift of the nearer line's reflection
  double tails;            // Q of the source
  bool counted;            // the rounding summed too
  double cut = -INFINITY;  // log of the size below which a mass is dropped

  // exp(log_factor) (Phi(y) - Phi(x)), x <= y; in one tail each end's mass is
  // dropped where its bound exp(log_factor - d^2/2) is below the cut. The
  // product of the factor and the tails is formed apart only where the nearer
  // tail is far from underflowing (beyond 38 standard deviations it does,
  // while a factor up to e^600 may lift the product back into range).
  double band_mass(double log_factor, double x, double y) const {
    const bool wide = 0.5 * (y - x) * (1.0 + 0.5 * std::fabs(x + y)) >= 0.5;
    const double near = x >= 0.0 ? x : -y, far = x >= 0.0 ? y : -x;
    if (near >= 0.0 && log_factor - 0.5 * near * near < cut) return 0.0;
    if (std::fabs(log_factor) < 600.0 && wide && near >= 0.0 &&
        (log_factor <= 0.0 || near < 30.0)) {
      const double beyond = log_factor - 0.5 * far * far < cut ? 0.0 : Phi_uncorrected(-far);
      return std::exp(log_factor) * (Phi_uncorrected(-near) - beyond);
    }
    return scaled_between(log_factor, x, y);
  }

  // source - reflected for an image and its reflection in the nearer line
  // (their masses given, and the image's in the reflection's band), by the
  // form with the smaller parts, since the rounding of a difference is that
  // of its parts. Near a line with moderate slopes the pair's parts are small
  // with the distance; for converging lines e^delta is far from 1 and the
  // steps reach beyond the band into far larger masses, and there the plain
  // difference is the one without cancelling. (With the rounding of the form
  // taken; sizes those of the image's and the reflection's exponents.)
  double pair_difference(double lk, double lj, double uj, double dj, double shifted,
                         double reflected, double source, Split sizes, double& rounding) const {
    const double excess = dj > 1.0 ? reflected - shifted : std::expm1(dj) * shifted;
    const double at_l = scaled_step(lk, lj, s), at_u = scaled_step(lk, uj, s);
    const double paired_form = at_l - at_u - excess;
    const double parts = std::fabs(at_l) + std::fabs(at_u) + std::fabs(excess);
    const bool take = parts < std::fabs(source) + std::fabs(reflected);
    const double ek = sizes.P, er = sizes.Q;
    if (!counted) return take ? paired_form : source - reflected;
    rounding = take ? rounding_of(at_l, mass_size(ek, lj, lj + s)) +
                          rounding_of(at_u, mass_size(ek, uj, uj + s)) +
                          rounding_of(excess, mass_size(std::max(ek, er), lj + s, uj + s))
                    : rounding_of(source, mass_size(ek, lj, uj)) +
                          rounding_of(reflected, mass_size(er, lj + s, uj + s));
    return take ? paired_form : source - reflected;
  }

  // the image j with its reflection in the nearer line; none where both are
  // below exp(cut)
  ImageTerm pair(double j) const {
    const double lk = logs.kappa(j), lj = l + j * step, uj = u + j * step;
    const double dj = pair_delta(a1, a2, b1, b2, upper, j);
    // (the log of the reflection's coefficient, lk + dj, formed apart)
    const double lr = logs.reflected(upper ? -j : -1.0 - j, lk + dj);
    const double size = std::max(log_bound(lk, lj, uj), log_bound(lr, lj + s, uj + s));
    if (size < cut) return {0.0, 0.0, size, {0.0, 0.0}};
    // the reflection's factor e^dj and mass in one exponential where the
    // factor is far from 1: either alone may overflow or underflow where
    // their product does not
    const double shifted = band_mass(lk, lj + s, uj + s);
    const double reflected =
        std::fabs(dj) <= 1.0 ? std::exp(dj) * shifted : band_mass(lr, lj + s, uj + s);
    // (the source's mass the complement of its tails where they are small)
    const double source =
        j == 0.0 && lj < 0.0 && 0.0 < uj && tails < 0.5 ? 1.0 - tails : band_mass(lk, lj, uj);
    const double q = j == 0.0 ? tails + reflected : reflected - source;
    const double ek = counted ? logs.size(j) : 0.0;
    const double er =
        counted ? logs.reflected_size(upper ? -j : -1.0 - j, ek + std::fabs(dj)) : 0.0;
    double rounding = 0.0;
    const double p =
        pair_difference(lk, lj, uj, dj, shifted, reflected, source, {ek, er}, rounding);
    if (!counted) return {p, q, size, {0.0, 0.0}};
    const double at_source =
        j == 0.0 ? rounding_of(tails, 0.0) : rounding_of(source, mass_size(ek, lj, uj));
    return {
        p, q, size, {rounding, at_source + rounding_of(reflected, mass_size(er, lj + s, uj + s))}};
  }

  // the image j and its reflection in the upper line, neg_j at 2b2 + 2jS
  ImageTerm upper_pair(double j) const {
    const double lk = logs.kappa(j), lj = l + j * step, uj = u + j * step;
    const double ls = logs.reflected(j, lk - 2.0 * a2 * (b2 + 2.0 * j * S));
    const double lr = lj - step * (b2 / S + 2.0 * j), ur = uj - step * (b2 / S + 2.0 * j);
    const double size = std::max(log_bound(lk, lj, uj), log_bound(ls, lr, ur));
    if (size < cut) return {0.0, 0.0, size, {0.0, 0.0}};
    const double source = j == 0.0 && lj < 0.0 && 0.0 < uj ? 1.0 - tails : band_mass(lk, lj, uj);
    const double reflected = band_mass(ls, lr, ur);
    const double q = j == 0.0 ? tails + reflected : reflected - source;
    if (!counted) return {source - reflected, q, size, {0.0, 0.0}, reflected};
    const double ek = logs.size(j);
    const double es = logs.reflected_size(j, ek + std::fabs(2.0 * a2 * (b2 + 2.0 * j * S)));
    const double at_source = rounding_of(source, mass_size(ek, lj, uj));
    const double at_reflected = rounding_of(reflected, mass_size(es, lr, ur));
    return {
        source - reflected,
        q,
        size,
        {at_source + at_reflected, (j == 0.0 ? rounding_of(tails, 0.0) : at_source) + at_reflected},
        reflected};
  }

  ImageTerm term(double j) const { return paired ? pair(j) : upper_pair(j); }

  // the cut from the first term: below the rounding of the smaller sum
  void cut_at(const ImageTerm& t0) {
    cut =
        std::log(std::max(std::min(std::fabs(t0.p), std::fabs(t0.q)), 1E-300)) + std::log(kEpsilon);
  }

  // A band symmetric about its start (a1 = a2 and b1 = b2, so Y = 0 and
  // l = -u): the image -k mirrors the image k and the reflection neg_-k
  // mirrors neg_(k-1), each with the same coefficient, so that
  //   P = pos_0 - 2 neg_0 + 2 sum_(k>=1) (pos_k - neg_k),
  //   Q = tails + 2 neg_0 + 2 sum_(k>=1) (neg_k - pos_k):
  // one side of the sum, half the normal masses.
  Band::Series mirrored_sum() {
    const ImageTerm t0 = term(0.0);
    cut_at(t0);
    double P = 0.0, Q = 0.0, last = INFINITY;
    Split rounding = t0.rounding;
    for (int k = 1; k < 1000 && std::isfinite(P + Q); ++k) {
      const ImageTerm t = term(k);
      P += t.p;
      Q += t.q;
      rounding.P += t.rounding.P;
      rounding.Q += t.rounding.Q;
      if (t.log_size < cut && t.log_size <= last) break;
      last = t.log_size;
    }
    Band::Series series;
    series.value = {t0.p - t0.reflected + 2.0 * P, t0.q + t0.reflected + 2.0 * Q};
    series.parts = {2.0 * rounding.P, 2.0 * rounding.Q};
    return series;
  }

  // Outwards in both directions; a side ends where the bound of its terms is
  // below the rounding of the smaller sum and falling (the log bound is a
  // concave quadratic in j, so it stays below from there on).
  Band::Series sum() {
    if (!paired && a1 == a2 && b1 == b2) return mirrored_sum();
    const ImageTerm t0 = term(0.0);
    double P = t0.p, Q = t0.q;
    Band::Series series;
    series.parts = t0.rounding;
    cut_at(t0);
    double last[2] = {INFINITY, INFINITY};
    bool done[2] = {false, false};
    // (a sum that is no longer finite ends at once: nothing can mend it)
    for (int k = 1; k < 1000 && !(done[0] && done[1]) && std::isfinite(P + Q); ++k) {
      for (int side = 0; side < 2; ++side) {
        if (done[side]) continue;
        const ImageTerm t = term(side == 0 ? k : -k);
        P += t.p;
        Q += t.q;
        series.parts.P += t.rounding.P;
        series.parts.Q += t.rounding.Q;
        done[side] = t.log_size < cut && t.log_size <= last[side];
        last[side] = t.log_size;
      }
    }
    series.value = {P, Q};
    return series;
  }
};

}  // namespace

// Each image against the band at T: kappa (Phi(hi) - Phi(lo)).
//
// Near a line the sum is small and its terms are not: there each image
// pos_j (at -2jS) is paired with the reflection that tends to it as the start
// tends to the line, neg_-j at 2b2 - 2jS for the upper line, neg_-1-j at
// -2b1 - 2jS for the lower one. The reflection's band is the image's shifted
// by s = -2b2/sqrt T (or 2b1/sqrt T), its coefficient kappa_j exp(delta_j)
// with delta_j = 2b2 (2j (a1 + a2) - a2) (or -2b1 (a1 (1 + 2j) + 2j a2)), and
//   kappa D(l, u) - kappa e^delta D(l+s, u+s)
//     = kappa [D(l, l+s) - D(u, u+s)] - kappa expm1(delta) D(l+s, u+s),
// each part small with the distance to the line and formed without cancelling.
Band::Series Band::images_finite(double b1, double b2, bool counted) const {
  const ImageLogs logs{a1_, a2_, b1, b2, S_};
  const double l = -(b1 + a1_ * T_) / sqrtT_;
  const double u = (b2 + a2_ * T_) / sqrtT_;
  const bool upper = b2 <= b1;
  FiniteImages images{logs,
                      a1_,
                      a2_,
                      b1,
                      b2,
                      S_,
                      l,
                      u,
                      2.0 * S_ / sqrtT_,
                      std::min(b1, b2) < 0.25 * S_,
                      upper,
                      upper ? -2.0 * b2 / sqrtT_ : 2.0 * b1 / sqrtT_,
                      l == -u ? 2.0 * Phi(l) : Phi(l) + Phi(-u),  // (a symmetric band's once)
                      counted};
  return images.sum();
}

namespace {

// log g = g0 + g1 u - g2 u^2 on (0, 1), in its vertex form peak - g2 (u - vertex)^2
// where that has the smaller terms
struct LogWeight {
  double g0, g1, g2, vertex, peak;
  bool vertex_form;
  double from_one = NAN;  // 1 - vertex, to its own digits, where the vertex lies above 1/2
  double operator()(double u) const {
    return vertex_form ? peak - g2 * (u - vertex) * (u - vertex) : g0 + u * (g1 - g2 * u);
  }
};

// The window [lo, hi] of u in (0, 1) where log g is within kDepth of its
// largest value there.
constexpr double kDepth = 50.0;
void weight_window(const LogWeight& f, double& lo, double& hi) {
  lo = 0.0;
  hi = 1.0;
  if (f.g2 > 0.0) {
    // log g falls by kDepth at the distance e from its top on [0, 1], d from
    // the vertex beyond it: e (e + 2d) = K, e = K/(d + sqrt(d^2 + K)) without
    // cancelling however far the vertex lies
    const double top = std::clamp(f.vertex, 0.0, 1.0), d = std::fabs(top - f.vertex);
    const double K = kDepth / f.g2, e = K / (d + std::sqrt(d * d + K));
    lo = std::max(0.0, top - e);
    hi = std::min(1.0, top + e);
    return;
  }
  const double f0 = f(0.0), f1 = f(1.0), top = std::max(f0, f1);
  if (!(std::min(f0, f1) < top - kDepth)) return;
  // convex: the part near the higher end where f is within kDepth of it
  // (f - top + kDepth has one root in [0, 1] between the ends)
  double a = 0.0, b = 1.0;
  for (int i = 0; i < 60; ++i) {
    const double m = 0.5 * (a + b);
    ((f(m) >= top - kDepth) == (f0 >= f1) ? a : b) = m;
  }
  if (f0 >= f1)
    hi = b;
  else
    lo = a;
}

// The panels of weighted_kernel over (lo, hi); cosine_sign -1 for the
// mirror t = 1 - u.
double panel_sum(const LogWeight& f, const double* weight, int terms, double lo, double hi,
                 int panels, double cosine_sign) {
  const auto& x = Legendre::abscissa();
  const auto& w = Legendre::weights();
  const double h = (hi - lo) / panels;
  double P = 0.0;
  // The sines and cosines at the nodes mid -+ half x_i of each panel by the
  // angle addition from those at mid and at half x_i (the latter once for
  // all panels): a node's are then within a few ulps of sin and cos, save
  // for the sine beside an end of (0, 1), which keeps only the absolute
  // accuracy of the terms. So a node nearer that end than a quarter of the
  // middle's distance takes its own (the relative error elsewhere stays
  // below 8 ulps).
  const double half = 0.5 * h;
  std::array<double, 15> sh{}, ch{};  // (the 15 nodes x > 0 of the 30-point rule)
  for (std::size_t i = 0; i < x.size(); ++i) {
    sh[i] = std::sin(pi * (half * x[i]));
    ch[i] = std::cos(pi * (half * x[i]));
  }
  for (int p = 0; p < panels; ++p) {
    const double mid = lo + (p + 0.5) * h;
    double sm, cm;
    sincos_pi(mid, sm, cm);
    const double near = 0.25 * std::min(mid, 1.0 - mid);
    for (std::size_t i = 0; i < x.size(); ++i) {
      for (int side = -1; side <= 1; side += 2) {
        const double uu = mid + side * half * x[i];
        double s = sm * ch[i] + side * (cm * sh[i]), c = cm * ch[i] - side * (sm * sh[i]);
        if (std::min(uu, 1.0 - uu) < near) sincos_pi(uu, s, c);
        P += w[i] * half * std::exp(f(uu)) * eigen_kernel(weight, terms, s, cosine_sign * c);
      }
    }
  }
  return P;
}

// The integral of g times the eigenfunction kernel over (lo, hi) by
// Gauss-Legendre panels of at most a few widths of the Gaussian weight.
// (mirrored: g and the kernel symmetric about 1/2, a band symmetric about its
// start, where the nodes of (0, 1/2) serve for their mirrors)
double weighted_kernel(const LogWeight& f, const double* weight, int terms, double lo, double hi,
                       bool mirrored) {
  const double width = hi - lo;
  const double spread = std::fabs(f.g2) > 0.0 ? 1.0 / std::sqrt(2.0 * std::fabs(f.g2)) : 1.0;
  // (the count bounded before it is made an integer: spread may underflow)
  const double wanted = std::ceil(width / (6.0 * spread));
  const int panels = wanted < 16.0 ? std::max(1, static_cast<int>(wanted)) : 16;
  const auto& x = Legendre::abscissa();
  const auto& w = Legendre::weights();
  double P = 0.0;
  if (panels == 1 && lo == 0.0 && hi == 1.0) {
    // the whole of (0, 1): the sines and cosines at the nodes are fixed
    static const auto nodes = [] {
      std::array<std::array<double, 4>, 15> t{};  // at 1/2 -+ x/2 for the 15 nodes x > 0: sin, cos
      for (std::size_t i = 0; i < t.size(); ++i) {
        sincos_pi(0.5 - 0.5 * Legendre::abscissa()[i], t[i][0], t[i][1]);
        sincos_pi(0.5 + 0.5 * Legendre::abscissa()[i], t[i][2], t[i][3]);
      }
      return t;
    }();
    for (std::size_t i = 0; i < x.size() && mirrored; ++i) {
      const double um = 0.5 - 0.5 * x[i];
      P += w[i] * std::exp(f(um)) * eigen_kernel(weight, terms, nodes[i][0], nodes[i][1]);
    }
    for (std::size_t i = 0; i < x.size() && !mirrored; ++i) {
      const double um = 0.5 - 0.5 * x[i], up = 0.5 + 0.5 * x[i];
      P += w[i] * 0.5 *
           (std::exp(f(um)) * eigen_kernel(weight, terms, nodes[i][0], nodes[i][1]) +
            std::exp(f(up)) * eigen_kernel(weight, terms, nodes[i][2], nodes[i][3]));
    }
    return P;
  }
  // A window beside 1 whose vertex is held by its distance from 1 is taken
  // in that distance t = 1 - u, where the panels' middles keep their own
  // digits (beside 1 they are rounded to 1E-16 each, so that panels 1E-7
  // wide overlapped or left gaps of 1E-9 of their mass). The kernel at
  // 1 - t: sin(pi u) = sin(pi t), cos(pi u) = -cos(pi t).
  if (f.vertex_form && f.from_one > 0.0 && lo >= 0.5) {
    const LogWeight mirror{f.g0, f.g1, f.g2, f.from_one, f.peak, true};
    return panel_sum(mirror, weight, terms, 1.0 - hi, 1.0 - lo, panels, -1.0);
  }
  return panel_sum(f, weight, terms, lo, hi, panels, 1.0);
}

// parallel lines: the integral of sin(n pi u) exp(g0 + g1 u) in closed form
double parallel_kernel(const double* weight, int terms, double g0, double g1) {
  double P = 0.0;
  const double e0 = std::exp(g0), e1 = std::exp(g0 + g1), em = -std::expm1(g1) * e0;
  for (int n = 1; n <= terms; ++n) {
    const double k = n * pi;
    P += 2.0 * weight[n] * k * ((n % 2) ? e0 + e1 : em) / (g1 * g1 + k * k);
  }
  return P;
}

}  // namespace

// The time change makes the band constant, (c1, c2) = (-b1, b2), for a
// Brownian motion V from 0 weighted at the end by g(v), log g quadratic:
//   log g(v) = log sqrt(1 + lambda T) - sigma v - sigma^2 tau/2 - alpha (v + sigma tau)^2,
// sigma = (a2 b1 - a1 b2)/S the common slope the lines had after the change.
// With v = c1 + S u, P = integral over 0 < u < 1 of g times the kernel
// 2 sum_n sin(n pi u0) sin(n pi u) exp(-n^2 pi^2 tau/(2 S^2)), u0 = b1/S.
// Over an infinite horizon V is pinned at the lines' meeting height and P is
// the kernel there over the free density.
Split Band::eigen_scaled(double b1, double b2) const {
  const double S = S_;
  std::array<double, kMaxTerms + 1> local{};
  int terms = terms_;
  if (!dual_) fill_decay(local, terms);  // asked for where the images serve
  const auto& decay = dual_ ? decay_ : local;
  if (terms == 0) return {0.0, 1.0};  // the band is left for sure to rounding
  double s0, c0;
  sincos_pi(b1, b2, s0, c0);
  // weights sin(n pi u0) decay_n
  std::array<double, kMaxTerms + 1> weight{};
  {
    double prev = 0.0, cur = s0;
    for (int n = 1; n <= terms; ++n) {
      weight[n] = cur * decay[n];
      const double next = 2.0 * c0 * cur - prev;
      prev = cur;
      cur = next;
    }
  }
  const double sigma = (a2_ * b1 - a1_ * b2) / S;
  if (infinite_) {
    double s, c;
    sincos_pi(a1_, a2_, s, c);  // at u* = a1/(a1 + a2)
    const double X = (a1_ + a2_) * S;
    const double P = 2.0 * std::sqrt(2.0 * pi / X) * std::exp(sigma * sigma * tau_ / 2.0) * 0.5 *
                     eigen_kernel(weight.data(), terms, s, c);
    return {P, 1.0 - P};
  }
  const double c1 = -b1;
  const double shifted = c1 + sigma * tau_;
  const double log_stretch = std::isnan(half_log_stretch_)
                                 ? half_log_stretch(end_width(a1_, a2_, S, T_) / S)
                                 : half_log_stretch_;
  const double g0 =
      log_stretch - sigma * c1 - sigma * sigma * tau_ / 2.0 - alpha_ * shifted * shifted;
  const double g1 = S * (-sigma - 2.0 * alpha_ * shifted);
  const double g2 = alpha_ * S * S;  // log g = g0 + g1 u - g2 u^2
  if (g2 == 0.0) {
    const double P = parallel_kernel(weight.data(), terms, g0, g1);
    return {P, 1.0 - P};
  }
  // Window of u where log g is within 50 of its largest value on [0, 1].
  // For a concave log g its vertex form,
  //   log g = log sqrt(1 + lambda T) + sigma^2 tau/2 + sigma^2/(4 alpha) - g2 (u - vertex)^2,
  // has no cancelling terms, where g0 + g1 u - g2 u^2 cancels to the rounding
  // of the largest coefficient (of order alpha, which grows like lambda^2 T).
  // For nearly parallel lines (alpha small) the vertex lies far off and its
  // form cancels instead (peak and g2 (u - vertex)^2 near 1E8 where the lines'
  // slopes differ by 1E-9), so the form with the smaller terms is taken.
  // The vertex (b1 - sigma (tau + 1/(2 alpha)))/S is a1/(a1 + a2), since
  // tau + 1/(2 alpha) = 1/lambda: formed so, it keeps the digits of its
  // distance from either end, where the weight may be a spike 1E-9 wide
  // beside the end (g2 up to 1E17), moved against the kernel's zero there
  // by the absolute rounding of a sum of terms near 1 (P 1E-8 off).
  const double sum = a1_ + a2_;
  const double vertex = g2 > 0.0 ? a1_ / sum : g1 / (2.0 * g2);
  const double from_one = g2 > 0.0 && vertex > 0.5 ? a2_ / sum : NAN;
  const double peak = log_stretch + sigma * sigma * (0.5 * tau_ + 0.25 / alpha_);  // for g2 > 0
  const double reach = std::max(std::fabs(vertex), std::fabs(1.0 - vertex));
  const bool vertex_form =
      g2 > 0.0 && std::fabs(peak) + g2 * reach * reach < std::fabs(g0) + std::fabs(g1) + g2;
  const LogWeight f{g0, g1, g2, vertex, peak, vertex_form, from_one};
  double lo, hi;
  weight_window(f, lo, hi);
  const double P = weighted_kernel(f, weight.data(), terms, lo, hi, a1_ == a2_ && b1 == b2);
  return {P, 1.0 - P};
}

}  // namespace bcross
