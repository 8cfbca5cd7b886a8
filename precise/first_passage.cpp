// The first passage between constant levels by the large-time and the
// small-time series (precise/first_passage.h).
#include "precise/first_passage.h"

#include <algorithm>
#include <array>
#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/errors.h"
#include "precise/normal.h"
#include "precise/precise.h"
#include "precise/quadrature.h"

namespace bcross {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;
constexpr double kStop = 0x1p-56;   // truncation bound against the partial sum
constexpr double kSmallTime = 0.2;  // u below which the images are summed
constexpr int kMaxTerms = 4000;     // far beyond any use: u = 1E-6 needs 700

// A value mantissa * exp(exponent), kept apart so that the density and its
// logarithm come from one evaluation without underflow.
struct Scaled {
  double mantissa, exponent;
};

// (x + y)^2/(2t) with x + y, its square and the quotient each carried with
// their rounding errors (two-sum, FMA residues): the exponent of the
// small-time series, which reaches 1E5, is then in error by about one ulp.
double half_square_over(double x, double y, double t) {
  const double s = x + y;
  const double b = s - x;
  const double ds = (x - (s - b)) + (y - b);
  const double ss = s * s;
  const double e = std::fma(s, s, -ss) + 2.0 * s * ds;
  const double num = ss + e;
  const double den = 2.0 * t;
  const double q = num / den;
  return q + (std::fma(-q, den, num) + (ss - num + e)) / den;
}

// sin(k pi w) from the nearer of w and 1 - w: near = min(w, 1 - w), flipped
// when 1 - w was used (sin(k pi (1 - w')) = (-1)^(k+1) sin(k pi w')).
double sin_k(int k, double near, bool flipped) {
  const double s = std::sin(k * kPi * near);
  return flipped && k % 2 == 0 ? -s : s;
}

// sin(pi x) and cos(pi x) for x in [0, 1/2] without the library's range
// reduction: for x <= 1/4 their Taylor polynomials (to x^17 and x^16; the
// next terms are below 1E-18 of the values), above that those of the exact
// 1/2 - x, exchanged. Within 2 ulps (against long double at 10^7 points).
struct SineCosine {
  double sin, cos;
};
SineCosine sincos_pi(double x) {
  static constexpr double kSin[] = {
      3.14159265358979323846,     -5.16771278004997002925,    2.55016403987734544386,
      -0.599264529320792076888,   0.0821458866111282287988,   -0.00737043094571435077726,
      0.000466302805767612564421, -2.19153534478302158274E-5, 7.95205400147551278478E-7};
  static constexpr double kCos[] = {1.0,
                                    -4.93480220054467930942,
                                    4.05871212641676821819,
                                    -1.33526276885458949588,
                                    0.235330630358893204542,
                                    -0.0258068913900140600126,
                                    0.0019295743094039230479,
                                    -1.04638104924845707118E-4,
                                    4.3030695870329470073E-6};
  const bool exchange = x > 0.25;
  const double y = exchange ? 0.5 - x : x;
  // Estrin's scheme in z = y^2: short chains of dependent operations
  const double z = y * y, z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
  auto polynomial = [&](const double(&p)[9]) {
    const double low = (p[0] + p[1] * z) + (p[2] + p[3] * z) * z2;
    const double high = (p[4] + p[5] * z) + (p[6] + p[7] * z) * z2;
    return (low + high * z4) + p[8] * z8;
  };
  const double s = y * polynomial(kSin), c = polynomial(kCos);
  return exchange ? SineCosine{c, s} : SineCosine{s, c};
}

// The factors of the eigenfunctions' term k, from k = 1 on: sin(k pi w) and
// cos(k pi w) of w = near, or 1 - near where `flipped`, by the rotation
// through pi w (an absolute error of k ulps, relative k/(pi near) in the
// sine) where near >= 1/64, directly below (the cosine only if asked for);
// exp(-(k^2 - 1) c) by the ratios q^(2k - 1), q = exp(-c).
class Eigenterms {
 public:
  Eigenterms(double near, bool flipped, double c, bool with_cosine = false)
      : near_(near), flipped_(flipped), rotate_(near >= 1.0 / 64.0), with_cosine_(with_cosine) {
    const SineCosine first = sincos_pi(near);
    s1_ = first.sin;
    c1_ = flipped ? -first.cos : first.cos;  // the rotation through pi (1 - near)
    sine = s1_;
    cosine = c1_;
    q = std::exp(-c);
    q2 = q * q;
    ratio = q;
  }

  // Term k + 1.
  void advance() {
    ++k;
    ratio *= q2;
    decay *= ratio;
    if (rotate_) {
      const double rotated = sine * c1_ + cosine * s1_;
      cosine = cosine * c1_ - sine * s1_;
      sine = rotated;
      return;
    }
    sine = sin_k(k, near_, flipped_);
    if (with_cosine_) {
      const double c = std::cos(k * kPi * near_);  // cos(k pi (1 - x)) = (-1)^k cos(k pi x)
      cosine = flipped_ && k % 2 == 1 ? -c : c;
    }
  }

  int k = 1;
  double sine, cosine, decay = 1.0;
  double q, q2, ratio;  // exp(-c), its square, q^(2k - 1)

 private:
  double near_, s1_, c1_;
  bool flipped_, rotate_, with_cosine_;
};

// The lower level's density (start n above it, f below the upper, width a,
// drift v up), by the large-time series; 1/a and u = t/a^2 given.
Scaled density_large(double n, double f, double inverse_a, double v, double t, double u) {
  const double c = 0.5 * kPi * kPi * u;
  const bool flipped = f < n;
  const double near = (flipped ? f : n) * inverse_a;
  Eigenterms term(near, flipped, c);
  double sum = term.sine;
  // The terms after k are at most b_j = j exp(-(j^2 - 1) c), j > k, whose
  // ratios ((j + 1)/j) q^(2j + 1) fall with j: once the first of them,
  // ((k + 2)/(k + 1)) q^(2k + 3), is at most 1/2, the tail is at most
  // 2 b_(k+1). From k = 1 on where 3 q^5 <= 1 (u > 0.045).
  const double q = term.q, q2 = term.q2;
  const bool geometric = 3.0 * q2 * q2 * q <= 1.0;
  while (term.k < kMaxTerms) {
    const double k = term.k, next_ratio = term.ratio * q2, next = term.decay * next_ratio;
    if ((geometric || (k + 2.0) * next_ratio * q2 <= 0.5 * (k + 1.0)) &&
        2.0 * (k + 1.0) * next <= kStop * std::fabs(sum))
      break;
    term.advance();
    sum += (k + 1.0) * term.sine * term.decay;
  }
  return {kPi * inverse_a * inverse_a * sum, -v * n - 0.5 * v * v * t - c};
}

// The same by the images, in pairs k >= 0 and -(k + 1):
// W_k [-(n + 2ka) expm1(-x_k) - 2 f exp(-x_k)], W_k = exp(-2k(ka + n)/t),
// x_k = 2 f (2k + 1) a/t, all relative to the leading image
// exp(-(n + v t)^2/(2t)). Two exponentials serve every pair: with
// g = exp(-2an/t), e = exp(-x_0) and h = exp(-2a^2/t) = g e,
// exp(-x_k) = e^(2k + 1) and W_(k+1) = W_k h^(2k + 1) g, each from the last
// by a product; expm1(-x_(k+1)) = expm1(-x_k) + exp(-x_k) expm1(-2 x_0), a
// sum of terms of one sign. (The products' rounding errors, k ulps, weigh
// with W_k, below 1E-6 of the sum for every k > 0.)
Scaled density_small(double n, double f, double a, double v, double t) {
  const double x = 2.0 * f * a / t;
  // one exponential for both: expm1 where e^-x is near 1, its complement where not
  double e, em1;
  if (x < 1.0) {
    em1 = std::expm1(-x);
    e = 1.0 + em1;
  } else {
    e = std::exp(-x);
    em1 = e - 1.0;
  }
  const double e2 = e * e, em1_2 = em1 * (2.0 + em1);  // exp(-2x), expm1(-2x)
  const double g = std::exp(-2.0 * a * n / t), h2 = (g * e) * (g * e);
  double weight = 1.0, step = g * e * g;  // W_k, W_(k+1)/W_k
  double sum = 0.0;
  for (int k = 0; k < kMaxTerms; ++k) {
    sum += weight * (-(n + 2.0 * k * a) * em1 - 2.0 * f * e);
    // the next pair is at most (2k + 4) a times its weight, the tail twice that
    weight *= step;
    step *= h2;
    if (2.0 * (2.0 * k + 4.0) * a * weight <= kStop * std::fabs(sum)) break;
    em1 += e * em1_2;
    e *= e2;
  }
  return {sum / std::sqrt(2.0 * kPi * t * t * t), -half_square_over(n, v * t, t)};
}

Scaled density_lower(double n, double f, double v, double t) {
  const double a = n + f, inverse_a = 1.0 / a, u = t * inverse_a * inverse_a;
  return u < kSmallTime ? density_small(n, f, a, v, t) : density_large(n, f, inverse_a, v, t, u);
}

// P{exit through the lower level}: expm1(2 v f)/expm1(2 v a), or for v > 0
// exp(-2 v n) expm1(-2 v f)/expm1(-2 v a), which cannot overflow.
double total_lower(double n, double f, double v) {
  const double a = n + f;
  if (v == 0.0) return f / a;
  if (v < 0.0) return std::expm1(2.0 * v * f) / std::expm1(2.0 * v * a);
  return std::exp(-2.0 * v * n) * std::expm1(-2.0 * v * f) / std::expm1(-2.0 * v * a);
}

// S = P{t < tau < infinity, lower} by the large-time series integrated:
// (pi/a^2) exp(-v n) sum_k k sin(k pi w) exp(-lambda_k t)/lambda_k,
// lambda_k = v^2/2 + k^2 pi^2/(2 a^2).
// A sum and the sum of its terms' magnitudes, the factor by which rounding
// errors may grow in it.
struct Sum {
  double value = kNaN, size = kInf;
  double loss() const { return size / std::fabs(value); }
};

Sum survival_large(double n, double f, double v, double t) {
  const double a = n + f;
  const double u = t / (a * a);
  const double c = 0.5 * kPi * kPi * u;
  const double base = 0.5 * v * v;
  const double mode = 0.5 * kPi * kPi / (a * a);
  const bool flipped = f < n;
  const double near = (flipped ? f : n) / a;
  Eigenterms factors(near, flipped, c);
  double sum = factors.sine / (base + mode), size = std::fabs(sum);
  for (int k = 2; k < kMaxTerms; ++k) {
    const double lambda = base + mode * k * k;
    factors.advance();
    const double sine = factors.sine, decay = factors.decay;
    const double term = k * sine * decay / lambda;
    sum += term;
    size += std::fabs(term);
    if (2.0 * c * k * k >= 1.0 && decay <= kStop * 2.0 * c * lambda * std::fabs(sum)) {
      const double factor = kPi / (a * a) * std::exp(-v * n - (base + mode) * t);
      return {factor * sum, factor * size};
    }
  }
  return {};  // not converged
}

// e^E Phi(-z): exp(E - z^2/2) R(z)/sqrt(2 pi) for z >= 0, with the exponent
// E - z^2/2 = `joint` given (it is shared by all images).
double tilted(double E, double z, double joint) {
  if (z >= 0.0) return std::exp(joint) * mills(z) * kInvSqrt2Pi;
  return std::exp(E) * Phi(-z);
}

// One image r (signed, r = n + 2 k a): sign(r) e^(2vka) [Phi(-z1) + e^(-2vr) Phi(-z2)],
// z1 = (|r| + sign(r) v t)/sqrt t, z2 = (|r| - sign(r) v t)/sqrt t, where
// E - z^2/2 = -(n + v t)^2/(2t) - (r^2 - n^2)/(2t) for both; `shift` = (r^2 - n^2)/(2t).
double image(double r, double two_vka, double lead, double shift, double v, double t) {
  const double rt = std::sqrt(t), vt = v * t;
  const double sign = r > 0.0 ? 1.0 : -1.0, R = std::fabs(r);
  const double joint = lead - shift;
  const double z1 = (R + sign * vt) / rt, z2 = (R - sign * vt) / rt;
  return sign * (tilted(two_vka, z1, joint) + tilted(two_vka - 2.0 * v * r, z2, joint));
}

// F = P{tau <= t, lower} by the images, in the pairs r = n + 2ka and
// r = -(f + (2k + 1) a), k >= 0.
Sum distribution_small(double n, double f, double v, double t) {
  const double a = n + f;
  const double lead = -half_square_over(n, v * t, t);
  double sum = 0.0, size = 0.0;
  for (int k = 0; k < kMaxTerms; ++k) {
    const double ka = k * a;
    const double up = image(n + 2.0 * ka, 2.0 * v * ka, lead, 2.0 * ka * (ka + n) / t, v, t);
    const double down =
        image(-(f + ka + ka + a), -2.0 * v * (ka + a), lead, 2.0 * (ka + a) * (ka + f) / t, v, t);
    sum += up + down;
    size += std::fabs(up) + std::fabs(down);
    // The next images, once past the drift (all z >= 0), are at most
    // exp(lead - shift)/2 per Phi term (R(z) <= sqrt(pi/2)), the next pair's
    // four at most 2 exp(lead - next_shift); once the pairs fall by half or
    // more (the shifts are convex in k), the tail is at most twice that.
    const double reach = std::fabs(v) * t;
    const double next_shift = 2.0 * (ka + a) * (ka + a + n) / t;
    const double later_shift = 2.0 * (ka + 2.0 * a) * (ka + 2.0 * a + n) / t;
    if (n + 2.0 * (ka + a) > reach && f + 2.0 * ka + 3.0 * a > reach &&
        later_shift - next_shift >= std::numbers::ln2 &&
        4.0 * std::exp(lead - next_shift) <= kStop * std::fabs(sum)) {
      return {sum, size};
    }
  }
  return {};
}

// F by the images for u < 0.2, S by the eigenfunctions above, the other as
// the total less the first; where that difference would lose more than the
// other series' own cancellation (the first above half the total), the
// other series gives it directly.
// S = the integral of the density over [t, infinity) by the Gauss-Kronrod
// driver, for where both series cancel (S far below its total at short
// times): panels graded from t over the decay time 1/lambda_1 of the slowest
// eigenfunction, to 64 of them (the rest below exp(-64) of S).
double survival_by_quadrature(double n, double f, double v, double t) {
  const double a = n + f;
  const double decay = 1.0 / (0.5 * v * v + 0.5 * kPi * kPi / (a * a));
  auto g = [&](double s) {
    const Scaled d = density_lower(n, f, v, s);
    return d.mantissa * std::exp(d.exponent);
  };
  constexpr int kPoints = 34;
  double points[kPoints];
  points[0] = t;
  for (int i = 1; i < kPoints; ++i) points[i] = t + decay * std::ldexp(1.0, i - 27);
  return integrate(g, points, kPoints, 1E-15).value;
}

// A loss of accuracy (the factor by which rounding errors grow) above which
// S is integrated instead.
constexpr double kMaxLoss = 1E3;

ExitDistribution distribution_lower(double n, double f, double v, double t) {
  const double total = total_lower(n, f, v);
  const double other = total_lower(f, n, -v);
  if (!(t > 0.0)) return {0.0, total, total, 1.0};
  if (std::isinf(t)) return {total, 0.0, total, other};
  const double a = n + f;
  const bool small = t / (a * a) < kSmallTime;
  const Sum first = small ? distribution_small(n, f, v, t) : survival_large(n, f, v, t);
  double F = small ? first.value : kNaN, S = small ? kNaN : first.value;
  double loss_S = small ? kInf : first.loss();
  if (first.value > 0.5 * total) {
    const Sum second = small ? survival_large(n, f, v, t) : distribution_small(n, f, v, t);
    if (second.loss() < total / (total - first.value)) {
      (small ? S : F) = second.value;
      if (small) loss_S = second.loss();
    }
  }
  if (std::isnan(F)) F = total - S;
  if (std::isnan(S)) {
    S = total - F;
    loss_S = total / S;
  }
  if (!(S > 0.0 && loss_S <= kMaxLoss)) S = survival_by_quadrature(n, f, v, t);
  F = std::clamp(F, 0.0, total);
  S = std::clamp(S, 0.0, total);
  return {F, S, total, S + other};
}

// One level at distance n, drift v away from it: the engine's line C = n,
// D = v for the Wiener process -W.
double density_one(double n, double v, double t, bool log) {
  const double e = -half_square_over(n, v * t, t);
  const double l = std::log(n) - kLogSqrt2Pi - 1.5 * std::log(t) + e;
  if (log) return l;
  return n / std::sqrt(2.0 * kPi * t * t * t) * std::exp(e);
}

ExitDistribution distribution_one(double n, double v, double t) {
  const double total = v <= 0.0 ? 1.0 : std::exp(-2.0 * v * n);
  if (!(t > 0.0)) return {0.0, total, total, 1.0};
  if (std::isinf(t)) return {total, 0.0, total, 1.0 - total};
  const Answer r = line(0.0, t, n, v);
  const double S = v <= 0.0 ? r.P : total * line(0.0, t, n, -v).P;
  return {r.Q, S, total, r.P};
}

// log of the factor that mixes the density over a drift N(v, variance) (n the
// start's distance from the level, v the mean drift away from it):
// (variance n^2 - 2 v n - v^2 t)/(2 (1 + variance t)) - log(1 + variance t)/2.
// A negative variance, 1 + variance t > 0, is the weight of the bridge that
// the time change of sloped lines leaves (FirstPassage, header).
// `rest` = 1 + variance t where the caller has it more precisely (near the
// bridge's end, where the difference cancels).
double drift_mixture(double n, double v, double variance, double t, double rest = kNaN) {
  const double spread = std::isnan(rest) ? variance * t : rest - 1.0;
  if (std::isnan(rest)) rest = 1.0 + spread;
  if (spread < -0.5) {
    // near the bridge's end (1 + spread -> 0) the numerator's terms cancel to
    // (variance n - v)^2/variance - v^2 (1 + spread)/variance; in this form
    // nothing cancels against the vanishing denominator
    const double centre = variance * n - v;
    return centre * centre / (2.0 * variance * rest) - v * v / (2.0 * variance) -
           0.5 * std::log(rest);
  }
  return (variance * n * n - 2.0 * v * n - v * v * t) / (2.0 * (1.0 + spread)) -
         0.5 * std::log1p(spread);
}

// The density of the lower level in the time-changed frame (lambda != 0):
// drift 0 by the series, times the mixture over the drift N(v, -lambda).
Scaled mixed_density(double n, double f, double v, double lambda, double tau, double rest = kNaN) {
  Scaled d = density_lower(n, f, 0.0, tau);
  d.exponent += drift_mixture(n, v, -lambda, tau, rest);
  return d;
}

// Geometric points from `from` to `to`, dense towards `from` (where the
// density rises from 0, or falls to its end).
int graded_points(double from, double to, double* points, int count) {
  points[0] = from;
  for (int i = 1; i < count; ++i) points[i] = from + (to - from) * std::ldexp(1.0, i - count + 1);
  return count;
}

// The integral of the time-changed density over [from, to] (to infinite for
// lambda < 0: up to where exp(-pi^2 tau/(2 a^2)) has fallen below 1E-26).
// For diverging lines (lambda > 0) and to = 1/lambda, the end of tau, the
// weight may keep a factor (1 - lambda tau)^-1/2 there (where the bridge's
// end lies on a line): tau = to - r^2 takes it away.
double mixed_mass(double n, double f, double v, double lambda, double from, double to) {
  if (!(to > from)) return 0.0;
  const double a = n + f;
  auto g = [&](double tau, double rest = kNaN) {
    if (!(tau > 0.0) || !(std::isnan(rest) ? 1.0 - lambda * tau > 0.0 : rest > 0.0)) return 0.0;
    const Scaled d = mixed_density(n, f, v, lambda, tau, rest);
    return d.mantissa * std::exp(d.exponent);
  };
  constexpr int kPoints = 48;
  double points[kPoints];
  if (lambda > 0.0 && to == 1.0 / lambda) {
    const double R = std::sqrt(to - from);
    for (int i = 0; i < kPoints - 1; ++i) points[i] = R - R * std::ldexp(1.0, -i);
    points[kPoints - 1] = R;
    // 1 - lambda tau = lambda r^2 + (1 - lambda to), the residue exact by an FMA
    const double residue = std::fma(-lambda, to, 1.0);
    auto h = [&](double r) { return 2.0 * r * g(to - r * r, std::fma(lambda * r, r, residue)); };
    return integrate(h, points, kPoints, 1E-15).value;
  }
  if (std::isinf(to)) to = from + 12.0 * a * a;
  graded_points(from, to, points, kPoints);
  if (from > 0.0) {  // the density falls from `from` on, over a scale of a^2
    for (int i = 1; i < kPoints; ++i)
      points[i] = std::min(to, from + a * a * std::ldexp(1.0, i - 36));
    points[kPoints - 1] = to;
  }
  return integrate(g, points, kPoints, 1E-15).value;
}

}  // namespace

FirstPassage::FirstPassage(const BrownianProcess& p, const std::optional<StraightLine>& lower,
                           const std::optional<StraightLine>& upper)
    : FirstPassage(lower ? (p.start - lower->c) / p.scale : kInf,
                   upper ? (upper->c - p.start) / p.scale : kInf, 0.0, p.scale) {
  // W between -(b1 + a1 t) and b2 + a2 t; tau = t/(1 + lambda t) makes the
  // lines parallel (slope delta), W - delta tau the constant band with drift -delta.
  const double a1 = lower ? (p.drift - lower->d) / p.scale : 0.0;
  const double a2 = upper ? (upper->d - p.drift) / p.scale : 0.0;
  if (lower && upper) {
    const double S = lower_ + upper_;
    lambda_ = (a1 + a2) / S;
    v_ = -(a2 * lower_ - a1 * upper_) / S;
  } else {
    v_ = upper ? -a2 : a1;
  }
  if (p.pinned || !std::isfinite(p.start) || !std::isfinite(p.drift) || (!lower && !upper) ||
      (lower && !(std::isfinite(lower->c) && std::isfinite(lower->d))) ||
      (upper && !(std::isfinite(upper->c) && std::isfinite(upper->d))) || !std::isfinite(lambda_))
    valid_ = false;
}

FirstPassage::FirstPassage(double near_lower, double near_upper, double drift, double scale)
    : lower_(near_lower), upper_(near_upper), v_(drift) {
  valid_ = near_lower > 0.0 && near_upper > 0.0 && std::isfinite(drift) && scale > 0.0 &&
           std::isfinite(scale) && !(std::isinf(near_lower) && std::isinf(near_upper));
}

FirstPassage::FirstPassage(const BrownianProcess& p, double lower, double upper)
    : FirstPassage((p.start - lower) / p.scale, (upper - p.start) / p.scale, p.drift / p.scale,
                   p.scale) {
  valid_ = valid_ && std::isfinite(p.drift);
  if (p.pinned || !std::isfinite(p.start) || std::isnan(lower) || std::isnan(upper) ||
      lower == kInf || upper == -kInf)
    valid_ = false;
}

FirstPassage FirstPassage::decision(double a, double v, double w, double s) {
  FirstPassage fp(w * a / s, (1.0 - w) * a / s, v / s, s);
  if (!(a > 0.0 && std::isfinite(a) && w > 0.0 && w < 1.0)) fp.valid_ = false;
  return fp;
}

FirstPassage::Side FirstPassage::side(Exit exit) const {
  return exit == Exit::lower ? Side{lower_, upper_, v_} : Side{upper_, lower_, -v_};
}

double FirstPassage::log_density(Exit exit, double t) const {
  if (!valid_ || std::isnan(t)) return kNaN;
  const Side s = side(exit);
  if (!(t > 0.0) || std::isinf(t) || std::isinf(s.n)) return -kInf;
  if (std::isinf(s.f)) return density_one(s.n, s.v, t, true);
  if (lambda_ != 0.0) {
    const double stretch = 1.0 + lambda_ * t;  // dtau/dt = 1/stretch^2
    if (!(stretch > 0.0)) return -kInf;        // the lines have met
    const Scaled d = mixed_density(s.n, s.f, s.v, lambda_, t / stretch);
    return std::log(d.mantissa) + d.exponent - 2.0 * std::log1p(lambda_ * t);
  }
  const Scaled d = density_lower(s.n, s.f, s.v, t);
  return std::log(d.mantissa) + d.exponent;
}

double FirstPassage::density(Exit exit, double t) const {
  if (!valid_ || std::isnan(t)) return kNaN;
  const Side s = side(exit);
  if (!(t > 0.0) || std::isinf(t) || std::isinf(s.n)) return 0.0;
  if (std::isinf(s.f)) return density_one(s.n, s.v, t, false);
  if (lambda_ != 0.0) {
    const double stretch = 1.0 + lambda_ * t;
    if (!(stretch > 0.0)) return 0.0;
    const Scaled d = mixed_density(s.n, s.f, s.v, lambda_, t / stretch);
    return d.mantissa * std::exp(d.exponent) / (stretch * stretch);
  }
  const Scaled d = density_lower(s.n, s.f, s.v, t);
  return d.mantissa * std::exp(d.exponent);
}

ExitDistribution FirstPassage::distribution(Exit exit, double t) const {
  if (!valid_ || std::isnan(t)) return {kNaN, kNaN, kNaN, kNaN};
  const Side s = side(exit);
  if (std::isinf(s.n)) return {0.0, 0.0, 0.0, 1.0};
  if (std::isinf(s.f)) return distribution_one(s.n, s.v, t);
  if (lambda_ != 0.0) return distribution_sloped(s, t);
  return distribution_lower(s.n, s.f, s.v, t);
}

// F and S as integrals of the time-changed density over [0, tau] and
// [tau, end] (end 1/lambda for diverging lines, infinity for converging
// ones, where tau reaches infinity as the lines meet).
ExitDistribution FirstPassage::distribution_sloped(const Side& s, double t, bool rest) const {
  const double end = lambda_ > 0.0 ? 1.0 / lambda_ : kInf;
  const double stretch = 1.0 + lambda_ * t;
  const double tau = !(t > 0.0) ? 0.0 : std::isinf(t) || !(stretch > 0.0) ? end : t / stretch;
  const double F = mixed_mass(s.n, s.f, s.v, lambda_, 0.0, tau);
  const double S = mixed_mass(s.n, s.f, s.v, lambda_, tau, end);
  const double other = rest ? mixed_mass(s.f, s.n, -s.v, lambda_, 0.0, end) : kNaN;
  return {F, S, F + S, S + other};
}

// The passage's time scale, where the root finder's bracket search starts:
// w^2/(1 + |v| w) for the band's width w (the nearer level's distance for
// one), in the time-changed frame of sloped lines mapped back to t.
double FirstPassage::time_scale() const {
  const double width = std::isinf(lower_) ? upper_ : std::isinf(upper_) ? lower_ : lower_ + upper_;
  const double tau = width * width / (1.0 + std::fabs(v_) * width);
  return tau / (1.0 + std::fabs(lambda_) * tau);
}

// The time at which F/total of `exit` is `level` in (0, 1).
Solution FirstPassage::conditional_time(Exit exit, double level, double total) const {
  const Side s = side(exit);
  const double scale = time_scale();
  MonotoneProblem problem{.probability =
                              [&](double t) {
                                const ExitDistribution d = lambda_ != 0.0
                                                               ? distribution_sloped(s, t, false)
                                                               : distribution(exit, t);
                                return Answer{d.F / total, d.S / total, 0};
                              },
                          .rising = true,
                          .low = {0.0, false, 0.0},
                          .high = {kInf, false, 1.0},
                          .start = scale,
                          .scale = scale,
                          .not_attained = kFirstPassage,
                          .stalled = kFirstPassage};
  return solve_monotone(problem, Target::P, level);
}

Solution FirstPassage::quantile(Exit exit, double p) const {
  if (!valid_ || std::isnan(p)) return {kNaN, kFirstPassage, 0};
  const double total = distribution(exit, kInf).total;
  if (!(p >= 0.0 && p <= total)) return {kNaN, kFirstPassage, 0};
  if (p == 0.0) return {0.0, 0, 0};
  if (p == total) return {kInf, 0, 0};
  return conditional_time(exit, p / total, total);
}

namespace {

// log h: the log-likelihood ratio of the bridge to the band's motion at an
// exit through the level L at tau (x = T - tau), log(T/x)/2 - (L - v tau)^2/(2x).
double log_ratio(double T, double x, double L, double v, double tau) {
  const double gap = L - v * tau;
  return 0.5 * std::log(T / x) - gap * gap / (2.0 * x);
}

// t of the time-changed tau: tau/(1 - lambda tau), 1 - lambda tau by an FMA.
double original_time(double lambda, double tau) {
  if (std::isinf(tau)) return lambda < 0.0 ? -1.0 / lambda : kInf;
  return tau / std::fma(-lambda, tau, 1.0);
}

}  // namespace

PassageSampler::PassageSampler(const FirstPassage& passage) : passage_(passage) {
  const FirstPassage& p = passage_;
  for (const Exit exit : {Exit::lower, Exit::upper}) {
    const int i = exit == Exit::lower ? 0 : 1;
    reject_[i] = false;
    log_bound_[i] = kInf;
    total_[i] = p.lambda_ < 0.0 ? kNaN : p.distribution(exit, kInf).total;
    if (!(p.lambda_ > 0.0) || !p.valid_) continue;
    // M = sup h over x = T - tau in (0, T]: v^2 x^2 + x = d^2, d = L - e
    const double T = 1.0 / p.lambda_, e = p.v_ * T;
    const double L = exit == Exit::lower ? -p.lower_ : p.upper_;
    const double d = L - e, v = p.v_;
    const double x = std::min(T, 2.0 * d * d / (1.0 + std::sqrt(1.0 + 4.0 * v * v * d * d)));
    if (!(x > 0.0)) continue;
    log_bound_[i] = log_ratio(T, x, L, v, T - x);
    const FirstPassage constant(p.lower_, p.upper_, p.v_, 1.0);
    const double band_total = constant.distribution(exit, kInf).total;
    reject_[i] = total_[i] >= band_total * std::exp(log_bound_[i]) / 64.0;
  }
}

// Constant levels: the side by its total, then the time by inversion.
PassageDraw PassageSampler::band(const FirstPassage& b,
                                 const std::function<double()>& uniform) const {
  const double lower = b.distribution(Exit::lower, kInf).total;
  const double upper = b.distribution(Exit::upper, kInf).total;
  const double u = uniform();
  std::optional<Exit> side;
  if (std::isfinite(b.lower_) && std::isfinite(b.upper_))
    side = u < lower ? Exit::lower : Exit::upper;
  else if (u < lower + upper)
    side = lower > 0.0 ? Exit::lower : Exit::upper;
  if (!side) return {kInf, std::nullopt, 0};
  const Solution s = b.conditional_time(*side, uniform(), *side == Exit::lower ? lower : upper);
  return {s.error ? kNaN : s.value, side, s.error};
}

// Diverging lines, the side drawn: the time by rejection from the band's
// motion (or by inversion where the rejection would be slow).
PassageDraw PassageSampler::bridge(Exit exit, const std::function<double()>& uniform) const {
  const FirstPassage& p = passage_;
  const int i = exit == Exit::lower ? 0 : 1;
  const double T = 1.0 / p.lambda_;
  if (reject_[i]) {
    const FirstPassage constant(p.lower_, p.upper_, p.v_, 1.0);
    const double band_total = constant.distribution(exit, kInf).total;
    const double L = exit == Exit::lower ? -p.lower_ : p.upper_;
    constexpr int kTries = 10000;  // the rate is at least 1/64: never reached in practice
    for (int k = 0; k < kTries; ++k) {
      const Solution s = constant.conditional_time(exit, uniform(), band_total);
      if (s.error) return {kNaN, exit, s.error};
      const double tau = s.value, x = T - tau;
      if (!(x > 0.0)) continue;
      if (std::log(uniform()) < log_ratio(T, x, L, p.v_, tau) - log_bound_[i])
        return {original_time(p.lambda_, tau), exit, 0};
    }
  }
  const Solution s = p.conditional_time(exit, uniform(), total_[i]);
  return {s.error ? kNaN : original_time(p.lambda_, s.value), exit, s.error};
}

PassageDraw PassageSampler::operator()(const std::function<double()>& uniform) const {
  const FirstPassage& p = passage_;
  if (!p.valid_) return {kNaN, std::nullopt, kFirstPassage};
  if (p.lambda_ < 0.0) {
    // converging: the band at the drift v + D, D ~ N(0, -lambda) (Box-Muller)
    const double r = std::sqrt(-2.0 * std::log(uniform()));
    const double D = std::sqrt(-p.lambda_) * r * std::cos(2.0 * kPi * uniform());
    PassageDraw d = band(FirstPassage(p.lower_, p.upper_, p.v_ + D, 1.0), uniform);
    d.t = original_time(p.lambda_, d.t);
    return d;
  }
  if (p.lambda_ == 0.0) return band(p, uniform);
  const double u = uniform();
  if (u < total_[0]) return bridge(Exit::lower, uniform);
  if (u < total_[0] + total_[1]) return bridge(Exit::upper, uniform);
  return {kInf, std::nullopt, 0};
}

namespace {

bool valid_model(const DecisionModel& m) {
  return m.a > 0.0 && std::isfinite(m.a) && m.w > 0.0 && m.w < 1.0 && std::isfinite(m.v) &&
         m.sv >= 0.0 && std::isfinite(m.sv) && m.t0 >= 0.0 && std::isfinite(m.t0) && m.s > 0.0 &&
         std::isfinite(m.s);
}

}  // namespace

namespace {

bool averaged(const DecisionModel& m) { return m.sw != 0.0 || m.st0 != 0.0; }

// What a trial's average is taken of: the density, F or S.
enum class Part { density, distribution, survival };

// The density, F or S of one trial's start and non-decision time (sw and st0
// not read).
double fixed_point(const DecisionModel& m, Exit response, double t, Part part) {
  double tau = t - m.t0;
  if (part == Part::density) return decision_density({m.a, m.v, m.w, m.t0, m.sv, m.s}, response, t);
  const bool F = part == Part::distribution;
  if (!(tau > 0.0)) tau = 0.0;
  if (m.sv == 0.0) {
    const ExitDistribution d =
        FirstPassage::decision(m.a, m.v, m.w, m.s).distribution(response, tau);
    return F ? d.F : d.S;
  }
  const bool lower = response == Exit::lower;
  const double n = (lower ? m.w : 1.0 - m.w) * m.a / m.s;
  const double f = (lower ? 1.0 - m.w : m.w) * m.a / m.s;
  const double v = (lower ? m.v : -m.v) / m.s, sv = m.sv / m.s;
  return F ? mixed_mass(n, f, v, -sv * sv, 0.0, tau) : mixed_mass(n, f, v, -sv * sv, tau, kInf);
}

constexpr double kModelTolerance = 1E-13;

// The panels of the average over the start w +- sw/2: five equal ones (the
// integrand is smooth in w).
constexpr int kStartPoints = 6;
void start_points(const DecisionModel& m, double (&points)[kStartPoints]) {
  for (int i = 0; i < kStartPoints; ++i) points[i] = m.w + m.sw * (i / 5.0 - 0.5);
}

// The average over the start.
Estimate start_average(const DecisionModel& m, Exit response, double t, Part part) {
  if (m.sw == 0.0) return {fixed_point(m, response, t, part), 0.0};
  DecisionModel trial = m;
  double points[kStartPoints];
  start_points(m, points);
  const Quadrature q = integrate(
      [&](double w) {
        trial.w = w;
        return fixed_point(trial, response, t, part);
      },
      points, kStartPoints, kModelTolerance);
  return {q.value / m.sw, q.error / m.sw};
}

// F or S averaged over the decision times [lo, hi] (of width `width`) with
// a variable drift, where each is itself a quadrature of the density: with
// the integrals exchanged,
//   int_lo^hi F = int_0^hi f(s) (hi - max(s, lo)) ds,
//   int_lo^hi S = int_lo^hi f(s) (s - lo) ds + (hi - lo) S(hi),
// one quadrature of the density (and one S) where F or S would take one per
// node. Panels graded towards 0, where the density rises from 0, and for F
// apart at lo, where the weight has its kink.
constexpr int kWindowPoints = 48;
void window_points(double lo, double hi, bool F, double (&points)[kWindowPoints]) {
  constexpr int kBeyond = 8;  // panels of F beyond lo
  const bool knee = F && lo > 0.0;
  const int count = graded_points(F ? 0.0 : lo, knee ? lo : hi, points,
                                  knee ? kWindowPoints - kBeyond : kWindowPoints);
  for (int i = 1; knee && i <= kBeyond; ++i) points[count + i - 1] = lo + (hi - lo) * i / kBeyond;
}

Estimate window_average(const DecisionModel& trial, Exit response, double lo, double hi,
                        double width, Part part) {
  const bool F = part == Part::distribution;
  double inner_error = 0.0;
  auto g = [&](double s) {
    const Estimate e = start_average(trial, response, s, Part::density);
    inner_error = std::max(inner_error, e.error);
    return e.value * (F ? hi - std::max(s, lo) : s - lo);
  };
  double points[kWindowPoints];
  window_points(lo, hi, F, points);
  const Quadrature q = integrate(g, points, kWindowPoints, kModelTolerance);
  Estimate rest{0.0, 0.0};  // (hi - lo) S(hi) for S
  if (!F) {
    rest = start_average(trial, response, hi, Part::survival);
    rest = {rest.value * (hi - lo), rest.error * (hi - lo)};
  }
  return {(q.value + rest.value) / width,
          (q.error + inner_error * hi * (hi - lo) + rest.error) / width};
}

// The average over the non-decision time [t0, t0 + st0]: over the decision
// time tau from max(0, t - t0 - st0) to t - t0, on panels graded
// geometrically towards the shorter end, where the density rises from 0. S
// adds the share of the interval where tau <= 0, each trial's S there its
// response's whole probability. Where the interval is not cut at 0 the
// average is over its computed width hi - lo, which differs from st0 by the
// rounding of t - t0 (1E-9 of st0 = 0.1 at t = 1E6); t = infinity is the
// limit of one trial (F the whole probability, S and the density 0).
Estimate time_average(const DecisionModel& m, Exit response, double t, Part part) {
  if (m.st0 == 0.0 || std::isinf(t)) return start_average(m, response, t, part);
  const double hi = t - m.t0, lo = std::max(0.0, hi - m.st0);
  const bool cut = !(hi - m.st0 > 0.0);  // some trials' decisions have not begun at t
  const double width = cut ? m.st0 : hi - lo;
  DecisionModel trial = m;
  trial.t0 = 0.0;
  trial.st0 = 0.0;
  Estimate before{0.0, 0.0};  // the trials whose decision has not begun at t
  if (part == Part::survival && cut) {
    const Estimate total = start_average(trial, response, 0.0, part);
    const double share = (m.st0 - std::max(0.0, hi)) / m.st0;
    before = {total.value * share, total.error * share};
  }
  if (!(hi > 0.0)) return before;
  if (part != Part::density && m.sv > 0.0) {
    const Estimate e = window_average(trial, response, lo, hi, width, part);
    return {before.value + e.value, before.error + e.error};
  }
  double inner_error = 0.0;
  auto g = [&](double tau) {
    const Estimate e = start_average(trial, response, tau, part);
    inner_error = std::max(inner_error, e.error);
    return e.value;
  };
  constexpr int kPoints = 30;
  double points[kPoints];
  graded_points(lo, hi, points, kPoints);
  const Quadrature q = integrate(g, points, kPoints, kModelTolerance);
  return {before.value + q.value / width,
          before.error + (q.error + inner_error * (hi - lo)) / width};
}

bool valid_averages(const DecisionModel& m) {
  return m.sw >= 0.0 && m.st0 >= 0.0 && std::isfinite(m.st0) && m.w - 0.5 * m.sw > 0.0 &&
         m.w + 0.5 * m.sw < 1.0;
}

}  // namespace

Estimate decision_density_estimate(const DecisionModel& m, Exit response, double t) {
  if (!valid_model(m) || !valid_averages(m) || std::isnan(t)) return {kNaN, kNaN};
  return time_average(m, response, t, Part::density);
}

Estimate decision_distribution(const DecisionModel& m, Exit response, double t) {
  if (!valid_model(m) || !valid_averages(m) || std::isnan(t)) return {kNaN, kNaN};
  return time_average(m, response, t, Part::distribution);
}

Estimate decision_survival(const DecisionModel& m, Exit response, double t) {
  if (!valid_model(m) || !valid_averages(m) || std::isnan(t)) return {kNaN, kNaN};
  return time_average(m, response, t, Part::survival);
}

namespace {

// One response in the lower level's form (the upper response is the lower
// one of v -> -v, w -> 1 - w) in units of the scale, as
// FirstPassage::decision's levels; `plain` where they make a band whose
// density is density_lower's (both levels finite and apart from the start,
// the drift finite).
struct Levels {
  double n, f, v;
  bool plain;
};

Levels levels(const DecisionModel& m, Exit response) {
  const bool lower = response == Exit::lower;
  const double n = (lower ? m.w : 1.0 - m.w) * m.a / m.s;
  const double f = (lower ? 1.0 - m.w : m.w) * m.a / m.s;
  const double v = (lower ? m.v : -m.v) / m.s;
  return {n, f, v, n > 0.0 && f > 0.0 && std::isfinite(n) && std::isfinite(f) && std::isfinite(v)};
}

}  // namespace

double decision_log_density(const DecisionModel& m, Exit response, double t) {
  if (!valid_model(m) || std::isnan(t)) return kNaN;
  if (averaged(m)) return std::log(decision_density_estimate(m, response, t).value);
  const double tau = t - m.t0;
  const Levels l = levels(m, response);
  if (m.sv == 0.0 && !l.plain)
    return FirstPassage::decision(m.a, m.v, m.w, m.s).log_density(response, tau);
  if (!(tau > 0.0) || std::isinf(tau)) return -kInf;
  if (m.sv == 0.0) {
    const Scaled d = density_lower(l.n, l.f, l.v, tau);
    return std::log(d.mantissa) + d.exponent;
  }
  return FirstPassage::decision(m.a, 0.0, m.w, m.s).log_density(response, tau) +
         drift_mixture(l.n, l.v, (m.sv / m.s) * (m.sv / m.s), tau);
}

double decision_density(const DecisionModel& m, Exit response, double t) {
  if (!valid_model(m) || std::isnan(t)) return kNaN;
  if (averaged(m)) return decision_density_estimate(m, response, t).value;
  const double tau = t - m.t0;
  const Levels l = levels(m, response);
  if (m.sv == 0.0 && !l.plain)
    return FirstPassage::decision(m.a, m.v, m.w, m.s).density(response, tau);
  if (!(tau > 0.0) || std::isinf(tau)) return 0.0;
  if (m.sv == 0.0) {
    const Scaled d = density_lower(l.n, l.f, l.v, tau);
    return d.mantissa * std::exp(d.exponent);
  }
  const double q = (m.sv / m.s) * (m.sv / m.s), rest = 1.0 + q * tau;
  const Scaled d = density_lower(l.n, l.f, 0.0, tau);
  return d.mantissa / std::sqrt(rest) *
         std::exp(d.exponent + (q * l.n * l.n - 2.0 * l.v * l.n - l.v * l.v * tau) / (2.0 * rest));
}

namespace {

// d log f0/da, d log f0/dw and d log f0/dtau of the lower level's density
// without drift, f0 = sum_k r_k exp(-r_k^2/(2 tau))/sqrt(2 pi tau^3),
// r_k = a (w + 2k) (images, u < 0.2), or (pi/a^2) sum_k k sin(k pi w)
// exp(-k^2 pi^2 tau/(2 a^2)) (eigenfunctions).
struct LogGradient {
  double a, w, tau;
};

LogGradient zero_drift_gradient(double a, double w, double tau) {
  if (tau / (a * a) < kSmallTime) {
    const double r0 = a * w;
    double s0 = 0.0, sa = 0.0, sw = 0.0, st = 0.0;
    for (int j = 0; j < kMaxTerms; ++j) {
      double largest = 0.0;
      for (int k : {j, -j - 1}) {
        const double r = a * (w + 2.0 * k);
        const double e = std::exp(-(r - r0) * (r + r0) / (2.0 * tau));
        const double slope = (1.0 - r * r / tau) * e;  // d(r e^(-r^2/2tau))/dr, scaled
        s0 += r * e;
        sa += slope * (w + 2.0 * k);
        sw += slope * a;
        st += r * e * r * r / (2.0 * tau * tau);
        largest = std::max(largest, std::fabs(r) * e * (1.0 + r * r / tau));
      }
      if (largest <= kStop * std::fabs(s0)) break;
    }
    return {sa / s0, sw / s0, st / s0 - 1.5 / tau};
  }
  const double c = 0.5 * kPi * kPi * tau / (a * a);
  Eigenterms factors(w > 0.5 ? 1.0 - w : w, w > 0.5, c, true);
  double l0 = 0.0, lw = 0.0, l3 = 0.0;
  for (int k = 1; k < kMaxTerms; ++k) {
    if (k > 1) factors.advance();
    const double sine = factors.sine, cosine = factors.cosine, e = factors.decay;
    l0 += k * sine * e;
    lw += k * k * kPi * cosine * e;
    l3 += double(k) * k * k * sine * e;
    if (2.0 * c * k * k >= 3.0 && double(k) * k * k * e <= kStop * std::fabs(l0)) break;
  }
  const double ratio = l3 / l0;
  return {-2.0 / a + kPi * kPi * tau / (a * a * a) * ratio, lw / l0,
          -0.5 * kPi * kPi / (a * a) * ratio};
}

}  // namespace

namespace {

// The gradient of log f at one trial's start and non-decision time (sw and
// st0 not read; their components those of the averages' limits at 0: the
// start's 0 by symmetry, the time's half the t0 component).
DecisionGradient point_gradient(const DecisionModel& m, Exit response, double t) {
  const double tau = t - m.t0;
  if (!(tau > 0.0) || std::isinf(tau)) return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
  // the lower level's form: the upper response is the lower one of v -> -v, w -> 1 - w
  const bool lower = response == Exit::lower;
  const double a = m.a / m.s, sv = m.sv / m.s;
  const double w = lower ? m.w : 1.0 - m.w, v = (lower ? m.v : -m.v) / m.s;
  const LogGradient g = zero_drift_gradient(a, w, tau);
  const double n = w * a, q = sv * sv, rest = 1.0 + q * tau;
  const double ahead = n + v * tau;
  const double dn = (q * n - v) / rest;  // d(mixture)/dn
  const double dv = -ahead / rest;
  const double dq = ahead * ahead / (2.0 * rest * rest) - tau / (2.0 * rest);
  const double numerator = q * n * n - 2.0 * v * n - v * v * tau;
  const double dtau = (-v * v * rest - q * numerator) / (2.0 * rest * rest) - q / (2.0 * rest);
  const double flip = lower ? 1.0 : -1.0;
  const double dt0 = -(g.tau + dtau);
  return {(g.a + dn * w) / m.s,
          flip * dv / m.s,
          flip * (g.w + dn * a),
          dt0,
          2.0 * sv * dq / m.s,
          0.0,
          0.5 * dt0};
}

// A value and its derivatives in the model's parameters, in the order of
// kValue, then a, v, w, t0, sv, sw, st0.
constexpr int kComponents = 8;
using Vector = std::array<double, kComponents>;
enum Component { kValue, kA, kV, kW, kT0, kSv, kSw, kSt0 };

Vector scaled(const Vector& x, double factor) {
  Vector y;
  for (int k = 0; k < kComponents; ++k) y[k] = x[k] * factor;
  return y;
}

// The integrals of each component over one panel or a sum of panels: the
// values, the integrals of their magnitudes and the error estimates.
struct Integrals {
  Vector value{}, size{}, error{};
};

struct ComponentPanel {
  double a, b;
  Integrals integrals;
};

// Every component of f over [a, b] by the 21-point Kronrod rule, its error
// against the 10-point Gauss rule on the odd nodes.
template <class F>
ComponentPanel kronrod_panel(const F& f, double a, double b) {
  using Kronrod = boost::math::quadrature::gauss_kronrod<double, 21>;
  using Gauss = boost::math::quadrature::gauss<double, 10>;
  const auto& x = Kronrod::abscissa();
  const auto& wk = Kronrod::weights();
  const auto& wg = Gauss::weights();
  const double centre = 0.5 * (a + b), half = 0.5 * (b - a);
  ComponentPanel p{a, b, {}};
  Integrals& s = p.integrals;
  Vector gauss{};
  for (int i = 0; i < 11; ++i) {
    for (const double sign : {-1.0, 1.0}) {
      if (i == 0 && sign > 0.0) continue;
      const Vector y = f(centre + sign * half * x[i]);
      for (int k = 0; k < kComponents; ++k) {
        s.value[k] += wk[i] * y[k];
        s.size[k] += wk[i] * std::fabs(y[k]);
        if (i % 2 == 1) gauss[k] += wg[i / 2] * y[k];
      }
    }
  }
  for (int k = 0; k < kComponents; ++k) {
    s.value[k] *= half;
    s.size[k] *= half;
    s.error[k] = std::fabs(s.value[k] - gauss[k] * half);
  }
  return p;
}

Integrals sum_of(const std::vector<ComponentPanel>& panels) {
  Integrals sum;
  for (const ComponentPanel& p : panels)
    for (int k = 0; k < kComponents; ++k) {
      sum.value[k] += p.integrals.value[k];
      sum.size[k] += p.integrals.size[k];
      sum.error[k] += p.integrals.error[k];
    }
  return sum;
}

// The panel whose error weighs most against its component's whole size (the
// first where none has an error).
std::size_t worst_panel(const std::vector<ComponentPanel>& panels, const Vector& size) {
  double excess = 0.0;
  std::size_t worst = 0;
  for (std::size_t i = 0; i < panels.size(); ++i)
    for (int k = 0; k < kComponents; ++k)
      if (size[k] > 0.0 && panels[i].integrals.error[k] / size[k] > excess) {
        excess = panels[i].integrals.error[k] / size[k];
        worst = i;
      }
  return worst;
}

bool converged(const Integrals& sum) {
  bool done = true;
  for (int k = 0; k < kComponents; ++k)
    done = done && sum.error[k] <= kModelTolerance * sum.size[k];
  return done;
}

// The integrals of every component of f over [points[0], points[count - 1]]
// by Gauss-Kronrod panels (21 points), the panel of the largest error
// (relative to each component's integral of |f|) halved until every
// component's error is below kModelTolerance of that integral.
template <class F>
Vector integrate_components(const F& f, const double* points, int count) {
  constexpr std::size_t kMaxPanels = 200;
  std::vector<ComponentPanel> panels;
  for (int i = 0; i + 1 < count; ++i)
    if (points[i + 1] > points[i]) panels.push_back(kronrod_panel(f, points[i], points[i + 1]));
  for (;;) {
    const Integrals sum = sum_of(panels);
    const std::size_t worst = worst_panel(panels, sum.size);
    const ComponentPanel w = panels.empty() ? ComponentPanel{} : panels[worst];
    const double middle = 0.5 * (w.a + w.b);
    if (converged(sum) || panels.size() >= kMaxPanels || !(w.a < middle && middle < w.b))
      return sum.value;
    panels[worst] = kronrod_panel(f, w.a, middle);
    panels.push_back(kronrod_panel(f, middle, w.b));
  }
}

DecisionModel fixed(DecisionModel m) {
  m.sw = 0.0;
  m.st0 = 0.0;
  return m;
}

// The density (part density) or F (part distribution) of one trial's start
// and non-decision time with its derivatives: the density's as f times the
// gradient of log f; F's under the integral F = int_0^tau f, t0's -f(tau).
Vector point_components(const DecisionModel& m, Exit response, double t, Part part) {
  const double tau = t - m.t0;
  if (!(tau > 0.0)) return {};
  if (part == Part::density) {
    const double f = std::isinf(tau) ? 0.0 : decision_density(fixed(m), response, t);
    if (f == 0.0) return {};
    const DecisionGradient g = point_gradient(m, response, t);
    return {f, f * g.a, f * g.v, f * g.w, f * g.t0, f * g.sv, 0.0, 0.5 * f * g.t0};
  }
  DecisionModel trial = fixed(m);
  trial.t0 = 0.0;
  // beyond 40 a^2 the density is below exp(-190) of its bulk
  const double end = std::min(tau, 40.0 * (m.a / m.s) * (m.a / m.s));
  constexpr int kPoints = 40;
  double points[kPoints];
  graded_points(0.0, end, points, kPoints);
  Vector d = integrate_components(
      [&](double s) { return point_components(trial, response, s, Part::density); }, points,
      kPoints);
  d[kValue] = fixed_point(fixed(m), response, t, Part::distribution);
  d[kT0] = std::isinf(tau) ? 0.0 : -decision_density(fixed(m), response, t);
  d[kSw] = 0.0;
  d[kSt0] = 0.5 * d[kT0];
  return d;
}

// The average over the start w +- sw/2, w's and sw's derivatives from the
// values at the ends.
Vector start_components(const DecisionModel& m, Exit response, double t, Part part) {
  if (m.sw == 0.0) return point_components(m, response, t, part);
  DecisionModel trial = m;
  auto at = [&](double w) {
    trial.w = w;
    return point_components(trial, response, t, part);
  };
  double points[kStartPoints];
  start_points(m, points);
  Vector d = scaled(integrate_components(at, points, kStartPoints), 1.0 / m.sw);
  const double low = at(points[0])[kValue], high = at(points[kStartPoints - 1])[kValue];
  d[kW] = (high - low) / m.sw;
  d[kSw] = (0.5 * (high + low) - d[kValue]) / m.sw;
  return d;
}

// The average over the non-decision time [t0, t0 + st0] (as time_average),
// t0's and st0's derivatives from the values at the ends of the window.
Vector time_components(const DecisionModel& m, Exit response, double t, Part part) {
  if (m.st0 == 0.0 || std::isinf(t)) return start_components(m, response, t, part);
  const double hi = t - m.t0, lo = std::max(0.0, hi - m.st0);
  if (!(hi > 0.0)) return {};
  const bool cut = !(hi - m.st0 > 0.0);
  const double width = cut ? m.st0 : hi - lo;
  DecisionModel trial = m;
  trial.t0 = 0.0;
  trial.st0 = 0.0;
  auto at = [&](double tau) { return start_components(trial, response, tau, part); };
  Vector d;
  double early, late;
  if (part == Part::distribution) {
    // as window_average: F's components over the window as one integral of
    // the density's against the weight hi - max(s, lo)
    auto weighted = [&](double s) {
      return scaled(start_components(trial, response, s, Part::density), hi - std::max(s, lo));
    };
    double points[kWindowPoints];
    window_points(lo, hi, true, points);
    d = scaled(integrate_components(weighted, points, kWindowPoints), 1.0 / width);
    early = cut ? 0.0 : start_average(trial, response, lo, part).value;
    late = start_average(trial, response, hi, part).value;
  } else {
    constexpr int kPoints = 30;
    double points[kPoints];
    graded_points(lo, hi, points, kPoints);
    d = scaled(integrate_components(at, points, kPoints), 1.0 / width);
    early = cut ? 0.0 : at(lo)[kValue];
    late = at(hi)[kValue];
  }
  d[kT0] = (early - late) / width;
  d[kSt0] = (early - d[kValue]) / width;
  return d;
}

DecisionGradient gradient_of(const Vector& d, double divisor) {
  return {d[kA] / divisor,  d[kV] / divisor,  d[kW] / divisor,  d[kT0] / divisor,
          d[kSv] / divisor, d[kSw] / divisor, d[kSt0] / divisor};
}

}  // namespace

DecisionGradient decision_log_density_gradient(const DecisionModel& m, Exit response, double t) {
  constexpr DecisionGradient kNone{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
  if (!valid_model(m) || !valid_averages(m) || std::isnan(t)) return kNone;
  if (!averaged(m)) return point_gradient(m, response, t);
  const Vector d = time_components(m, response, t, Part::density);
  return d[kValue] > 0.0 ? gradient_of(d, d[kValue]) : kNone;
}

DecisionGradient decision_distribution_gradient(const DecisionModel& m, Exit response, double t) {
  if (!valid_model(m) || !valid_averages(m) || std::isnan(t))
    return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
  return gradient_of(time_components(m, response, t, Part::distribution), 1.0);
}

}  // namespace bcross
