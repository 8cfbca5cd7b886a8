// Curved boundaries in the library: the problem handed to precise/curve.h.
#include "precise/curve.h"
#include "api/bcross.h"
#include "api/failure.h"
#include "core/errors.h"

#include <cmath>

#include "core/errors.h"

namespace bcross {
namespace {

// Hands the caller's curved-boundary problem to the engine and returns the engine's numbers in the
// public types. Crossing probabilities go through evaluate, which probability calls with the
// caller's progress and solve without it, because solve counts its own steps. The density and
// distribution of the first passage share one engine call in passage and differ only in the fields
// they pick. An absent boundary stays absent, which makes the problem one-sided.
std::optional<CurveBoundary> engine_boundary(const std::optional<CurvedBoundary>& b) {
  if (!b) return std::nullopt;
  return CurveBoundary{b->t, b->b, b->f, b->df};
}

CurveResult evaluate(const CurveProblem& c, const std::function<bool(int)>& progress = {}) {
  return curve(CurveMotion{c.drift, c.scale, c.start}, engine_boundary(c.lower),
               engine_boundary(c.upper), c.A, c.B, c.rtol, progress);
}

// Thrown by an evaluation the caller's progress function cancels; not a
// std::exception, so that the root finder's handlers let it pass.
struct Cancelled {};

}  // namespace

CurveEstimate probability(const CurveProblem& problem, const Options& options) {
  const CurveResult r = evaluate(problem, api_detail::progress_of(options));
  return {r.P, r.Q, r.errorP, r.errorQ, r.error};
}

namespace {

// The first passage through one side, its density or its distribution.
FirstPassageValue passage(const CurveProblem& c, Boundary side, double t, bool distribution) {
  // The first passage is offered only for windows that start at time 0; A = 0.5 returns NaN with
  // kCurveInput and the engine is not called.
  if (c.A != 0.0) return {std::nan(""), std::nan(""), kCurveInput};
  const CurvePassage r =
      curve_passage(CurveMotion{c.drift, c.scale, c.start}, engine_boundary(c.lower),
                    engine_boundary(c.upper), t, c.rtol);
  const int i = side == Boundary::upper ? 1 : 0;
  if (distribution) return {r.F[i], r.errorF[i], r.error};
  return {r.density[i], r.errorDensity[i], r.error};
}

}  // namespace

FirstPassageValue density(const CurveProblem& problem, Boundary side, double t) {
  return passage(problem, side, t, false);
}

FirstPassageValue distribution(const CurveProblem& problem, Boundary side, double t) {
  return passage(problem, side, t, true);
}

std::vector<double> sample_times(const CurveProblem& problem) {
  // A derivative on either boundary is enough to make this true, and curve_times receives the
  // negation.
  const bool derivatives =
      (problem.lower && problem.lower->df) || (problem.upper && problem.upper->df);
  return curve_times(problem.A, problem.B, !derivatives);
}

Result solve(const std::function<CurveProblem(double)>& family, double target, double lo, double hi,
             const Options& options) {
  int step = 0;
  Result r;
  try {
    const CurveSolution s = curve_solve(
        [&](double theta) {
          // Asked before the evaluation, with steps counted from 1, so a cancelled step costs no
          // evaluation.
          if (!options.progress(++step)) throw Cancelled{};
          return evaluate(family(theta));
        },
        options.crossing_target, target, lo, hi);
    r.value = s.value;
    r.error = s.error;
  } catch (const Cancelled&) {
    r.error = kCancelled;
  }
  return r;
}

}  // namespace bcross
