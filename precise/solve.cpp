#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <boost/math/tools/toms748_solve.hpp>

#include "precise/bands.h"
#include "precise/precise.h"

namespace bcross::precise {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kSteps = 600;  // outward steps by 4: from 1E-300 to 1E+300 and more
constexpr int kIterations = 200;
constexpr double kSlack = 2E-13;  // in log P: the evaluation's own relative error   // TOMS 748
                                  // iterations; it needs about 10 on smooth problems

bool is_bridge(Kind kind) { return kind == Kind::bridge || kind == Kind::bridge2; }
bool has_slope(Kind kind) { return kind == Kind::line || kind == Kind::line2; }
bool one_sided(Kind kind) {
  return kind == Kind::wiener || kind == Kind::line || kind == Kind::bridge;
}

// One end of the range of the unknown.
struct End {
  double x;        // the end itself (may be infinite)
  bool evaluable;  // the probability can be evaluated at x
  double limit_P;  // otherwise the limit of P there (0 or 1), NaN if unknown
};

// The function whose root is sought: the log of the smaller side over its
// level, increasing in x (the sign of the monotone direction folded in).
class Objective {
 public:
  Objective(Kind kind, Unknown unknown, bool use_Q, double level, Parameters p, double direction)
      : kind_(kind),
        unknown_(unknown),
        use_Q_(use_Q),
        log_level_(std::log(level)),
        p_(p),
        direction_(direction) {}

  double operator()(double x) {
    ++evaluations;
    parameter(p_, unknown_) = x;
    const Result r = probability(kind_, p_);
    if (r.error != 0 && error == 0) error = r.error;
    const double value = value_of(use_Q_ ? r.Q : r.P);
    if (std::abs(value) < best_value) {
      best_value = std::abs(value);
      best = x;
    }
    return value;
  }
  // The objective at an end whose limit of P is known.
  double at_limit(double P) const { return value_of(use_Q_ ? 1.0 - P : P); }

  int error = 0;
  int evaluations = 0;
  double best = 0.0;  // the point of the smallest |objective| so far
  double best_value = kInf;

 private:
  double value_of(double side) const {
    // Zero probabilities (an excluded start) take the log of the smallest
    // subnormal, so the objective stays finite for the root finder.
    return direction_ * (std::log(std::max(side, 4.9E-324)) - log_level_);
  }
  Kind kind_;
  Unknown unknown_;
  bool use_Q_;
  double log_level_;
  Parameters p_;
  double direction_;
};

int range_error(Kind kind) { return is_bridge(kind) ? 131 + 1 : 131; }

}  // namespace

double& parameter(Parameters& p, Unknown unknown) {
  switch (unknown) {
    case Unknown::C: return p.C;
    case Unknown::A: return p.A;
    case Unknown::B: return p.B;
    case Unknown::D: return p.D;
  }
  return p.C;
}

Solution solve(Kind kind, Unknown unknown, Target target, double level, const Parameters& given) {
  Solution s;
  const int not_attained = range_error(kind);
  const int window_error = is_bridge(kind) ? detail::kBridgeWindow : detail::kWienerWindow;
  if (unknown == Unknown::D && !has_slope(kind)) return {0.0, 141, 0};
  if (!(level > 0.0 && level < 1.0)) return {0.0, not_attained, 0};
  // Work on the smaller side, whose level is exact: 1 - level for level >= 1/2.
  bool use_Q = target == Target::Q;
  double side_level = level;
  if (level > 0.5) {
    use_Q = !use_Q;
    side_level = 1.0 - level;
  }
  const double A = given.A, B = given.B, C = given.C, D = given.D;
  const double top = is_bridge(kind) ? 1.0 : kInf;
  // P rises with C, D and A and falls with B.
  double direction = unknown == Unknown::B ? -1.0 : 1.0;
  if (use_Q) direction = -direction;

  End low{}, high{};
  double start = 0.0, scale = 1.0;
  switch (unknown) {
    case Unknown::C:
    case Unknown::D: {
      const bool window_ok =
          is_bridge(kind) ? detail::bridge_window(A, B) : detail::wiener_window(A, B);
      if (!window_ok) return {0.0, window_error, 0};
      double lowest = -kInf;  // the unknown where the band or the level excludes the start
      if (unknown == Unknown::C) {
        if (!one_sided(kind))
          lowest = kind == Kind::line2 ? (D < 0.0 ? -D * B : -D * A) : 0.0;
        else if (A == 0.0 || (kind == Kind::bridge && B == 1.0))
          lowest = 0.0;
        const double length = std::isinf(B) ? std::max(A, 1.0) : B;
        scale = is_bridge(kind) ? std::sqrt(std::max(B * (1.0 - A), 1E-300)) : std::sqrt(length);
      } else {
        if (kind == Kind::line2)
          lowest = C > 0.0 ? -C / B : (A > 0.0 ? -C / A : kInf);
        else if (A == 0.0)
          lowest = C > 0.0 ? -kInf : kInf;
        const double length = std::isinf(B) ? std::max(A, 1.0) : std::max(B - A, B * 1E-16);
        scale = 1.0 / std::sqrt(length);
      }
      if (std::isnan(lowest) || lowest == kInf) return {0.0, not_attained, 0};
      low = {lowest, false, 0.0};
      high = {kInf, false, 1.0};
      start = std::isinf(lowest) ? 0.0 : lowest + scale;
      break;
    }
    case Unknown::A:
      if (!(B >= 0.0 && B <= top)) return {0.0, window_error, 0};
      low = {0.0, true, 0.0};
      high = {B, !std::isinf(B), std::numeric_limits<double>::quiet_NaN()};
      scale = 1.0;
      start = std::isinf(B) ? 1.0 : B / 2.0;
      break;
    case Unknown::B:
      if (!(A >= 0.0 && A <= top && std::isfinite(A))) return {0.0, window_error, 0};
      low = {A, true, 0.0};
      high = {top, true, 0.0};  // B = infinity: the limit, never a bracket end
      scale = std::max(A, 1.0);
      start = is_bridge(kind) ? A + (1.0 - A) / 2.0 : A + scale;
      break;
  }

  Parameters p = given;
  Objective f(kind, unknown, use_Q, side_level, p, direction);
  auto value_at = [&](const End& end) {
    return end.evaluable ? f(end.x) : f.at_limit(end.limit_P);
  };
  auto failed = [&](int error) { return Solution{0.0, error, f.evaluations}; };

  const bool low_known = low.evaluable || !std::isnan(low.limit_P);
  const bool high_known = high.evaluable || !std::isnan(high.limit_P);
  const double f_low = low_known ? value_at(low) : -kInf;
  if (f.error) return failed(f.error);
  const double f_high = high_known ? value_at(high) : kInf;
  if (f.error) return failed(f.error);
  // A level within rounding of the value at an end is met there: where the
  // probability is flat the computed end value may lie a few ulps beyond it.
  if (low.evaluable && std::abs(f_low) <= kSlack) return {low.x, 0, f.evaluations};
  if (high.evaluable && std::isfinite(high.x) && std::abs(f_high) <= kSlack)
    return {high.x, 0, f.evaluations};
  if (f_low > 0.0 || f_high < 0.0) return failed(not_attained);

  // A finite bracket [a, b] with f(a) < 0 < f(b): from the start point,
  // outward by steps growing fourfold towards an infinite end, and towards a
  // finite end by quartering the distance to it.
  double x = start, fx = f(x);
  if (f.error) return failed(f.error);
  double a = x, fa = fx, b = x, fb = fx, step = scale;
  for (int i = 0; fx < 0.0; ++i) {
    a = x;
    fa = fx;
    if (i == kSteps) {
      if (!high.evaluable || std::isinf(high.x)) return failed(not_attained);
      x = high.x;
      fx = f_high;
      break;
    }
    x = std::isinf(high.x) ? x + step : high.x - (high.x - x) / 4.0;
    step *= 4.0;
    if (!(x > a)) return failed(not_attained);
    fx = f(x);
    if (f.error) return failed(f.error);
  }
  b = x;
  fb = fx;
  for (int i = 0; fx > 0.0; ++i) {
    b = x;
    fb = fx;
    if (i == kSteps) {
      if (!low.evaluable || std::isinf(low.x)) return failed(not_attained);
      x = low.x;
      fx = f_low;
      break;
    }
    x = std::isinf(low.x) ? x - step : low.x + (x - low.x) / 4.0;
    step *= 4.0;
    if (!(x < b)) return failed(not_attained);
    fx = f(x);
    if (f.error) return failed(f.error);
  }
  if (fx == 0.0) return {x, 0, f.evaluations};
  if (fx < 0.0) {
    a = x;
    fa = fx;
  }
  std::uintmax_t iterations = kIterations;
  const auto root =
      boost::math::tools::toms748_solve([&](double x) { return f(x); }, a, b, fa, fb,
                                        boost::math::tools::eps_tolerance<double>(52), iterations);
  if (f.error) return failed(f.error);
  // The bracket is a few ulps wide; of the points evaluated the one nearest
  // the level is the answer (the ends of the bracket among them).
  s.value = f.best;
  (void)root;
  s.evaluations = f.evaluations;
  return s;
}

}  // namespace bcross::precise
