// The kinds of the calculator, its requests, and their evaluation through
// the library on the engine of the dialogs.
#include "calc/calc.h"

namespace bcross::calc {

const KindInfo kKinds[6] = {
    {Kind::kWiener, "wiener", "P{ W(t) < C for A < t < B }", "CAB", false},
    {Kind::kWiener2, "wiener2", "P{ -C < W(t) < C for A < t < B }", "CAB", false},
    {Kind::kLine, "line", "P{ W(t) < C + D*t for A < t < B }", "CD", true},
    {Kind::kLine2, "line2", "P{ -C - D*t < W(t) < C + D*t for A < t < B }", "CD", true},
    {Kind::kBridge, "bridge", "P{ B(t) < C for A < t < B }, 0 <= A <= B <= 1", "CAB", false},
    {Kind::kBridge2, "bridge2", "P{ -C < B(t) < C for A < t < B }, 0 <= A <= B <= 1", "CAB", false},
};

const KindInfo* find_kind(std::string_view name) {
  // The names with their lengths, formed once: this runs for every request.
  static const std::string_view kNames[] = {kKinds[0].name, kKinds[1].name, kKinds[2].name,
                                            kKinds[3].name, kKinds[4].name, kKinds[5].name};
  for (int i = 0; i < 6; ++i)
    if (name == kNames[i]) return &kKinds[i];
  return nullptr;
}

const KindInfo& info(Kind kind) { return kKinds[static_cast<int>(kind)]; }

std::string_view inputs(Kind kind, char solve_for) {
  const bool slope = info(kind).has_slope;
  switch (solve_for) {
    case 0: return slope ? "ABCD" : "ABC";
    case 'C': return slope ? "ABDP" : "ABP";
    case 'A': return "BCP";
    case 'B': return "ACP";
    default: return "ABCP";  // 'D'
  }
}

namespace {

bcross::Unknown unknown(char solve_for) {
  switch (solve_for) {
    case 'A': return bcross::Unknown::A;
    case 'B': return bcross::Unknown::B;
    case 'D': return bcross::Unknown::D;
    default: return bcross::Unknown::C;
  }
}

}  // namespace

Options precise_options(bool crossing_target) {
  Options options;
  options.engine = Engine::precise;
  options.crossing_target = crossing_target;
  return options;
}

Outcome precise_outcome(const Result& result) {
  Outcome outcome;
  outcome.error = static_cast<INTEGER>(result.error);
  outcome.precise = true;
  outcome.exact = result.value;
  outcome.complement = result.complement;
  return outcome;
}

Outcome evaluate(const Request& request, ReportLog* log) {
  // The kinds of the calculator and of the library are listed in the same order.
  const auto kind = static_cast<bcross::Kind>(static_cast<int>(request.kind));
  if (request.precise) {
    // The double-precision engine reports nothing: it has no elementary
    // functions that fail.
    const Options options = precise_options(request.crossing_target);
    const double* x = request.exact;
    const Parameters parameters{x[0], x[1], x[2], x[3]};
    return precise_outcome(request.solve_for == 0 ? probability(kind, parameters, options)
                                                  : solve(kind, unknown(request.solve_for), x[4],
                                                          parameters, options));
  }
  const Parameters parameters{request.A, request.B, request.C, request.D};
  static const Options kCounted;  // the reports only counted
  const Options& options = log ? log->options() : kCounted;
  const Result result = request.solve_for == 0 ? probability(kind, parameters, options)
                                               : solve(kind, unknown(request.solve_for), request.P,
                                                       parameters, options);
  // The single engine's values are REALs widened to double: narrowing is exact.
  return Outcome{static_cast<REAL>(result.value), static_cast<INTEGER>(result.error),
                 result.reports};
}

}  // namespace bcross::calc
