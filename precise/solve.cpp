#include "precise/solve.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include <boost/math/special_functions/erf.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include "core/errors.h"
#include "precise/bands.h"
#include "precise/normal.h"
#include "precise/one_sided.h"

namespace bcross {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kSteps = 64;        // outward steps (Stride passes the double range in about 25)
constexpr int kIterations = 12;   // TOMS 748 iterations; it needs 4 to 10 on smooth problems
constexpr double kSlack = 2E-13;  // in log P: the evaluation's own relative error
// A root is reproduced where its level is met to this in log P, or where the
// final bracket is a few ulps wide (the change of one ulp of the parameter).
constexpr double kReproduced = 1E-9;
constexpr double kUlps = 4.0 * std::numeric_limits<double>::epsilon();
constexpr double kJump = 1E-6;

// A bracket closed as far as doubles allow: its ends neighbours (the
// halving among the doubles reaches them in at most 64 evaluations, about 0
// and for a range of subnormals too, whose width is below any absolute
// tolerance: B = 5E-315 once closed at once on a level it does not meet).
bool adjacent(double lo, double hi) { return !(std::nextafter(lo, hi) < hi); }
// The stop of TOMS 748: a few ulps, or kTiny about 0 (the halving among the
// doubles goes on from there).
constexpr double kTiny = 1E-300;
bool closed(double lo, double hi) {
  return hi - lo <= kUlps * std::max(std::abs(lo), std::abs(hi)) || hi - lo <= kTiny;
}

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
      : problem_(problem),
        use_Q_(use_Q),
        level_(level),
        log_level_(std::log(level)),
        direction_(direction) {}

  double operator()(double x) {
    if (problem_.progress && !problem_.progress(evaluations + 1)) throw Stop{kCancelled};
    if (++evaluations > kSolveBudget) throw Stop{problem_.stalled};
    const Answer r = problem_.probability(x);
    if (r.error != 0) throw Stop{r.error};
    const double value = value_of(use_Q_ ? r.Q : r.P);
    if (std::abs(value) < best_value) {
      best_value = std::abs(value);
      best = x;
      best_other = kInf;
    }
    // The side at its level to double precision at several doubles: the
    // other side tells them apart (P = 1/2 at two neighbouring C, Q = 1/2
    // at one of them only), and the nearer to its level is the better.
    if (value == 0.0) {
      const double other = use_Q_ ? r.P : r.Q, other_level = 1.0 - level_;
      const double off = log_ratio(other, other_level, std::log(other_level));
      if (std::abs(off) < best_other) {
        best_other = std::abs(off);
        best = x;
        // the other side falls as x moves in the objective's direction
        better_towards = (off > 0.0) == (direction_ > 0.0) ? kInf : -kInf;
      }
    }
    return value;
  }
  // The objective at an end whose limit of P is known.
  double at_limit(const SolveEnd& end) const {
    const bool own_Q = use_Q_ && !std::isnan(end.limit_Q);
    return value_of(own_Q ? end.limit_Q : use_Q_ ? 1.0 - end.limit_P : end.limit_P);
  }
  // True for the objective of a side that is exactly 0 (an excluded start).
  bool at_zero(double value) const { return value == value_of(0.0); }

  int evaluations = 0;
  double best = 0.0;  // the point of the smallest |objective| so far
  double best_value = kInf;
  double best_other = kInf;      // where that is 0: the other side's distance from its level
  double better_towards = kInf;  // and the direction in which that distance shrinks

 private:
  double value_of(double side) const {
    // Zero probabilities (an excluded start) take the log of the smallest
    // subnormal, so the objective stays finite for the root finder.
    return direction_ * log_ratio(std::max(side, 4.9E-324), level_, log_level_);
  }
  // log(s / level) where the ratio is a normal double: near the root the
  // difference of the two logs (about -20 for a level of 1E-9) would round
  // to multiples of its ulp, 3.6E-15, and lose the nearest double.
  static double log_ratio(double s, double level, double log_level) {
    const double ratio = s / level;
    return ratio > 1E-300 && ratio < 1E300 ? std::log(ratio) : std::log(s) - log_level;
  }
  const MonotoneProblem& problem_;
  bool use_Q_;
  double level_;
  double log_level_;
  double direction_;
};

// The factors by which the outward search widens its steps (towards a
// finite end: shrinks the distance to it): 4, 16, 256, 65536, then 1E16 at
// a time, so that a root or a level beyond the double range is reached in
// some 25 evaluations, not 500 (each may cost a band's quadrature). The
// bracket found is then narrowed geometrically (narrow_geometrically).
class Stride {
 public:
  double next() {
    const double f = factor_;
    factor_ = std::min(factor_ * factor_, 1E16);
    return f;
  }

 private:
  double factor_ = 4.0;
};

// Narrows [a, b] (f(a) < 0 < f(b)) at the geometric mean of the two ends'
// distances from `ref` (the search's origin or the end it approached)
// while they differ by more than a factor 4, after trying ref itself where
// the bracket holds it: TOMS 748 on a bracket of many orders of magnitude
// would take steps of half its width, hundreds of them.
void narrow_geometrically(Objective& f, double ref, double& a, double& fa, double& b, double& fb) {
  for (int i = 0; i < 64; ++i) {
    const double da = a - ref, db = b - ref;
    const double ra = std::abs(da), rb = std::abs(db);
    const bool straddles = da < 0.0 && db > 0.0;
    // an end at ref: the first step of the search, of the problem's own scale
    if (!straddles && (ra == 0.0 || rb == 0.0 || std::max(ra, rb) <= 4.0 * std::min(ra, rb)))
      return;
    const double x = straddles ? ref : ref + std::copysign(std::sqrt(ra) * std::sqrt(rb), da + db);
    if (!(x > a && x < b)) return;
    const double fx = f(x);
    if (fx < 0.0) {
      a = x;
      fa = fx;
    } else {
      b = x;
      fb = fx;
    }
    if (fx == 0.0) return;
  }
}

// The position of x among the doubles (0 for both zeros), and back: the
// midpoint of two positions halves the doubles between them whatever their
// magnitudes, so that 64 halvings close any bracket.
std::int64_t ordinal(double x) {
  const auto bits = std::bit_cast<std::int64_t>(x);
  return bits < 0 ? -(bits & std::numeric_limits<std::int64_t>::max()) : bits;
}
double from_ordinal(std::int64_t n) {
  return n < 0 ? -std::bit_cast<double>(-n) : std::bit_cast<double>(n);
}
double ordinal_midpoint(double a, double b) {
  const std::int64_t i = ordinal(a), j = ordinal(b);
  return from_ordinal((i >> 1) + (j >> 1) + (i & j & 1));
}

// The bracket from which the polish takes over from TOMS 748: a relative
// width of 1E-9, on which one secant step of a smooth log P lands within an
// ulp of the root; or closed.
constexpr double kNearRoot = 1E-9;
bool near_root(double lo, double hi) {
  return hi - lo <= kNearRoot * std::max(std::abs(lo), std::abs(hi)) || closed(lo, hi);
}

// The last points TOMS 748 evaluated, so that the values at the ends of the
// bracket it returns are not evaluated again.
class Record {
 public:
  double add(double x, double fx) {
    points_[next_ % kSize] = {x, fx};
    ++next_;
    return fx;
  }
  double find(double x, Objective& f) const {
    for (const auto& [at, value] : points_)
      if (at == x) return value;
    return f(x);
  }

 private:
  static constexpr std::size_t kSize = 8;
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();  // equal to no x
  std::pair<double, double> points_[kSize] = {{kNone, kNone}, {kNone, kNone}, {kNone, kNone},
                                              {kNone, kNone}, {kNone, kNone}, {kNone, kNone},
                                              {kNone, kNone}, {kNone, kNone}};
  std::size_t next_ = 0;
};

// The count of doubles from lo up to hi (their ordinals' difference, which
// fits an unsigned 64-bit integer for any two doubles).
std::uint64_t doubles_between(double lo, double hi) {
  return static_cast<std::uint64_t>(ordinal(hi)) - static_cast<std::uint64_t>(ordinal(lo));
}

// f at x, and x as the end of the bracket on its side; true below the level.
bool evaluate_into(Objective& f, double x, double& lo, double& f_lo, double& hi, double& f_hi) {
  const double fx = f(x);
  (fx < 0.0 ? lo : hi) = x;
  (fx < 0.0 ? f_lo : f_hi) = fx;
  return fx < 0.0;
}

// Closes [lo, hi] (f(lo) < 0 <= f(hi)) to neighbouring doubles: the nearer of
// the two to the level is the root correctly rounded, and where P is steep it
// may be the one double that meets the level. Each round evaluates the
// double nearest the secant's root (log P is smooth on this scale: from a
// bracket of 1E-9 that is within an ulp or so of the root) and then its
// neighbour on the root's side, which usually closes the bracket; where a
// round fails to halve the bracket (the rounding noise of P, a jump) the
// next evaluates the midpoint among the doubles, so that at most about 128
// evaluations close any bracket.
void polish(Objective& f, double& lo, double& f_lo, double& hi, double& f_hi) {
  bool secant = true;
  while (!adjacent(lo, hi) && f_hi != 0.0) {  // (a point meets the level exactly: settled)
    const std::uint64_t before = doubles_between(lo, hi);
    double x = ordinal_midpoint(lo, hi);
    if (secant && f_hi > f_lo) {
      const double root = lo - f_lo * ((hi - lo) / (f_hi - f_lo));
      x = root > lo ? (root < hi ? root : std::nextafter(hi, lo)) : std::nextafter(lo, hi);
    }
    if (!(x > lo && x < hi)) break;
    const bool narrow = near_root(lo, hi);
    const bool below = evaluate_into(f, x, lo, f_lo, hi, f_hi);
    if (secant && narrow && !adjacent(lo, hi))
      evaluate_into(f, std::nextafter(x, below ? hi : lo), lo, f_lo, hi, f_hi);
    secant = secant && doubles_between(lo, hi) <= before / 2;
  }
}

// An end of the bracket where the side is exactly 0 (the start excluded
// there, or the side's underflow) is a singularity of log P, which TOMS 748
// would close on by halving the bracket, hundreds of times for a level far
// in the tail: the bracket is halved among the doubles instead (which tries
// 0 first where the bracket holds it: the excluded values usually end
// there) until neither end is at 0.
void narrow_to_zero(Objective& f, double& a, double& fa, double& b, double& fb) {
  for (int i = 0; i < 64 && (f.at_zero(fa) || f.at_zero(fb)); ++i) {
    const double x = ordinal_midpoint(a, b);
    if (!(x > a && x < b)) return;
    const double fx = f(x);
    (fx < 0.0 ? a : b) = x;
    (fx < 0.0 ? fa : fb) = fx;
    if (fx == 0.0) return;
  }
}

// x moved by delta outward, towards an infinite end: a step past the double
// range tries the largest double first (a level met at B = 1E300 was out of
// reach from 1E284 in steps of 1E300); infinite once x is the largest.
double outward(double x, double delta) {
  const double next = x + delta;
  const double largest = std::numeric_limits<double>::max();
  return std::isinf(next) && std::abs(x) < largest ? std::copysign(largest, delta) : next;
}

// From x towards `end` (toward = +1 upward, -1 downward) while the level
// lies further that way (toward * f(x) < 0): steps growing by the factors of
// Stride towards an infinite end, and towards a finite end the distance to
// it divided by them. `last` and `f_last` keep the point before x; `ref`
// becomes the finite end approached. False where the level is not attained
// that way (past the double range towards an infinite end, or no end value
// to fall back on after kSteps).
bool walk(const MonotoneProblem& m, Objective& f, const SolveEnd& end, double f_end, double toward,
          double& x, double& fx, double& last, double& f_last, double& ref) {
  double step = m.scale;
  Stride stride;
  for (int i = 0; toward * fx < 0.0; ++i) {
    last = x;
    f_last = fx;
    if (i == kSteps) {
      if (!end.evaluable || std::isinf(end.x)) return false;
      x = end.x;
      fx = f_end;
      return true;
    }
    const double factor = stride.next();
    if (std::isinf(end.x)) {
      x = outward(x, toward * step);
    } else {
      const double shrunk = end.x - (end.x - x) / factor, stepped = x + toward * step;
      x = m.close_start && toward * (shrunk - stepped) > 0.0 ? stepped : shrunk;
    }
    step *= factor;
    if (!std::isinf(end.x)) ref = end.x;
    if (!(toward * (x - last) > 0.0) || std::isinf(x)) return false;
    fx = f(x);
  }
  return true;
}

// Where no bracket holds the level: a point evaluated that meets it to the
// rounding (a plateau within slack of the level that runs on past the double
// range, as a band's far line, crossed only beyond t = 1E314, keeps P there),
// or `not_attained`.
Solution unbracketed(const MonotoneProblem& m, const Objective& f, double slack) {
  if (f.best_value <= slack) return {f.best, 0, f.evaluations};
  return {0.0, m.not_attained, f.evaluations};
}

// The point that meets the level best, where it meets it exactly: its
// neighbour on the side where the other side comes nearer its level too,
// which may meet the level as exactly (a flat P), so that the other side
// picks the nearer (a failed evaluation there leaves the point); not an end
// of the bracket, lo or hi, which missed the level. For a search from a
// closed-form inverse (cheap evaluations of a kind from time 0), where the
// inverse often lands on such a double first.
double settled(const MonotoneProblem& m, Objective& f, double lo = kInf, double hi = kInf) {
  if (!(m.close_start && f.best_value == 0.0 && f.best_other > 0.0)) return f.best;
  const double next = std::nextafter(f.best, f.better_towards);
  if (next == lo || next == hi) return f.best;
  try {
    f(next);
  } catch (const Stop&) {  // outside the range, or the budget spent
  }
  return f.best;
}

// A finite bracket [a, b] with f(a) < 0 < f(b) (or a root at a), from the
// start point outward (walk); then TOMS 748.
Solution bracket_and_solve(const MonotoneProblem& m, Objective& f, double f_low, double f_high,
                           double slack) {
  auto failed = [&](int error) { return Solution{0.0, error, f.evaluations}; };
  double x = m.start, fx = f(x);
  double a = x, fa = fx, b = x, fb = fx;
  double ref = m.start;  // the origin of the search, or the finite end it approached
  if (fx < 0.0) {        // upward while below the level
    if (!walk(m, f, m.high, f_high, 1.0, x, fx, a, fa, ref)) return unbracketed(m, f, slack);
    b = x;
    fb = fx;
  } else if (fx > 0.0) {  // or downward while above it
    if (!walk(m, f, m.low, f_low, -1.0, x, fx, b, fb, ref)) return unbracketed(m, f, slack);
  }
  if (fx == 0.0) return {settled(m, f), 0, f.evaluations};
  if (fx < 0.0) {
    a = x;
    fa = fx;
  }
  narrow_to_zero(f, a, fa, b, fb);
  narrow_geometrically(f, ref, a, fa, b, fb);
  double lo = a, f_lo = fa, hi = b, f_hi = fb;
  if (!near_root(lo, hi)) {
    // TOMS 748 while the bracket is wide; its ends are points it evaluated
    // (or a and b), whose values the record gives back for the polish
    Record record;
    std::uintmax_t iterations = kIterations;
    const auto tolerance = [](double u, double v) {
      return closed(std::min(u, v), std::max(u, v));
    };
    const std::pair<double, double> root = boost::math::tools::toms748_solve(
        [&](double t) { return record.add(t, f(t)); }, a, b, fa, fb, tolerance, iterations);
    lo = root.first;
    hi = root.second;
    f_lo = lo == a ? fa : record.find(lo, f);
    f_hi = hi == b ? fb : record.find(hi, f);
  }
  polish(f, lo, f_lo, hi, f_hi);
  // Of the points evaluated the one nearest the level is the answer (the
  // ends of the bracket among them), if it meets the level, or if the
  // bracket is closed on a step of at most kJump in log P: the rounding of
  // a steep probability (a steep line over a short window) between
  // neighbouring doubles. A larger step (P = 0 exactly at the value that
  // excludes the start; a window of no length, over which P is a step)
  // holds no value that attains the level.
  if (f.best_value > kReproduced) {
    if (!adjacent(lo, hi)) return failed(m.stalled);
    const double best = f.best;
    if (!(std::abs(f(lo)) <= kJump && std::abs(f(hi)) <= kJump)) return failed(m.not_attained);
    return {best, 0, f.evaluations};
  }
  return {settled(m, f, f_lo < 0.0 ? lo : kInf, f_hi > 0.0 ? hi : kInf), 0, f.evaluations};
}

// A level met by the value or the limit at an infinite end is met on the
// plateau before it (a line so far, or a window so long, that P is its limit
// to rounding): the first point of the outward search that meets it is the
// answer. Nothing where the end is finite or its value misses the level.
std::optional<double> plateau_root(const MonotoneProblem& m, Objective& f, const SolveEnd& end,
                                   double at_end, double slack) {
  if (!std::isinf(end.x) || !(std::abs(at_end) <= slack)) return std::nullopt;
  double x = m.start;
  Stride stride;
  for (double step = m.scale; std::isfinite(x); step *= stride.next()) {
    if (std::abs(f(x)) <= slack) return x;
    x = outward(x, std::copysign(step, end.x));
  }
  return std::nullopt;
}

Solution solve_in_range(const MonotoneProblem& m, Objective& f, double slack) {
  const SolveEnd &low = m.low, &high = m.high;
  auto failed = [&](int error) { return Solution{0.0, error, f.evaluations}; };
  auto value_at = [&](const SolveEnd& end) { return end.evaluable ? f(end.x) : f.at_limit(end); };
  const bool low_known = low.evaluable || !std::isnan(low.limit_P);
  const bool high_known = high.evaluable || !std::isnan(high.limit_P);
  const double f_low = low_known ? value_at(low) : -kInf;
  const double f_high = high_known ? value_at(high) : kInf;
  // A level within rounding of the value at an end is met there: where the
  // probability is flat the computed end value may lie a few ulps beyond it.
  if (low.evaluable && std::abs(f_low) <= slack) return {low.x, 0, f.evaluations};
  if (high.evaluable && std::isfinite(high.x) && std::abs(f_high) <= slack)
    return {high.x, 0, f.evaluations};
  for (const SolveEnd* end : {&low, &high}) {
    const double at_end = end == &low ? f_low : f_high;
    if (const auto x = plateau_root(m, f, *end, at_end, slack)) return {*x, 0, f.evaluations};
  }
  if (f_low > 0.0 || f_high < 0.0 || std::isnan(f_low) || std::isnan(f_high)) {
    // The computed P is monotone only to its rounding: where a level is
    // the value at an inner point and the ends' values lie a rounding
    // beyond it (a steep line, whose levels c + d t each path rounds its
    // own way), the first point of the search is tried before the level
    // is declared out of reach.
    try {
      if (std::abs(f(m.start)) <= slack) return {m.start, 0, f.evaluations};
    } catch (const Stop&) {  // a failed evaluation there: the ends' verdict stands
    }
    return failed(m.not_attained);
  }
  return bracket_and_solve(m, f, f_low, f_high, slack);
}

int range_error(Kind kind) { return is_bridge(kind) ? kBridgeRange : kWienerRange; }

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
  // complement, the side's level, only to eps/(1 - level) relative; and the
  // engine's two sides agree to 4 eps (its guard, checked), so its own
  // larger side given back as the level meets the smaller one only to
  // 4 eps/(1 - level) (a Q of 1 - 4.4E-12 whose P is 2.3 eps below 1 - Q
  // was "not attained" on the plateau where it is the value)
  const double slack =
      kSlack + (level > 0.5 ? 5.0 * std::numeric_limits<double>::epsilon() / side_level : 0.0);
  try {
    return solve_in_range(m, f, slack);
  } catch (const Stop& stop) {
    return {0.0, stop.error, f.evaluations};
  } catch (const std::exception&) {  // the root finder's own complaints: no root reproduced
    return {0.0, m.stalled, f.evaluations};
  }
}

namespace {

// Any NaN among the parameters given, the unknown's own value (ignored) aside.
bool given_nan(Kind kind, Unknown unknown, const Parameters& given) {
  Parameters known = given;
  parameter(known, unknown) = 0.0;
  if (!has_slope(kind)) known.D = 0.0;
  return std::isnan(known.A) || std::isnan(known.B) || std::isnan(known.C) || std::isnan(known.D);
}

// The value of C or D at and below which the band or the level excludes the
// start: -infinity where none does, +infinity or NaN where every one does.
double lowest_level_or_slope(Kind kind, Unknown unknown, const Parameters& g) {
  const double A = g.A, B = g.B, C = g.C, D = g.D;
  if (unknown == Unknown::C) {
    if (!one_sided(kind)) return kind == Kind::line2 ? (D < 0.0 ? -D * B : -D * A) : 0.0;
    return A == 0.0 || (kind == Kind::bridge && B == 1.0) ? 0.0 : -kInf;
  }
  if (kind == Kind::line2) return C > 0.0 ? -C / B : (A > 0.0 ? -C / A : kInf);
  if (A == 0.0) return C > 0.0 ? -kInf : kInf;
  return -kInf;
}

// The search of a level C or a slope D: upwards from the lowest value (or
// about 0), on the scale of the window (its standard deviation for C, its
// inverse for D).
int level_or_slope_search(Kind kind, Unknown unknown, const Parameters& g, MonotoneProblem& m) {
  const double A = g.A, B = g.B;
  const bool window_ok = is_bridge(kind) ? bridge_window(A, B) : wiener_window(A, B);
  if (!window_ok) return is_bridge(kind) ? kBridgeWindow : kWienerWindow;
  const double lowest = lowest_level_or_slope(kind, unknown, g);
  if (unknown == Unknown::C) {
    const double length = std::isinf(B) ? std::max(A, 1.0) : B;
    m.scale = is_bridge(kind) ? std::sqrt(std::max(B * (1.0 - A), 1E-300)) : std::sqrt(length);
  } else {
    const double length = std::isinf(B) ? std::max(A, 1.0) : std::max(B - A, B * 1E-16);
    m.scale = 1.0 / std::sqrt(length);
  }
  if (std::isnan(lowest) || lowest == kInf) return m.not_attained;
  m.low = {lowest, false, 0.0};
  m.high = {kInf, false, 1.0};
  m.start = std::isinf(lowest) ? 0.0 : lowest + m.scale;
  return 0;
}

// The search of the window's start A in [0, B] or its end B in [A, top].
int window_search(Kind kind, Unknown unknown, const Parameters& g, MonotoneProblem& m) {
  const double A = g.A, B = g.B;
  const double top = is_bridge(kind) ? 1.0 : kInf;
  const int window_error = is_bridge(kind) ? kBridgeWindow : kWienerWindow;
  if (unknown == Unknown::A) {
    if (!(B >= 0.0 && B <= top)) return window_error;
    m.low = {0.0, true, 0.0};
    m.high = {B, !std::isinf(B), std::numeric_limits<double>::quiet_NaN()};
    m.start = std::isinf(B) ? 1.0 : B / 2.0;
    return 0;
  }
  if (!(A >= 0.0 && A <= top && std::isfinite(A))) return window_error;
  m.low = {A, true, 0.0};
  m.high = {top, true, 0.0};  // B = infinity: the limit, never a bracket end
  m.scale = std::max(A, 1.0);
  m.start = is_bridge(kind) ? A + (1.0 - A) / 2.0 : A + m.scale;
  return 0;
}

// The standardised level u of a kind from time 0 at which it has P and Q
// (P + Q = 1, the smaller exact), by the inverse of the kind's closed form
// or of its series' leading term, and the relative accuracy of that
// inverse: NaN where the kind has none.
//   wiener:  Q = erfc(u/sqrt 2), u = C/sqrt B: exact inverses.
//   wiener2: Q = 4 sum (-1)^k Phi(-(2k+1) u) = 4 Phi(-u) to a relative
//            Phi(-3u)/Phi(-u); P = 4/pi sum (-1)^j e^(-(2j+1)^2 t)/(2j+1),
//            t = pi^2/(8 u^2), = (4/pi)(e^(-t) - e^(-9t)/3) to e^(-24t)/5;
//            the more accurate of the two.
//   bridge over [0, 1], u = C: Q = exp(-2 u^2), exact.
//   bridge2 over [0, 1], u = C: Q = 2 sum (-1)^(k-1) e^(-2 k^2 u^2) = 2 e^(-2u^2)
//            to e^(-6u^2); P = sqrt(2 pi)/u sum e^(-(2k-1)^2 t) = its first
//            term to e^(-8t), by Newton steps on its log; the more accurate.
// A relative error r of the side moves u by at most about r (the tails' log
// derivatives are at least 1 in u's own scale), so r bounds the guess.
struct Guess {
  double u = std::numeric_limits<double>::quiet_NaN();
  double accuracy = 0.0;
};
constexpr double kPi = 3.141592653589793;
constexpr double kExact = 1E-14;

Guess better(Guess a, Guess b) { return a.accuracy <= b.accuracy ? a : b; }

Guess band_level(double P, double Q) {
  const double u = std::sqrt(2.0) * boost::math::erfc_inv(Q / 2.0);
  const Guess by_Q{u, std::max(kExact, 2.0 * std::erfc(3.0 * u / std::sqrt(2.0)) / Q)};
  // P = (4/pi)(e^(-t) - e^(-9t)/3) to e^(-24t)/5, by Newton steps on its log in t
  const double L = std::log(kPi * P / 4.0);
  double t = -L;
  for (int i = 0; i < 4; ++i) {
    const double a = std::exp(-t), b = std::exp(-9.0 * t), f = a - b / 3.0;
    t -= (std::log(f) - L) * f / (3.0 * b - a);
  }
  if (!(t > 0.2 && std::isfinite(t))) return by_Q;
  return better(by_Q, {kPi / std::sqrt(8.0 * t), std::max(kExact, std::exp(-24.0 * t) / t)});
}

Guess bridge_band_level(double P, double Q) {
  const double u = std::sqrt(std::log(2.0 / Q) / 2.0);
  const Guess by_Q{u, std::max(kExact, std::exp(-6.0 * u * u))};
  // log P = log sqrt(2 pi) - log v - pi^2/(8 v^2) in v, rising for v < pi/2
  double v = 0.8;
  for (int i = 0; i < 8; ++i) {
    const double g =
        0.5 * std::log(2.0 * kPi) - std::log(v) - kPi * kPi / (8.0 * v * v) - std::log(P);
    v -= g / (kPi * kPi / (4.0 * v * v * v) - 1.0 / v);
    if (!(v > 0.0 && v < 1.5)) return by_Q;
  }
  return better(by_Q, {v, std::max(kExact, 2.0 * std::exp(-kPi * kPi / (v * v)))});
}

Guess standardised_level(Kind kind, double P, double Q) {
  using boost::math::erf_inv;
  using boost::math::erfc_inv;
  switch (kind) {
    case Kind::wiener: return {std::sqrt(2.0) * (P < Q ? erf_inv(P) : erfc_inv(Q)), kExact};
    case Kind::wiener2: return band_level(P, Q);
    case Kind::bridge: return {std::sqrt(-(P < Q ? std::log1p(-P) : std::log(Q)) / 2.0), kExact};
    case Kind::bridge2: return bridge_band_level(P, Q);
    default: return {};
  }
}

// The line from time 0 in u = C/sqrt B and m = D sqrt B:
//   Q = Phi(-(u + m)) + t,  P = Phi(u + m) - t,  t = e^(-2um) Phi(m - u),
//   dP/du = 2 phi(u + m) + 2m t,  dP/dm = 2u t;
// the bridge over [0, B] is the line C (1 + s) over [0, B/(1 - B)] in the
// time s = t/(1 - t) of W: u = C sqrt((1 - B)/B), m = C sqrt(B/(1 - B)).
// Each solve moves u and m along a line in x: u = u0 + a x, m = m0 + b x.
struct LineInX {
  double u0, a, m0, b;
};
// Newton steps on the log of the smaller side at the level, in x from x:
// the root where they settle to 1E-14 within 12 steps, NaN where they do not
// (a step out of u > 0, the small P cancelled in its closed form beyond
// three digits, a tail beyond the doubles).
double line_from_start_root(const LineInX& l, double x, double P, double Q) {
  const bool small_P = P < Q;
  const double level = small_P ? P : Q;
  for (int i = 0; i < 12; ++i) {
    const double u = l.u0 + l.a * x, m = l.m0 + l.b * x;
    const double t = tilted_tail(u, m), upper = Phi(u + m);
    const double side = small_P ? upper - t : Phi(-(u + m)) + t;
    const double slope = l.a * (2.0 * phi(u + m) + 2.0 * m * t) + l.b * 2.0 * u * t;  // of P
    if (!(side > 0.0 && slope > 0.0) || (small_P && side < 1E-3 * upper)) break;
    const double step = -std::log(side / level) * side / (small_P ? slope : -slope);
    const double next = x + step;
    if (!std::isfinite(next) || !(l.u0 + l.a * next > 0.0)) break;
    x = next;
    if (std::abs(step) <= 1E-14 * std::abs(x)) return x;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// The first point of a solve for C or D of the line, or C of the bridge over
// [0, B], from time 0 by those steps, from the level's inverse with the
// line's slope (or its level) set aside.
std::optional<double> line_start(Kind kind, Unknown unknown, double P, double Q,
                                 const Parameters& g) {
  const double B = g.B;
  const bool bridge = kind == Kind::bridge;
  if (!(B > 0.0 && (bridge ? B < 1.0 : std::isfinite(B)))) return std::nullopt;
  const double root_B = std::sqrt(B);
  const double z = std::sqrt(2.0) * (P < Q ? boost::math::erf_inv(P) : boost::math::erfc_inv(Q));
  auto found = [](double x, double factor) {
    return std::isfinite(x) ? std::optional<double>(x * factor) : std::nullopt;
  };
  if (bridge) {
    const double root_rest = std::sqrt(1.0 - B), a = root_rest / root_B, b = root_B / root_rest;
    return found(line_from_start_root({0.0, a, 0.0, b}, z / (a + b), P, Q), 1.0);
  }
  if (unknown == Unknown::C) {
    const double m = g.D * root_B;
    return found(line_from_start_root({0.0, 1.0, m, 0.0}, std::max(z - m, 0.5 * z), P, Q), root_B);
  }
  const double u = g.C / root_B;
  if (!(u > 0.0 && std::isfinite(u))) return std::nullopt;
  return found(line_from_start_root({u, 0.0, 0.0, 1.0}, z - u, P, Q), 1.0 / root_B);
}

// A first point of the search at the closed-form inverse of the kinds that
// have one from time 0 (the level or the window's end), its first step of
// the inverse's accuracy: the bracket is then a few ulps wide, and a solve
// of a few evaluations; the search as set otherwise.
// The first point from the kind's inverse: the unknown's value and its
// relative accuracy, or nothing where the kind has no inverse there.
std::optional<Guess> inverse_point(Kind kind, Unknown unknown, double P, double Q,
                                   const Parameters& g) {
  const bool line_in_C = (kind == Kind::line || kind == Kind::bridge) && unknown == Unknown::C;
  if (line_in_C || (kind == Kind::line && unknown == Unknown::D)) {
    if (kind == Kind::bridge && g.B == 1.0) return Guess{standardised_level(kind, P, Q).u, kExact};
    const auto x = line_start(kind, unknown, P, Q, g);
    return x ? std::optional<Guess>(Guess{*x, 1E-13}) : std::nullopt;
  }
  if (!(unknown == Unknown::C || unknown == Unknown::B)) return std::nullopt;
  const bool whole_span = kind == Kind::bridge || kind == Kind::bridge2;
  if (whole_span && !(unknown == Unknown::C && g.B == 1.0)) return std::nullopt;
  if (unknown == Unknown::C && !(g.B > 0.0 && std::isfinite(g.B))) return std::nullopt;
  if (unknown == Unknown::B && !(g.C > 0.0 && std::isfinite(g.C))) return std::nullopt;
  const Guess guess = standardised_level(kind, P, Q);
  if (!(guess.u > 0.0 && std::isfinite(guess.u))) return std::nullopt;
  if (unknown == Unknown::B)  // B = (C/u)^2 moves twice as much as u
    return Guess{(g.C / guess.u) * (g.C / guess.u), 2.0 * guess.accuracy};
  return Guess{whole_span ? guess.u : guess.u * std::sqrt(g.B), guess.accuracy};
}

void start_at_inverse(Kind kind, Unknown unknown, Target target, double level, const Parameters& g,
                      MonotoneProblem& m) {
  if (g.A != 0.0) return;
  const double P = target == Target::P ? level : 1.0 - level;
  const double Q = target == Target::P ? 1.0 - level : level;
  const auto point = inverse_point(kind, unknown, P, Q, g);
  if (!point) return;
  const double x = point->u;
  if (!(x > m.low.x && x < m.high.x && std::isfinite(x))) return;
  m.start = x;
  m.close_start = true;
  m.scale = point->accuracy * std::abs(x);
}

}  // namespace

Solution precise_solve(Kind kind, Unknown unknown, Target target, double level,
                       const Parameters& given, std::function<bool(int)> progress) {
  const int not_attained = range_error(kind);
  if (unknown == Unknown::D && !has_slope(kind)) return {0.0, kUnavailable, 0};
  if (!(level > 0.0 && level < 1.0)) return {0.0, not_attained, 0};
  if (given_nan(kind, unknown, given)) return {0.0, kGeneralValue, 0};

  MonotoneProblem m;
  m.progress = std::move(progress);
  m.not_attained = not_attained;
  m.stalled = is_bridge(kind) ? kBridgeStall : kWienerStall;
  // P rises with C, D and A and falls with B.
  m.rising = unknown != Unknown::B;
  m.start = 0.0;
  m.scale = 1.0;
  const bool level_or_slope = unknown == Unknown::C || unknown == Unknown::D;
  const int error = level_or_slope ? level_or_slope_search(kind, unknown, given, m)
                                   : window_search(kind, unknown, given, m);
  if (error != 0) return {0.0, error, 0};
  start_at_inverse(kind, unknown, target, level, given, m);
  // the request with its unknown at x; one pointer, which std::function
  // keeps without allocating
  struct Request {
    Kind kind;
    Unknown unknown;
    Parameters p;
  } request{kind, unknown, given};
  m.probability = [r = &request](double x) {
    parameter(r->p, r->unknown) = x;
    return precise_probability(r->kind, r->p);
  };
  return solve_monotone(m, target, level);
}

}  // namespace bcross
