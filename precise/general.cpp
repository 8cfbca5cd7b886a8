// The general process between two lines: reductions to the standard Wiener
// process, the one-sided closed forms and the bridge's whole-span series
// (precise/general.h).
#include "precise/general.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/errors.h"
#include "precise/bands.h"
#include "precise/precise.h"

namespace bcross {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr Answer kNone{0.0, 1.0, 0};
constexpr Answer kAll{1.0, 0.0, 0};

// P = 1 - exp(-e) and Q = exp(-e), e >= 0, with one exponential: the
// smaller of the two computed, the other its complement.
Split crossing_exp(double e) {
  if (e >= std::numbers::ln2) {
    const double Q = std::exp(-e);
    return {1.0 - Q, Q};
  }
  const double P = -std::expm1(-e);
  return {P, 1.0 - P};
}

constexpr int kOneLine = kLineQuadrature, kTwoLines = kLineQuadrature2, kInvalid = kGeneralValue;

// A line of the reduced problem for W, c + d t, with its level at the
// window's start formed from the request's own terms: c and d are each
// rounded, and for a steep line c + d A from them would lose the digits
// that decide a late window (1E14 - 1E14 at A with an ulp of 0.03).
struct ReducedLine {
  double c, d, at_start;
};

// W below the line over [A, B]: the precise engine's line (its own failure
// is 121 for a level, reported here as the line's).
Answer below_line(const ReducedLine& l, double A, double B, double length) {
  Answer r = line(A, B, l.c, l.d, l.at_start, length);
  if (r.error != 0) r.error = kOneLine;
  return r;
}

Answer answer(Split s, int failure) { return checked({s.P, s.Q, 0}, failure); }

// Between lines L1 and L2 of the reduced problem, either possibly absent,
// over [A, B] of length `length` (given apart: the bridge's mapped window
// would lose the digits of a short one in B - A).
Answer reduced(std::optional<ReducedLine> lower, std::optional<ReducedLine> upper, double A,
               double B, double length) {
  // a line whose level at A lies infinitely many standard deviations on the
  // wrong side (a scale so small that the distance overflows) is crossed
  if ((upper && upper->at_start == -kInf) || (lower && lower->at_start == kInf)) return kNone;
  // a line out of reach over the window is no line (precise/bands.h)
  if (upper && out_of_reach(upper->c, upper->d, A, B)) upper.reset();
  if (lower && out_of_reach(-lower->c, -lower->d, A, B)) lower.reset();
  if (!lower && !upper) return kAll;
  if (lower && upper) {
    if (negligible_band(lower->c, lower->d, upper->c, upper->d, A, B)) return kNone;
    return answer(two_lines(lower->c, lower->d, upper->c, upper->d, A, B), kTwoLines);
  }
  if (upper) return below_line(*upper, A, B, length);
  return below_line({-lower->c, -lower->d, -lower->at_start}, A, B, length);
}

// The motion's line for W: ((c - x) + (d - m) t)/s; at A its level is
// (c + d A) - (x + m A) over s, each sum rounded once.
std::optional<ReducedLine> shifted(const std::optional<StraightLine>& l, double x, double m,
                                   double s, double A) {
  if (!l) return std::nullopt;
  const double c = (l->c - x) / s;
  return ReducedLine{c, (l->d - m) / s,
                     A == 0.0 ? c : (std::fma(l->d, A, l->c) - std::fma(m, A, x)) / s};
}

// The line for W after the bridge's time change: intercept the distance at
// the start, slope the distance at the end, both in units of s sqrt T; at A
// (time A/(T - A) for W) the distance from the bridge's mean line there,
// (c + d A) - (x + (y - x) A/T), in units of s (T - A)/sqrt T.
std::optional<ReducedLine> pinned_line(const std::optional<StraightLine>& l,
                                       const BrownianProcess& p, double unit, double A) {
  if (!l) return std::nullopt;
  const double T = p.horizon;
  const double c = (l->c - p.start) / unit, d = (l->c + l->d * T - p.end) / unit;
  if (A == 0.0 || !(A < T)) return ReducedLine{c, d, c};
  const double mean = p.start + (p.end - p.start) * (A / T);
  return ReducedLine{c, d, (std::fma(l->d, A, l->c) - mean) * T / (unit * (T - A))};
}

// t/(T - t), the bridge's time for W; infinite at T.
double wiener_time(double t, double T) {
  return t < T ? t / (T - t) : std::numeric_limits<double>::infinity();
}

bool inside(const std::optional<StraightLine>& lower, const std::optional<StraightLine>& upper,
            double t, double x) {
  return (!lower || std::fma(lower->d, t, lower->c) < x) &&
         (!upper || x < std::fma(upper->d, t, upper->c));
}

bool apart(const std::optional<StraightLine>& lower, const std::optional<StraightLine>& upper,
           double t) {
  // each level rounded once: a steep line's c + d t in two roundings may
  // lose every digit (7.3E120 - 4.9E120 t at t = 1.48 is 4.8E104)
  return !lower || !upper || std::fma(lower->d, t, lower->c) < std::fma(upper->d, t, upper->c);
}

// The bridge from a to b over its whole span between 0 and L, variance
// sigma2 at the middle scale s^2 T, as (P, Q), or NaN where the series would
// cancel. Images: P = sum over k of exp(-2kL(kL - (b - a))/sigma2)
// - exp(-2(kL - a)(kL - b)/sigma2), terms falling like exp(-2 k^2 L^2/sigma2);
// Q from the same terms with the k = 0 and k = 1 reflections (the two single
// crossings, exp(-2ab/sigma2) and exp(-2(L - a)(L - b)/sigma2)) leading, so
// that Q >= the larger of them bounds the cancellation. Eigenfunctions:
// P = (2 sigma sqrt(2 pi)/L) sum over n of sin(n pi a/L) sin(n pi b/L)
// exp((b - a)^2/(2 sigma2) - n^2 pi^2 sigma2/(2 L^2)).
Split band_series(double a, double b, double L, double sigma2) {
  constexpr double eps = std::numeric_limits<double>::epsilon();
  const double r = L * L / sigma2;
  if (r >= 0.5) {
    const double x1 = -2.0 * a * b / sigma2, x2 = -2.0 * (L - a) * (L - b) / sigma2;
    const double e1 = std::exp(x1), e2 = std::exp(x2);
    double q = e1 + e2;
    // every image beyond the two single crossings is at most
    // exp(-2L(L - |b - a|)/sigma2): where that is below 2^-56 of the larger
    // crossing (four of them below the rounding of Q), Q is the two crossings
    // alone, the usual case of a fine time step
    const double beyond = -2.0 * L * (L - std::fabs(b - a)) / sigma2;
    if (beyond <= std::max(x1, x2) - 56.0 * std::numbers::ln2 && q <= 0.5) return {1.0 - q, q};
    double p = -std::expm1(-2.0 * a * b / sigma2) - e2, size = std::fabs(p) + e2;
    for (int k = 1; k < 40; ++k) {
      const double kL = k * L;
      const double up = std::exp(-2.0 * kL * (kL - (b - a)) / sigma2);
      const double down = std::exp(-2.0 * kL * (kL + (b - a)) / sigma2);
      const double reflected_up =
          std::exp(-2.0 * (kL + L - a) * (kL + L - b) / sigma2);                    // image k + 1
      const double reflected_down = std::exp(-2.0 * (kL + a) * (kL + b) / sigma2);  // image -k
      const double term = up + down - reflected_up - reflected_down;
      const double magnitude = up + down + reflected_up + reflected_down;
      q -= term;
      p += term;
      size += magnitude;
      if (magnitude <= 0.25 * eps * std::min(q, std::max(p, 0.0))) break;
    }
    if (q <= 0.5) return {1.0 - q, q};
    if (p > 0.0 && size <= 64.0 * p) return {p, 1.0 - p};
  }
  if (r > 200.0) return {kNaN, kNaN};
  const double w = std::numbers::pi / L;
  const double shift = 0.5 * (b - a) * (b - a) / sigma2;
  double sum = 0.0, size = 0.0;
  for (int n = 1; n < 200; ++n) {
    const double weight = std::exp(shift - 0.5 * n * n * w * w * sigma2);
    const double term = std::sin(n * w * a) * std::sin(n * w * b) * weight;
    sum += term;
    size += std::fabs(term);
    if (weight <= 0.25 * eps * std::fabs(sum)) break;
  }
  const double p = 2.0 * std::sqrt(2.0 * std::numbers::pi * sigma2) / L * sum;
  if (p > 0.0 && p <= 0.5 && size <= 64.0 * sum) return {p, 1.0 - p};
  return {kNaN, kNaN};
}

// The bridge over [0, T] between constant levels lower < x, y < upper:
// the fast path of two barriers (header).
bool whole_span(const BrownianProcess& p, const std::optional<StraightLine>& lower,
                const std::optional<StraightLine>& upper, Split& out) {
  const double sigma2 = p.scale * p.scale * p.horizon;
  if (lower->d != 0.0 || upper->d != 0.0) return false;
  const Split s = band_series(p.start - lower->c, p.end - lower->c, upper->c - lower->c, sigma2);
  if (std::isnan(s.P)) return false;
  out = s;
  return true;
}

bool finite_line(const std::optional<StraightLine>& l) {
  return !l || (std::isfinite(l->c) && std::isfinite(l->d));
}

// A scale so small that, in double, every line's level at A lies infinitely
// many standard deviations away and the reduced lines overflow: the process
// follows its mean path, linear like the lines, and stays between them over
// [A, B] exactly where it is between them at A and at B.
bool beyond_scale(const std::optional<ReducedLine>& lower,
                  const std::optional<ReducedLine>& upper) {
  auto far = [](const std::optional<ReducedLine>& l) { return !l || std::isinf(l->at_start); };
  auto finite = [](const std::optional<ReducedLine>& l) {
    return !l || (std::isfinite(l->c) && std::isfinite(l->d));
  };
  return far(lower) && far(upper) && !(finite(lower) && finite(upper));
}

template <typename Mean>
Answer on_the_mean_path(const std::optional<StraightLine>& lower,
                        const std::optional<StraightLine>& upper, double A, double B, Mean mean) {
  return inside(lower, upper, A, mean(A)) && inside(lower, upper, B, mean(B)) ? kAll : kNone;
}

}  // namespace

Answer general(const BrownianProcess& p, const std::optional<StraightLine>& lower,
               const std::optional<StraightLine>& upper, double A, double B) {
  // the bridge over its whole span between constant levels or below one
  // line, checked and computed first: the barrier correction of a simulated
  // path calls nothing else
  if (p.pinned && A == 0.0 && B == p.horizon && !lower != !upper) {
    // one line: the distances at the two ends, positive inside
    const StraightLine& l = upper ? *upper : *lower;
    const double T = p.horizon, sigma2 = p.scale * p.scale * T;
    const double near = upper ? l.c - p.start : p.start - l.c;
    const double far = upper ? l.c + l.d * T - p.end : p.end - l.c - l.d * T;
    if (T > 0.0 && p.scale > 0.0 && std::isfinite(sigma2 + near + far + l.d)) {
      if (!(near > 0.0 && far > 0.0)) return kNone;
      return answer(crossing_exp(2.0 * near * far / sigma2), kOneLine);
    }
  }
  if (p.pinned && A == 0.0 && B == p.horizon && p.horizon > 0.0 && p.scale > 0.0 &&
      (lower || upper) && std::isfinite(p.horizon + p.scale + p.start + p.end) &&
      finite_line(lower) && finite_line(upper)) {
    if (!inside(lower, upper, 0.0, p.start) || !inside(lower, upper, p.horizon, p.end) ||
        !apart(lower, upper, 0.0) || !apart(lower, upper, p.horizon))
      return kNone;
    Split s;
    if (whole_span(p, lower, upper, s)) return answer(s, kTwoLines);
  }
  const bool valid =
      (lower || upper) && finite_line(lower) && finite_line(upper) && std::isfinite(p.start) &&
      std::isfinite(p.scale) && p.scale > 0.0 && std::isfinite(A) && A >= 0.0 && B >= A &&
      (p.pinned
           ? std::isfinite(p.end) && std::isfinite(p.horizon) && p.horizon > 0.0 && B <= p.horizon
           : std::isfinite(p.drift));
  if (!valid) return {kNaN, kNaN, kInvalid};
  if (A == 0.0 && !inside(lower, upper, 0.0, p.start)) return kNone;
  if (!apart(lower, upper, A) || (std::isfinite(B) && !apart(lower, upper, B))) return kNone;
  if (!p.pinned) {
    const auto l = shifted(lower, p.start, p.drift, p.scale, A);
    const auto u = shifted(upper, p.start, p.drift, p.scale, A);
    if (std::isfinite(B) && beyond_scale(l, u))
      return on_the_mean_path(lower, upper, A, B,
                              [&](double t) { return std::fma(p.drift, t, p.start); });
    return reduced(l, u, A, B, B - A);
  }
  const double T = p.horizon;
  if (B == T && !inside(lower, upper, T, p.end)) return kNone;
  if (A == T) return kAll;  // the pinned end, inside
  const double unit = p.scale * std::sqrt(T);
  // the mapped window's length T (B - A)/((T - A)(T - B)), kept unrounded
  const double length =
      B < T ? T * ((B - A) / ((T - A) * (T - B))) : std::numeric_limits<double>::infinity();
  const auto l = pinned_line(lower, p, unit, A), u = pinned_line(upper, p, unit, A);
  if (beyond_scale(l, u))
    return on_the_mean_path(lower, upper, A, B,
                            [&](double t) { return p.start + (p.end - p.start) * (t / T); });
  return reduced(l, u, wiener_time(A, T), wiener_time(B, T), length);
}

}  // namespace bcross
