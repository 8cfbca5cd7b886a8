// Curved boundaries in the library: the problem handed to precise/curve.h.
#include "precise/curve.h"
#include "api/bcross.h"
#include "api/failure.h"
#include "core/errors.h"

namespace bcross {
namespace {

std::optional<CurveBoundary> engine_boundary(const std::optional<CurvedBoundary>& b) {
  if (!b) return std::nullopt;
  return CurveBoundary{b->t, b->b, b->f};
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

Result solve(const std::function<CurveProblem(double)>& family, double target, double lo, double hi,
             const Options& options) {
  int step = 0;
  Result r;
  try {
    const CurveSolution s = curve_solve(
        [&](double theta) {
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
