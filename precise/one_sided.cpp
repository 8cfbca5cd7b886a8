#include "precise/one_sided.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <boost/math/special_functions/owens_t.hpp>

#include "precise/normal.h"
#include "precise/quadrature.h"

namespace bcross {

namespace {

constexpr double kTolerance = 2E-14;
// A difference of two positive terms is kept when it is at least this part
// of the larger one (at most three bits lost); otherwise it is integrated.
constexpr double kCancellation = 0.125;
// Beyond 40 standard deviations a normal factor is below 1E-347, far under
// any result that is not itself below the smallest normal double.
constexpr double kReach = 40.0;

// exp(-2 m u) with the product m*u split exactly.
double exp_minus_twice(double m, double u) {
  const double product = m * u;
  // beyond the double range the value is 0 or infinite, with no residue to
  // correct (the FMA's would be infinity minus infinity)
  if (std::isinf(product)) return std::exp(-2.0 * product);
  return std::exp(-2.0 * product) * (1.0 - 2.0 * std::fma(m, u, -product));
}

// Breakpoints in increasing order, clipped to [low, high].
class Points {
 public:
  Points(double low, double high) : low_(low), high_(high) {
    add(low);
    add(high);
  }
  void add(double x) {
    if (x >= low_ && x <= high_ && count_ < kCapacity) points_[count_++] = x;
  }
  // The geometric ladder start, 8 start, 64 start, ... below high.
  void ladder(double start) {
    for (double x = start; x < high_ && count_ < kCapacity; x *= 8.0) add(x);
  }
  // The points in increasing order, measured from origin.
  const double* sorted(double origin = 0.0) {
    std::sort(points_, points_ + count_);
    count_ = static_cast<int>(std::unique(points_, points_ + count_) - points_);
    for (int i = 0; i < count_; ++i) points_[i] -= origin;
    return points_;
  }
  int count() const { return count_; }

 private:
  static constexpr int kCapacity = 64;
  double points_[kCapacity];
  int count_ = 0;
  double low_, high_;
};

// The normal factor about h (width 1; for h < 0 it falls from v = 0 at the
// rate |h|), and a geometric ladder from below the smallest scale, the other
// factor's scale among them.
void add_normal_factor(Points& points, double h, double scale) {
  // Graded outwards by factors of 2, so that no segment is long beside the
  // edge of the factor: its tail Phi(-4) = 3E-5 is still far above the
  // tolerance at 4 standard deviations.
  points.add(h);
  for (double k = 1.0; k <= 32.0; k *= 2.0) {
    points.add(h - k);
    points.add(h + k);
  }
  double smallest = std::min(scale, 1.0);
  if (h < 0.0) {
    points.add(-1.0 / h);
    points.add(-4.0 / h);
    smallest = std::min(smallest, -1.0 / h);
  }
  points.ladder(smallest / 4.0);
}

// The scales shared by both late-window integrands: the boundary layer of
// width lambda at v = 0, the drift centre -m lambda of a falling line, the
// normal factor about h, the centre of their product, and the decay rate |h|
// of the normal factor when h < 0.
void add_late_features(Points& points, double h, double lambda, double m) {
  points.add(lambda);
  points.add(4.0 * lambda);
  const double centre = m < 0.0 ? -m * lambda : 0.0;
  // (a narrow layer graded by 2 out to 32 widths, as far as half the normal
  // factor's width: the panel from 4 widths to the factor's points would hold
  // the layer's normal tail, Phi(-4) = 3E-5, between its nodes, and a line
  // falling 24550 widths over a window 1E-10 of A long lost it: P 2.6E-5 off)
  if (m < 0.0) {
    for (double k : {-4.0, -1.0, 0.0, 1.0, 4.0}) points.add(centre + k * lambda);
    for (double k : {2.0, 8.0, 16.0, 32.0}) {
      if (k * lambda >= 0.5) break;
      points.add(centre - k * lambda);
      points.add(centre + k * lambda);
    }
  }
  const double square = lambda * lambda;
  const double product = (h * square + centre) / (1.0 + square);
  const double width = lambda / std::sqrt(1.0 + square);
  for (double k : {-4.0, 0.0, 4.0}) points.add(product + k * width);
  // a steeply rising line (m > 1) confines the maximum's density p'(u),
  // about 2m exp(-2mu), to u below 1/(2m): a layer lambda/(2m) wide in v,
  // down to which the ladder of points must reach (a window 1E-14 long
  // under a line rising 1E13 a unit time had it 1E-14 wide, and P came out 0)
  add_normal_factor(points, h, m > 1.0 ? lambda / m : lambda);
}

constexpr double kPi = std::numbers::pi;

// Owen's T function with its limits: T(0, a) = atan(a)/(2 pi) and
// T(h, +-infinity) = +-Phi(-|h|)/2.
double owen(double h, double a) {
  if (h == 0.0) return std::atan(a) / (2.0 * kPi);
  if (std::abs(a) == 1.0)
    return std::copysign(0.5 * Phi(h) * Phi(-h), a);  // T(h, 1) in closed form
  if (std::isinf(a)) return std::copysign(0.5 * Phi(-std::abs(h)), a);
  // in double throughout: Boost's default policy would promote to long double
  using InDouble = boost::math::policies::policy<boost::math::policies::promote_double<false>>;
  return boost::math::owens_t(h, a, InDouble());
}

// Phi2(h, k; r), s = sqrt(1 - r^2) given by the caller without cancellation,
// by Owen (1956): (Phi(h) + Phi(k))/2 - T(h, a_h) - T(k, a_k) - beta.
// Accurate in absolute terms (a few ulps of 1, and a few ulps of the
// arguments of T, which are divided by s): for probabilities that are not
// small.
double bivariate_normal(double h, double k, double r, double s) {
  if (h == 0.0 && k == 0.0) return 0.25 + std::asin(r) / (2.0 * kPi);
  const double inf = std::numeric_limits<double>::infinity();
  const double ah = h == 0.0 ? std::copysign(inf, k) : (k - r * h) / (h * s);
  const double ak = k == 0.0 ? std::copysign(inf, h) : (h - r * k) / (k * s);
  // by the signs, not the product h k: that underflows to 0 for arguments
  // of 1E-162 and would take beta from the zero case (a line near 0 over a
  // late window gave P 1/2 too high)
  const bool same_side = (h > 0.0 && k > 0.0) || (h < 0.0 && k < 0.0);
  const bool on_axis = h == 0.0 || k == 0.0;
  const double beta = same_side || (on_axis && h + k >= 0.0) ? 0.0 : 0.5;
  return 0.5 * Phi(h) + 0.5 * Phi(k) - owen(h, ah) - owen(k, ak) - beta;
}

// The late window by its bivariate normal closed form,
//   P = Phi2(h, h r + m s; r) - exp(2 kappa^2 - 2 kappa h) Phi2(h - 2 kappa, m s - (h - 2 kappa) r;
//   -r),
// r = sqrt(A/B), s = sqrt((B - A)/B), kappa = D sqrt(A) = m/lambda (the
// exponential tilt of the drift term completed into a normal density). Used
// only where the absolute accuracy is also relative: both P and Q at least
// 0.05, a tilt factor of at most 4 and s at least 0.03; false otherwise,
// with the value found in estimate (NaN if none), which tells the caller
// which side is the small one.
bool late_closed_form(double h, double lambda, double m, Split& split, double& estimate) {
  estimate = std::numeric_limits<double>::quiet_NaN();
  const double root = std::sqrt(1.0 + lambda * lambda);
  const double r = 1.0 / root;
  const double s = lambda / root;
  if (!(s >= 0.03)) return false;
  const double kappa = m / lambda;
  const double factor = std::exp(2.0 * kappa * (kappa - h));
  if (!(factor <= 4.0)) return false;
  const double g = h - 2.0 * kappa;
  estimate =
      bivariate_normal(h, h * r + m * s, r, s) - factor * bivariate_normal(g, m * s - g * r, -r, s);
  if (!(estimate >= 0.05 && estimate <= 0.95)) return false;
  split = {estimate, 1.0 - estimate};
  return true;
}

// A sum of terms kept with the sum of their magnitudes, so that a form whose
// terms cancel is known by its loss: value / magnitude.
struct Terms {
  double value = 0.0;
  double magnitude = 0.0;
  void add(double term) {
    value += term;
    magnitude += std::abs(term);
  }
  // At most six bits lost to cancellation.
  bool sound() const { return value > 0.0 && value >= magnitude / 64.0; }
};

// scale * P{X < x, Y > y} for standard normals of correlation r, by Owen's
// formula P{X < x} - Phi2(x, y; r) = Phi(x)/2 - Phi(y)/2 + beta + T(x, a_x) + T(y, a_y),
// a_x = (y - r x)/(x s), a_y = (x - r y)/(y s) given by the caller in their
// exact forms; x and y nonzero. Every term is a tail value or an Owen's T of
// an argument at most 1 in size: T(x, a) for |a| > 1 by
// T(x, a) = sgn(a) (Phi(-|x|)/2 + Phi(-|a x|)/2 - Phi(-|x|) Phi(-|a x|) - T(|a x|, 1/|a|)),
// the multiples of each tail Phi(-|x|) gathered into one coefficient first,
// so that the halves which cancel exactly (Phi(x)/2 against T(x, a) for a
// large) are never formed.
void add_upper_left(Terms& terms, double scale, double x, double y, double ax, double ay) {
  const double tx = Phi(-std::abs(x)), ty = Phi(-std::abs(y));
  // Phi(x)/2 - Phi(y)/2 + beta in tails: constant + cx tx + cy ty
  double constant = x > 0.0 && y < 0.0 ? 1.0 : 0.0;
  double cx = x > 0.0 ? -0.5 : 0.5;
  double cy = y > 0.0 ? 0.5 : -0.5;
  auto owen_term = [&](double z, double a, double& coefficient) {
    if (std::abs(a) <= 1.0) {
      terms.add(scale * owen(z, a));
      return;
    }
    const double sign = std::copysign(1.0, a);
    const double az = std::abs(a * z), tail = Phi(-az);
    coefficient += sign * (0.5 - tail);
    terms.add(scale * sign * 0.5 * tail);
    terms.add(-scale * sign * owen(az, 1.0 / std::abs(a)));
  };
  owen_term(x, ax, cx);
  owen_term(y, ay, cy);
  terms.add(scale * constant);
  terms.add(scale * cx * tx);
  terms.add(scale * cy * ty);
}

// Q of a late window below a level (m = 0) by Owen's T,
//   Q = Phi(-k) + 2 T(k, lambda),  k = h/sqrt(1 + lambda^2) = C/sqrt(B)
// (the two bivariate normal parts below are one, and Phi(-h) cancels
// against them exactly), for lambda > 1 by the reflection of T:
//   Q = 2 Phi(-k) Phi(j) + (Phi(-j) - 2 T(j, 1/lambda)),  j = lambda k,
// every part positive. dQ/dk = -2 phi(k) Phi(lambda k), so the rounding of k
// (carried as k0 + dk, each step of its division and square root kept) is
// corrected to first order: then k's rounding costs nothing, and the tail keeps
// the accuracy of h itself at any depth.
Split late_level_form(double h, double lambda) {
  // 1 + lambda^2 = u + ul, sqrt of it rt + rl, k = h/(rt + rl) = k0 + dk
  const double q = lambda * lambda, ql = std::fma(lambda, lambda, -q);
  const double u = 1.0 + q, bb = u - 1.0, ul = ((1.0 - (u - bb)) + (q - bb)) + ql;
  const double rt = std::sqrt(u), rl = (ul - std::fma(rt, rt, -u)) / (2.0 * rt);
  const double k = h / rt, dk = (std::fma(-k, rt, h) - k * rl) / rt;
  const double j = lambda * k;
  const double main = lambda <= 1.0
                          ? Phi(-k) + 2.0 * owen(k, lambda)
                          : 2.0 * Phi(-k) * Phi(j) + (Phi(-j) - 2.0 * owen(j, 1.0 / lambda));
  const double Q = main - 2.0 * dk * phi(k) * Phi(j);
  return {1.0 - Q, Q};
}

// P of a late window below a level that lies below the start at A (m = 0,
// h < 0), P = Phi(k) - 2 T(k, lambda) with k = h/sqrt(1 + lambda^2) < 0, as the one
// positive integral it is: with x = |k|, T(x, infinity) = Phi(-x)/2 and
//   P = 2 (T(x, infinity) - T(x, lambda)) = (1/pi) int_lambda^inf exp(-x^2 (1 + t^2)/2)/(1 + t^2)
//   dt,
// in place of the difference of two near halves of Phi(-x). Where the level
// lies above the start (k > 0) P is erf(k/sqrt 2) plus the same integral,
// two positive terms: used over the long windows (lambda > 1) whose Q exceeds
// 1/2 and whose P the bivariate normal form does not serve. In
// theta = atan t the measure dt/(1 + t^2) is d theta; from atan(lambda) on,
// theta = atan(lambda) + atan(tau) for tau in [0, 1/lambda], t = (lambda + tau)/(1 - lambda tau)
// exactly in lambda (no rounded atan(lambda) moves the lower end), so that
//   P = (exp(-h^2/2)/pi) int_0^(1/lambda) exp(-E)/(1 + tau^2) d tau,
//   E = x^2 (t - lambda)(t + lambda)/2,  t - lambda = tau (1 + lambda^2)/(1 - lambda tau),
// using x^2 (1 + lambda^2) = h^2: the factor exp(-h^2/2) carries the depth
// of the tail with the rounding of h alone, and E only the shape. The
// integrand falls from 1 at tau = 0, at the rate h^2 lambda for a large x,
// and for a small one only in a layer before tau = 1/lambda, where t reaches
// 1/x; the panels end where E = 1/4, 1, 4, 16, 40, and the range where
// E = 80 (beyond, below exp(-80) of the integrand's peak, far under the
// tolerance against an integral of at least exp(-1)/2 over the first
// panel). Below the start only for x >= 1/2 (nearer 0 the other forms serve).
bool late_level_below(double h, double lambda, Outcome& outcome) {
  const double square = 1.0 + lambda * lambda;
  const double xx = h * h / square;
  // (a window so long that lambda^2 leaves the doubles, or x^2 below 1E-200:
  // the other forms)
  if (!((h < 0.0 && xx >= 0.25) || (h > 0.0 && lambda > 1.0 && xx >= 1E-200)) ||
      !std::isfinite(square))
    return false;
  const double end = 1.0 / lambda;
  // tau where E = e: t = sqrt(lambda^2 + 2 e/x^2), tau = (t - lambda)/(1 + lambda t)
  auto tau_at = [&](double e) {
    const double t = std::sqrt(lambda * lambda + 2.0 * e / xx);
    return std::min(end, (t - lambda) / (1.0 + lambda * t));
  };
  Points points(0.0, tau_at(80.0));
  for (double e : {0.25, 1.0, 4.0, 16.0, 40.0}) points.add(tau_at(e));
  const double* x = points.sorted();
  const Quadrature r = integrate(
      [=](double tau) {
        const double above = tau * square / (1.0 - lambda * tau);  // t - lambda
        return std::exp(-0.5 * xx * above * (above + 2.0 * lambda)) / (1.0 + tau * tau);
      },
      x, points.count(), kTolerance);
  const double P = std::exp(-0.5 * h * h) * (r.value / kPi) +
                   (h > 0.0 ? std::erf(h / std::sqrt(square) * kInvSqrt2) : 0.0);
  outcome = {{P, 1.0 - P}, r.converged, r.evaluations};
  return true;
}

// Q of the late window as the sum of positive parts
//   Q = Phi(-h) + P{X < h, Y > k1} + F P{X < g, Y > k2}
// for X, Y standard normals of the correlation r = sqrt(A/B) of the closed form above:
// k1 = h r + m s, g = h - 2 kappa, k2 = g r - m s, F = exp(2 kappa^2 - 2 kappa h) (the two
// terms of the crossing integral of late(), each a bivariate normal probability), and P
// as its complement in the same parts, P = Phi(h) - P{X < h, Y > k1} - F P{X < g, Y > k2}.
// Where the start lies far below the line no term of Q exceeds a few times Q, so the sum
// keeps Q's relative accuracy; for a small P (a start below the line or a falling line)
// the parts of P cancel to a few bits at most, which the sum's magnitude tells. Each form
// is refused where its terms cancel by more than six bits, an argument is 0, or the tilt's
// exponent is so large that its rounding would show. The arguments are rounded in forming
// them, and a rounding moves a tail value at x by x^2 ulps: up to |h| = 15 (tails down to
// 1E-50) that stays within the quadrature's tolerance; beyond, the quadrature, whose nodes
// carry the rounding of h alone, is the more accurate.
constexpr double kCrossingFormReach = 15.0;
// The arguments of the two parts, false where the form is refused.
struct CrossingParts {
  double r, s, g, k1, k2, factor;
};
bool crossing_parts(double h, double lambda, double m, CrossingParts& c) {
  if (!(std::abs(h) <= kCrossingFormReach)) return false;
  const double root = std::sqrt(1.0 + lambda * lambda);
  c.r = 1.0 / root;
  c.s = lambda / root;
  const double kappa = m / lambda;
  const double exponent = 2.0 * kappa * (kappa - h);
  if (!(std::abs(exponent) <= 40.0)) return false;
  c.g = h - 2.0 * kappa;
  c.k1 = h * c.r + m * c.s;
  c.k2 = c.g * c.r - m * c.s;
  c.factor = std::exp(exponent);
  return h != 0.0 && c.k1 != 0.0 && c.g != 0.0 && c.k2 != 0.0;
}

// The second part, F P{X < g, Y > k2}, times sign.
void add_second_part(Terms& terms, double sign, const CrossingParts& c, double m) {
  add_upper_left(terms, sign * c.factor, c.g, c.k2, -m / c.g, (c.g * c.s + c.r * m) / c.k2);
}

bool late_crossing_form(double h, double lambda, double m, Split& split) {
  CrossingParts c;
  if (!crossing_parts(h, lambda, m, c)) return false;
  Terms terms;
  terms.add(Phi(-h));
  if (m == 0.0) {  // a level: the two parts are one (g = h, k2 = k1)
    add_upper_left(terms, 2.0, h, c.k1, 0.0, lambda);
  } else {
    add_upper_left(terms, 1.0, h, c.k1, m / h, (h * c.s - c.r * m) / c.k1);
    add_second_part(terms, 1.0, c, m);
  }
  if (!terms.sound() || !(terms.value <= 0.5)) return false;
  split = {1.0 - terms.value, terms.value};
  return true;
}

// P = Phi(h) - P{X < h, Y > k1} - F P{X < g, Y > k2}, or, where the line ends
// below the start (k1 < 0: its first two terms near 1 cancel), with
// Phi(h) - P{X < h, Y > k1} = P{X < h, Y < k1} = Phi(k1) - P{Y < k1, X > h}
// in the same tail form with the variables exchanged.
bool late_staying_form(double h, double lambda, double m, Split& split) {
  CrossingParts c;
  if (!crossing_parts(h, lambda, m, c)) return false;
  Terms terms;
  if (c.k1 > 0.0) {
    terms.add(Phi(h));
    add_upper_left(terms, -1.0, h, c.k1, m / h, (h * c.s - c.r * m) / c.k1);
  } else {
    terms.add(Phi(c.k1));
    add_upper_left(terms, -1.0, c.k1, h, (h * c.s - c.r * m) / c.k1, m / h);
  }
  add_second_part(terms, -1.0, c, m);
  // each part carries the rounding of its arguments, x^2 ulps at a tail
  // argument x, and the sum multiplies that by its loss, magnitude/value:
  // the form stands where the product is below 4E-13 of the value (in
  // trials the error came to a tenth of that at most; a start 13 sd below a
  // line rising 20 sd over the window, loss 38 at x^2 = 171, was 1.9E-13
  // off and integrates instead)
  const double x2 = std::max({h * h, c.k1 * c.k1, c.g * c.g, c.k2 * c.k2});
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  if (!terms.sound() || !(terms.magnitude * (8.0 + x2) * kEpsilon <= 4E-13 * terms.value) ||
      !(terms.value <= 0.5))
    return false;
  split = {terms.value, 1.0 - terms.value};
  return true;
}

}  // namespace

double tilted_tail(double u, double m, double w) {
  const double z = u - m;
  if (z >= 0.0) return phi(w) * mills(z);
  return exp_minus_twice(m, u) * Phi(-z);  // m > u >= 0: the exponent is negative
}

double maximum_density(double u, double m, double w) {
  if (m == 0.0) return 2.0 * phi(w);
  if (m > 0.0) return 2.0 * (phi(w) + m * tilted_tail(u, m, w));
  // L(z) + u R(z), z = u - m, with R evaluated once: below z = 3 with
  // L = 1 - z R (mills_defect's own form there, at most a factor 12 lost);
  // beyond, the same sum is 1 + m R(z), kept where it loses no more than that
  // factor, and otherwise L by mills_defect's continued fraction
  const double z = u - m, R = mills(z);
  if (z < 3.0) return 2.0 * phi(w) * ((1.0 - z * R) + u * R);
  const double direct = 1.0 + m * R;
  return 2.0 * phi(w) * (direct >= 1.0 / 12.0 ? direct : mills_defect(z) + u * R);
}

Outcome from_start(double u, double m, double w) {
  const double tail = tilted_tail(u, m, w);
  const double q = Phi(-w) + tail;
  if (q <= 0.5) return {{1.0 - q, q}};
  const double upper = Phi(w);
  const double p = upper - tail;
  if (p >= kCancellation * upper) return {{p, q}};
  // p = int_0^u p'(s) ds; a falling line puts the mass near s = u, where
  // phi(s + m) peaks, on the scale 1/|w|; there s + m is w - (u - s) for a
  // falling line, the distance u - s exact.
  Points points(0.0, u);
  const double scale = 1.0 / std::max(1.0, std::abs(w));
  for (double k : {1.0, 4.0, 16.0, 64.0}) points.add(u - k * scale);
  const double* x = points.sorted();
  const Quadrature r =
      integrate([=](double s) { return maximum_density(s, m, m < 0.0 ? w - (u - s) : s + m); }, x,
                points.count(), kTolerance);
  return {{r.value, q}, r.converged, r.evaluations};
}

Outcome from_start_infinite(double twice_Dc) {
  return {{-std::expm1(-twice_Dc), std::exp(-twice_Dc)}};
}

Outcome late(double h, double lambda, double m) {
  // A level or slope within 2^-600 of 0 (in standard deviations) is 0: P and
  // Q are smooth there, their relative derivatives in h and m of the order of
  // 1 + (1 + |m|)/lambda, and lambda >= 1E-8 (B - A is at least an ulp of A),
  // so the change is far below an ulp. Kept, such values meet products and
  // ratios that fall into the subnormals (m/h, h r + m s) and lose the
  // digits by which the forms' parts cancel: a bridge below 1.5E-322 was
  // 6E-3 above its value at 0, a level of 1.1E-322 sd gave P = 0.5.
  constexpr double kNegligible = 0x1p-600;
  if (std::abs(h) < kNegligible) h = 0.0;
  if (std::abs(m) < kNegligible) m = 0.0;
  Outcome outcome;
  double estimate;
  // Q by its positive parts where the start lies below the line (Q is then
  // at most about 1/2, and small in the upper tail); P of a level below the
  // start by its angle integral (and of one above the start over a long
  // window, where the bivariate normal form does not serve); else that form
  // where both sides are large, P by its parts where it is the small side,
  // and the quadrature for the rest.
  if (h > 0.0 && m == 0.0) {
    outcome.split = late_level_form(h, lambda);
    if (outcome.split.Q <= 0.5) return outcome;
  }
  if (h > 0.0 && late_crossing_form(h, lambda, m, outcome.split)) return outcome;
  if (m == 0.0 && h < 0.0 && late_level_below(h, lambda, outcome)) return outcome;
  if (late_closed_form(h, lambda, m, outcome.split, estimate)) return outcome;
  if (m == 0.0 && h > 0.0 && late_level_below(h, lambda, outcome)) return outcome;
  if (!(estimate >= 0.5) && late_staying_form(h, lambda, m, outcome.split)) return outcome;
  const double high = std::max(h, 0.0) + kReach;
  // Once the normal factor lies wholly beyond v = 0 (h > 40) both integrals
  // run over x = v - origin with origin = h: nodes placed in v itself would
  // carry the rounding of h into the factor, |x| ulps of h relative, far from
  // negligible for a large h. Otherwise the boundary layer at v = 0 decides,
  // and the nodes are placed from there.
  const double origin = h > kReach ? h : 0.0;
  auto crossing = [&] {
    Points points(std::max(0.0, h - kReach), high);
    add_late_features(points, h, lambda, m);
    const double* x = points.sorted(origin);
    const Quadrature r = integrate(
        [=](double t) {
          const double u = (origin + t) / lambda;
          return phi((origin - h) + t) * (Phi(-(u + m)) + tilted_tail(u, m));
        },
        x, points.count(), kTolerance);
    outcome.converged = outcome.converged && r.converged;
    outcome.evaluations += r.evaluations;
    return std::min(1.0, Phi(-h) + r.value);  // a sum of terms near 1 may round above it
  };
  auto staying = [&] {
    Points points(0.0, high);
    add_late_features(points, h, lambda, m);
    const double* x = points.sorted(origin);
    const Quadrature r = integrate(
        [=](double t) {
          return Phi((h - origin) - t) * maximum_density((origin + t) / lambda, m) / lambda;
        },
        x, points.count(), kTolerance);
    outcome.converged = outcome.converged && r.converged;
    outcome.evaluations += r.evaluations;
    return r.value;
  };
  // The side that is probably the smaller first: if it is at most 1/2 the
  // other is its complement, exact to an ulp.
  const bool small_P = std::isnan(estimate) ? h < 0.0 : estimate < 0.5;
  if (small_P) {
    outcome.split.P = staying();
    outcome.split.Q = outcome.split.P <= 0.5 ? 1.0 - outcome.split.P : crossing();
  } else {
    outcome.split.Q = crossing();
    outcome.split.P = outcome.split.Q <= 0.5 ? 1.0 - outcome.split.Q : staying();
  }
  return outcome;
}

Outcome late_infinite(double h, double kappa) {
  const double shifted = h - 2.0 * kappa;
  // exp(2 kappa^2 - 2 kappa h) Phi(h - 2 kappa); for h < 2 kappa the
  // exponent is positive and phi(h) R(2 kappa - h) is the same value in range.
  const double tail = shifted <= 0.0 ? phi(h) * mills(-shifted)
                                     : std::exp(2.0 * kappa * (kappa - h)) * Phi(shifted);
  const double q = Phi(-h) + tail;
  if (q <= 0.5) return {{1.0 - q, q}};
  const double upper = Phi(h);
  const double p = upper - tail;
  if (p >= kCancellation * upper) return {{p, q}};
  // P = E Phi(h - V) with V exponential of rate 2 kappa.
  const double high = std::max(h, 0.0) + kReach;
  Points points(0.0, high);
  const double scale = 0.5 / kappa;
  points.add(scale);
  points.add(4.0 * scale);
  add_normal_factor(points, h, scale);
  const double* x = points.sorted();
  const Quadrature r =
      integrate([=](double v) { return Phi(h - v) * 2.0 * kappa * std::exp(-2.0 * kappa * v); }, x,
                points.count(), kTolerance);
  return {{r.value, q}, r.converged, r.evaluations};
}

}  // namespace bcross
