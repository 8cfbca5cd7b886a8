// The general problem on the double-precision engine: the request checked
// and given its error number, the probability from precise/general.h, and
// the solves by the root finder of the precise engine's own solves
// (solve_monotone) from the monotone direction of each unknown.
#include <algorithm>
#include <cmath>
#include <limits>

#include "api/bcross.h"
#include "api/failure.h"
#include "core/errors.h"
#include "precise/general.h"
#include "precise/solve.h"

namespace bcross {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using api_detail::failure;
using api_detail::without_exceptions;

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

Answer evaluate(const GeneralProblem& g) {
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

Result general_probability(const GeneralProblem& problem) {
  if (const int e = check(problem)) return failure(e);
  const Answer s = evaluate(problem);
  if (s.error != 0) return failure(s.error);
  Result r;
  r.value = s.P;
  r.complement = s.Q;
  return r;
}

// 0, or the error of a solve that no search can answer: the unknown's line
// missing, the drift of a pinned motion or of a band, a target outside (0, 1).
int solve_error(GeneralUnknown unknown, double target, const GeneralProblem& g) {
  const bool on_lower = unknown == GeneralUnknown::lower_c || unknown == GeneralUnknown::lower_d;
  const bool on_upper = unknown == GeneralUnknown::upper_c || unknown == GeneralUnknown::upper_d;
  if ((on_lower && !g.lower) || (on_upper && !g.upper)) return kNoLine;
  if (unknown == GeneralUnknown::drift && (g.pinned || (g.lower && g.upper))) return kNotAvailable;
  if (!(target > 0.0 && target < 1.0)) return kGeneralRange;
  return 0;
}

// The far end of a line's intercept or slope: the problem without that line,
// both sides kept (a limit of P within rounding of 1 keeps its Q).
SolveEnd without_line(const GeneralProblem& problem, bool lower, double x) {
  GeneralProblem h = problem;
  (lower ? h.lower : h.upper) = std::nullopt;
  if (!h.lower && !h.upper) return SolveEnd{x, false, 1.0, 0.0};
  const Answer e = evaluate(h);
  return e.error == 0 ? SolveEnd{x, false, e.P, e.Q}
                      : SolveEnd{x, false, std::numeric_limits<double>::quiet_NaN()};
}

// The direction and the ends of the search for the unknown over its range r,
// and its first point where that is not 0.
// P rises with the upper line, falls with the lower one; falls with B,
// rises with A; falls with the drift below an upper line, rises above a
// lower one. The far end of a line's intercept or slope is the problem
// without that line, the near end P = 0.
void set_search(GeneralUnknown unknown, const GeneralProblem& problem, Range r,
                MonotoneProblem& m) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  switch (unknown) {
    case GeneralUnknown::upper_c:
    case GeneralUnknown::upper_d:
      m.rising = true;
      m.low = {-kInf, false, 0.0};
      m.high = without_line(problem, false, kInf);
      break;
    case GeneralUnknown::lower_c:
    case GeneralUnknown::lower_d:
      m.rising = false;
      m.low = without_line(problem, true, -kInf);
      m.high = {kInf, false, 0.0};
      break;
    case GeneralUnknown::A:
      m.rising = true;
      m.low = {0.0, true, 0.0};
      m.high = {r.hi, std::isfinite(r.hi), nan};
      m.start = std::isfinite(r.hi) ? r.hi / 2.0 : 1.0;
      break;
    case GeneralUnknown::B:
      m.rising = false;
      m.low = {r.lo, true, 0.0};
      m.high = {r.hi, true, 0.0};  // the motion to an infinite horizon is evaluated there
      m.start = problem.pinned ? r.lo + (r.hi - r.lo) / 2.0 : r.lo + m.scale;
      break;
    case GeneralUnknown::drift:
      m.rising = !problem.upper;
      m.low = {-kInf, false, problem.upper ? nan : 0.0};
      m.high = {kInf, false, problem.upper ? 0.0 : nan};
      break;
  }
}

Result general_solve(GeneralUnknown unknown, double target, const GeneralProblem& problem,
                     bool crossing, const std::function<bool(int)>& progress) {
  if (const int e = solve_error(unknown, target, problem)) return failure(e);
  GeneralProblem g = problem;
  double& x = slot(g, unknown);
  const Range r = range(problem, unknown);
  // check the request with the unknown at a valid place
  x = std::isfinite(r.lo) ? r.lo : (std::isfinite(r.hi) ? r.hi : 0.0);
  if (const int e = check(g)) return failure(e);
  MonotoneProblem m;
  m.progress = progress;
  m.probability = [&](double v) {
    x = v;
    return evaluate(g);
  };
  m.not_attained = kGeneralRange;
  m.stalled = g.pinned ? kBridgeStall : kWienerStall;
  m.scale = unit(problem, unknown);
  m.start = 0.0;
  set_search(unknown, problem, r, m);
  const Solution s = solve_monotone(m, crossing ? Target::Q : Target::P, target);
  if (s.error != 0) return failure(s.error);
  Result out;
  out.value = s.value;
  return out;
}

}  // namespace

Result probability(const GeneralProblem& problem, const Options& options) {
  if (options.engine != Engine::precise) return failure(kNotAvailable);
  return without_exceptions([&] { return general_probability(problem); },
                            problem.lower && problem.upper ? kLineQuadrature2 : kLineQuadrature);
}

Result solve(GeneralUnknown unknown, double target, const GeneralProblem& problem,
             const Options& options) {
  if (options.engine != Engine::precise) return failure(kNotAvailable);
  return without_exceptions(
      [&] {
        return general_solve(unknown, target, problem, options.crossing_target,
                             api_detail::progress_of(options));
      },
      problem.pinned ? kBridgeStall : kWienerStall);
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
