// The general problem on the double-precision engine: the request checked
// and given its error number, the probability from precise/general.h, and
// the solves by TOMS 748 inside a bracket found by doubling steps.
#include <algorithm>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <utility>

#include "api/bcross.h"
#include "core/errors.h"
#include "precise/general.h"

namespace bcross {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

Result failure(int error) {
  Result r;
  r.error = error;
  return r;
}

std::optional<StraightLine> engine_line(const std::optional<Line>& l) {
  if (!l) return std::nullopt;
  return StraightLine{l->c, l->d};
}

bool finite_line(const std::optional<Line>& l) {
  return !l || (std::isfinite(l->c) && std::isfinite(l->d));
}

// 0, or the error number of a request general() would answer with NaN.
int check(const GeneralProblem& g) {
  if (!g.lower && !g.upper) return kNoLine;
  if (!finite_line(g.lower) || !finite_line(g.upper) || !std::isfinite(g.scale) ||
      !(g.scale > 0.0) || !std::isfinite(g.start) || std::isnan(g.A) || std::isnan(g.B))
    return kGeneralValue;
  if (g.pinned) {
    if (!std::isfinite(g.end) || !std::isfinite(g.horizon) || !(g.horizon > 0.0))
      return kGeneralValue;
    if (!(g.A >= 0.0 && g.A <= g.B && g.B <= g.horizon)) return kPinnedWindow;
  } else {
    if (!std::isfinite(g.drift)) return kGeneralValue;
    if (!(g.A >= 0.0 && g.A <= g.B && std::isfinite(g.A))) return kWienerWindow;
  }
  return 0;
}

Split evaluate(const GeneralProblem& g) {
  const BrownianProcess p{g.pinned, g.drift, g.scale, g.start, g.end, g.horizon};
  return general(p, engine_line(g.lower), engine_line(g.upper), g.A, g.B);
}

// Where the unknown lives in the problem, and the range it may take.
double& slot(GeneralProblem& g, GeneralUnknown u) {
  switch (u) {
    case GeneralUnknown::lower_c: return g.lower->c;
    case GeneralUnknown::lower_d: return g.lower->d;
    case GeneralUnknown::upper_c: return g.upper->c;
    case GeneralUnknown::upper_d: return g.upper->d;
    case GeneralUnknown::A: return g.A;
    case GeneralUnknown::B: return g.B;
    case GeneralUnknown::drift: return g.drift;
  }
  return g.drift;
}

struct Range {
  double lo, hi;
};

Range range(const GeneralProblem& g, GeneralUnknown u) {
  switch (u) {
    case GeneralUnknown::A: return {0.0, g.B};
    case GeneralUnknown::B: return {g.A, g.pinned ? g.horizon : kInf};
    default: return {-kInf, kInf};
  }
}

// A typical length of the unknown, for the first step of the bracket search.
double unit(const GeneralProblem& g, GeneralUnknown u) {
  // the solve for B ignores the B given
  const double span = g.pinned                 ? g.horizon
                      : u == GeneralUnknown::B ? std::max(g.A, 1.0)
                      : std::isfinite(g.B)     ? std::max(g.B, 1E-300)
                                               : 1.0;
  switch (u) {
    case GeneralUnknown::lower_c:
    case GeneralUnknown::upper_c: return g.scale * std::sqrt(span);
    case GeneralUnknown::lower_d:
    case GeneralUnknown::upper_d:
    case GeneralUnknown::drift: return g.scale / std::sqrt(span);
    default: return span;
  }
}

}  // namespace

Result probability(const GeneralProblem& problem, const Options& options) {
  if (options.engine != Engine::precise) return failure(kNotAvailable);
  if (const int e = check(problem)) return failure(e);
  const Split s = evaluate(problem);
  if (std::isnan(s.P)) return failure(kGeneralValue);
  Result r;
  r.value = s.P;
  r.complement = s.Q;
  return r;
}

Result solve(GeneralUnknown unknown, double target, const GeneralProblem& problem,
             const Options& options) {
  if (options.engine != Engine::precise) return failure(kNotAvailable);
  GeneralProblem g = problem;
  const bool on_lower = unknown == GeneralUnknown::lower_c || unknown == GeneralUnknown::lower_d;
  const bool on_upper = unknown == GeneralUnknown::upper_c || unknown == GeneralUnknown::upper_d;
  if ((on_lower && !g.lower) || (on_upper && !g.upper)) return failure(kNoLine);
  if (unknown == GeneralUnknown::drift && (g.pinned || (g.lower && g.upper)))
    return failure(kNotAvailable);
  if (!(target >= 0.0 && target <= 1.0)) return failure(kGeneralRange);
  double& x = slot(g, unknown);
  const Range r = range(problem, unknown);
  // check the request with the unknown at a valid place
  x = std::isfinite(r.lo) ? r.lo : (std::isfinite(r.hi) ? r.hi : 0.0);
  if (const int e = check(g)) return failure(e);
  const bool crossing = options.crossing_target;
  auto f = [&](double v) {
    x = v;
    const Split s = evaluate(g);
    return (crossing ? s.Q : s.P) - target;
  };
  // A bracket [a, b] with f(a), f(b) of opposite signs (or a zero): from a
  // finite end of the range outward by doubling steps, or from 0 both ways.
  const double step0 = unit(problem, unknown);
  double a, b, fa, fb;
  bool found = false;
  auto expand = [&](double from, double direction, double limit) {
    a = from;
    fa = f(a);
    if (fa == 0.0) {
      b = a;
      fb = fa;
      return true;
    }
    double step = step0 * 1E-3;
    for (int k = 0; k < 200; ++k, step *= 2.0) {
      b = from + direction * step;
      if (direction > 0 ? b >= limit : b <= limit) b = limit;
      fb = f(b);
      if (std::isnan(fb)) return false;
      if ((fa < 0.0) != (fb < 0.0) || fb == 0.0) return true;
      if (b == limit) return false;
      a = b;
      fa = fb;
    }
    return false;
  };
  if (std::isfinite(r.lo))
    found = expand(r.lo, 1.0, r.hi);
  else if (std::isfinite(r.hi))
    found = expand(r.hi, -1.0, r.lo);
  else
    found = expand(0.0, 1.0, kInf) || expand(0.0, -1.0, -kInf);
  if (!found) return failure(kGeneralRange);
  Result out;
  if (fb == 0.0 || fa == 0.0) {
    out.value = fb == 0.0 ? b : a;
    return out;
  }
  if (a > b) {
    std::swap(a, b);
    std::swap(fa, fb);
  }
  std::uintmax_t iterations = 300;
  std::pair<double, double> root;
  try {
    root = boost::math::tools::toms748_solve(
        f, a, b, fa, fb, boost::math::tools::eps_tolerance<double>(52), iterations);
  } catch (
      const std::exception&) {  // Boost's evaluation errors: a probability that is not a number
    return failure(kGeneralRange);
  }
  // the end of the final bracket whose probability is nearer the target
  const double ea = std::fabs(f(root.first)), eb = std::fabs(f(root.second));
  out.value = ea <= eb ? root.first : root.second;
  return out;
}

std::string_view unknown_name(GeneralUnknown unknown) {
  switch (unknown) {
    case GeneralUnknown::lower_c: return "lower-c";
    case GeneralUnknown::lower_d: return "lower-d";
    case GeneralUnknown::upper_c: return "upper-c";
    case GeneralUnknown::upper_d: return "upper-d";
    case GeneralUnknown::A: return "A";
    case GeneralUnknown::B: return "B";
    case GeneralUnknown::drift: return "drift";
  }
  return "";
}

bool parse_unknown(std::string_view name, GeneralUnknown& unknown) {
  for (GeneralUnknown u :
       {GeneralUnknown::lower_c, GeneralUnknown::lower_d, GeneralUnknown::upper_c,
        GeneralUnknown::upper_d, GeneralUnknown::A, GeneralUnknown::B, GeneralUnknown::drift}) {
    if (unknown_name(u) == name) {
      unknown = u;
      return true;
    }
  }
  return false;
}

}  // namespace bcross
