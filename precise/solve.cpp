#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <utility>

#include <boost/math/tools/toms748_solve.hpp>

#include "precise/bands.h"
#include "precise/precise.h"

namespace bcross::precise {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kSteps = 600;       // outward steps by 4: from 1E-300 to 1E+300 and more
constexpr int kIterations = 200;  // TOMS 748 iterations; it needs about 10 on smooth problems
constexpr double kSlack = 2E-13;  // in log P: the evaluation's own relative error
// A root is reproduced where its level is met to this in log P, or where the
// final bracket is a few ulps wide (the change of one ulp of the parameter).
constexpr double kReproduced = 1E-9;
constexpr double kUlps = 8.0 * std::numeric_limits<double>::epsilon();
constexpr double kJump = 1E-6;

bool is_bridge(Kind kind) { return kind == Kind::bridge || kind == Kind::bridge2; }
bool has_slope(Kind kind) { return kind == Kind::line || kind == Kind::line2; }
bool one_sided(Kind kind) {
  return kind == Kind::wiener || kind == Kind::line || kind == Kind::bridge;
}

// Thrown by the objective to end a solve: a failed evaluation or the budget
// spent. It never leaves solve_monotone.
struct Stop {
  int error;
};

// The function whose root is sought: the log of the smaller side over its
// level, increasing in x (the sign of the monotone direction folded in).
class Objective {
 public:
  Objective(const MonotoneProblem& problem, bool use_Q, double level, double direction)
      : problem_(problem), use_Q_(use_Q), log_level_(std::log(level)), direction_(direction) {}

  double operator()(double x) {
    if (++evaluations > kSolveBudget) throw Stop{problem_.stalled};
    const Result r = problem_.probability(x);
    if (r.error != 0) throw Stop{r.error};
    const double value = value_of(use_Q_ ? r.Q : r.P);
    if (std::abs(value) < best_value) {
      best_value = std::abs(value);
      best = x;
    }
    return value;
  }
  // The objective at an end whose limit of P is known.
  double at_limit(double P) const { return value_of(use_Q_ ? 1.0 - P : P); }
  // True for the objective of a side that is exactly 0 (an excluded start).
  bool at_zero(double value) const { return value == value_of(0.0); }

  int evaluations = 0;
  double best = 0.0;  // the point of the smallest |objective| so far
  double best_value = kInf;

 private:
  double value_of(double side) const {
    // Zero probabilities (an excluded start) take the log of the smallest
    // subnormal, so the objective stays finite for the root finder.
    return direction_ * (std::log(std::max(side, 4.9E-324)) - log_level_);
  }
  const MonotoneProblem& problem_;
  bool use_Q_;
  double log_level_;
  double direction_;
};

// An end of the bracket where the side is exactly 0 (the start excluded
// there) is a singularity of log P, which TOMS 748 would close on by halving
// the bracket, hundreds of times for a level far in the tail: the bracket is
// first narrowed towards that end geometrically, quartering the distance,
// until the other end is within a factor of 4 of the root's distance.
void narrow_to_zero(Objective& f, double& a, double& fa, double& b, double& fb) {
  const bool zero_a = f.at_zero(fa), zero_b = f.at_zero(fb);
  if (zero_a == zero_b) return;
  double &e = zero_a ? a : b, &fe = zero_a ? fa : fb, &o = zero_a ? b : a, &fo = zero_a ? fb : fa;
  for (int i = 0; i < kSteps; ++i) {
    // where the bracket holds 0, try 0 first: the excluded values usually
    // end there (a line through the start), and from 0 the quartering keeps
    // relative digits all the way down
    const bool straddles = (e < 0.0 && o > 0.0) || (e > 0.0 && o < 0.0);
    const double x = straddles ? 0.0 : e + (o - e) / 4.0;
    if (x == e || x == o) return;
    const double fx = f(x);
    if ((fx < 0.0) == (fo < 0.0)) {
      o = x;
      fo = fx;
    } else {
      e = x;
      fe = fx;
      if (!f.at_zero(fx)) return;
    }
  }
}

// A finite bracket [a, b] with f(a) < 0 < f(b) (or a root at a), from the
// start point outward by steps growing fourfold towards an infinite end, and
// towards a finite end by quartering the distance to it; then TOMS 748.
Solution bracket_and_solve(const MonotoneProblem& m, Objective& f, double f_low, double f_high) {
  const SolveEnd &low = m.low, &high = m.high;
  auto failed = [&](int error) { return Solution{0.0, error, f.evaluations}; };
  double x = m.start, fx = f(x);
  double a = x, fa = fx, b = x, fb = fx, step = m.scale;
  for (int i = 0; fx < 0.0; ++i) {
    a = x;
    fa = fx;
    if (i == kSteps) {
      if (!high.evaluable || std::isinf(high.x)) return failed(m.not_attained);
      x = high.x;
      fx = f_high;
      break;
    }
    x = std::isinf(high.x) ? x + step : high.x - (high.x - x) / 4.0;
    step *= 4.0;
    // past the double range towards an infinite end: not attained there
    if (!(x > a) || std::isinf(x)) return failed(m.not_attained);
    fx = f(x);
  }
  b = x;
  fb = fx;
  for (int i = 0; fx > 0.0; ++i) {
    b = x;
    fb = fx;
    if (i == kSteps) {
      if (!low.evaluable || std::isinf(low.x)) return failed(m.not_attained);
      x = low.x;
      fx = f_low;
      break;
    }
    x = std::isinf(low.x) ? x - step : low.x + (x - low.x) / 4.0;
    step *= 4.0;
    if (!(x < b) || std::isinf(x)) return failed(m.not_attained);
    fx = f(x);
  }
  if (fx == 0.0) return {x, 0, f.evaluations};
  if (fx < 0.0) {
    a = x;
    fa = fx;
  }
  narrow_to_zero(f, a, fa, b, fb);
  std::uintmax_t iterations = kIterations;
  const std::pair<double, double> root =
      boost::math::tools::toms748_solve([&](double t) { return f(t); }, a, b, fa, fb,
                                        boost::math::tools::eps_tolerance<double>(52), iterations);
  // Of the points evaluated the one nearest the level is the answer (the
  // ends of the bracket among them), if it meets the level. A bracket closed
  // to a few ulps on a jump of more than kJump in log P (no continuous
  // probability moves that much over a few ulps of its parameter; P = 0
  // exactly at the value that excludes the start, a discontinuity of the
  // computed P) holds no value that attains the level; a bracket left open
  // is a root finder that stopped short.
  const double width = std::abs(root.second - root.first);
  const bool closed =
      width <= kUlps * std::max(std::abs(root.first), std::abs(root.second)) || width <= 1E-300;
  if (f.best_value > kReproduced) {
    if (!closed) return failed(m.stalled);
    if (f.best_value > kJump) return failed(m.not_attained);
  }
  return {f.best, 0, f.evaluations};
}

Solution solve_in_range(const MonotoneProblem& m, Objective& f, double slack) {
  const SolveEnd &low = m.low, &high = m.high;
  auto failed = [&](int error) { return Solution{0.0, error, f.evaluations}; };
  auto value_at = [&](const SolveEnd& end) {
    return end.evaluable ? f(end.x) : f.at_limit(end.limit_P);
  };
  const bool low_known = low.evaluable || !std::isnan(low.limit_P);
  const bool high_known = high.evaluable || !std::isnan(high.limit_P);
  const double f_low = low_known ? value_at(low) : -kInf;
  const double f_high = high_known ? value_at(high) : kInf;
  // A level within rounding of the value at an end is met there: where the
  // probability is flat the computed end value may lie a few ulps beyond it.
  if (low.evaluable && std::abs(f_low) <= slack) return {low.x, 0, f.evaluations};
  if (high.evaluable && std::isfinite(high.x) && std::abs(f_high) <= slack)
    return {high.x, 0, f.evaluations};
  // A level met by the limit at an infinite end is met on the plateau
  // before it (a line so far that P is its limit to rounding): the first
  // point of the outward search that meets it is the answer.
  for (const SolveEnd* end : {&low, &high}) {
    if (end->evaluable || !std::isinf(end->x) || std::isnan(end->limit_P) ||
        !(std::abs(f.at_limit(end->limit_P)) <= slack))
      continue;
    double x = m.start;
    for (double step = m.scale; std::isfinite(x); step *= 4.0) {
      if (std::abs(f(x)) <= slack) return {x, 0, f.evaluations};
      x += std::copysign(step, end->x);
    }
  }
  if (f_low > 0.0 || f_high < 0.0 || std::isnan(f_low) || std::isnan(f_high))
    return failed(m.not_attained);
  return bracket_and_solve(m, f, f_low, f_high);
}

int range_error(Kind kind) { return is_bridge(kind) ? 131 + 1 : 131; }

}  // namespace

Solution solve_monotone(const MonotoneProblem& m, Target target, double level) {
  if (!(level > 0.0 && level < 1.0)) return {0.0, m.not_attained, 0};
  // Work on the smaller side, whose level is exact: 1 - level for level >= 1/2.
  bool use_Q = target == Target::Q;
  double side_level = level;
  if (level > 0.5) {
    use_Q = !use_Q;
    side_level = 1.0 - level;
  }
  double direction = m.rising ? 1.0 : -1.0;
  if (use_Q) direction = -direction;
  Objective f(m, use_Q, side_level, direction);
  // a level above 1/2 is itself known to its rounding, an ulp of 1: its
  // complement, the side's level, only to eps/(1 - level) relative (the
  // engine's own P at an end of the range, given back as the level, meets
  // the end's Q to that)
  const double slack =
      kSlack + (level > 0.5 ? 2.0 * std::numeric_limits<double>::epsilon() / side_level : 0.0);
  try {
    return solve_in_range(m, f, slack);
  } catch (const Stop& stop) {
    return {0.0, stop.error, f.evaluations};
  } catch (const std::exception&) {  // the root finder's own complaints: no root reproduced
    return {0.0, m.stalled, f.evaluations};
  }
}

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
  const int not_attained = range_error(kind);
  const int window_error = is_bridge(kind) ? detail::kBridgeWindow : detail::kWienerWindow;
  if (unknown == Unknown::D && !has_slope(kind)) return {0.0, 141, 0};
  if (!(level > 0.0 && level < 1.0)) return {0.0, not_attained, 0};
  {
    // the parameters given, the unknown's own value (ignored) aside
    Parameters known = given;
    parameter(known, unknown) = 0.0;
    if (!has_slope(kind)) known.D = 0.0;
    if (std::isnan(known.A) || std::isnan(known.B) || std::isnan(known.C) || std::isnan(known.D))
      return {0.0, detail::kNotFinite, 0};
  }
  const double A = given.A, B = given.B, C = given.C, D = given.D;
  const double top = is_bridge(kind) ? 1.0 : kInf;

  MonotoneProblem m;
  m.not_attained = not_attained;
  m.stalled = is_bridge(kind) ? 134 : 133;
  // P rises with C, D and A and falls with B.
  m.rising = unknown != Unknown::B;
  m.start = 0.0;
  m.scale = 1.0;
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
        m.scale = is_bridge(kind) ? std::sqrt(std::max(B * (1.0 - A), 1E-300)) : std::sqrt(length);
      } else {
        if (kind == Kind::line2)
          lowest = C > 0.0 ? -C / B : (A > 0.0 ? -C / A : kInf);
        else if (A == 0.0)
          lowest = C > 0.0 ? -kInf : kInf;
        const double length = std::isinf(B) ? std::max(A, 1.0) : std::max(B - A, B * 1E-16);
        m.scale = 1.0 / std::sqrt(length);
      }
      if (std::isnan(lowest) || lowest == kInf) return {0.0, not_attained, 0};
      m.low = {lowest, false, 0.0};
      m.high = {kInf, false, 1.0};
      m.start = std::isinf(lowest) ? 0.0 : lowest + m.scale;
      break;
    }
    case Unknown::A:
      if (!(B >= 0.0 && B <= top)) return {0.0, window_error, 0};
      m.low = {0.0, true, 0.0};
      m.high = {B, !std::isinf(B), std::numeric_limits<double>::quiet_NaN()};
      m.start = std::isinf(B) ? 1.0 : B / 2.0;
      break;
    case Unknown::B:
      if (!(A >= 0.0 && A <= top && std::isfinite(A))) return {0.0, window_error, 0};
      m.low = {A, true, 0.0};
      m.high = {top, true, 0.0};  // B = infinity: the limit, never a bracket end
      m.scale = std::max(A, 1.0);
      m.start = is_bridge(kind) ? A + (1.0 - A) / 2.0 : A + m.scale;
      break;
  }
  Parameters p = given;
  m.probability = [&](double x) {
    parameter(p, unknown) = x;
    return probability(kind, p);
  };
  return solve_monotone(m, target, level);
}

}  // namespace bcross::precise
