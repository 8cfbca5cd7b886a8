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
    {Kind::kBridge2, "bridge2", "P{ -C < B(t) < C for A < t < B }, 0 <= A <= B <= 1", "CAB",
     false},
};

const KindInfo* find_kind(std::string_view name) {
  for (const KindInfo& k : kKinds)
    if (name == k.name) return &k;
  return nullptr;
}

const KindInfo& info(Kind kind) { return kKinds[static_cast<int>(kind)]; }

std::string inputs(Kind kind, char solve_for) {
  const bool slope = info(kind).has_slope;
  switch (solve_for) {
    case 0: return slope ? "ABCD" : "ABC";
    case 'C': return slope ? "ABDP" : "ABP";
    case 'A': return "BCP";
    case 'B': return "ACP";
    default: return "ABCP";  // 'D'
  }
}

std::string make_request(const KindInfo& kind, char solve_for, const ParameterTexts& texts,
                         std::string_view prefix, Request& request) {
  static constexpr char kLetters[] = "ABCDP";
  if (solve_for != 0 && std::string_view(kind.solvable).find(solve_for) == std::string_view::npos) {
    std::string offered;
    for (const char* c = kind.solvable; *c; ++c) {
      if (!offered.empty()) offered += c[1] ? ", " : " or ";
      offered += *c;
    }
    return std::string(kind.name) + " cannot be solved for " + solve_for + " (only for " +
           offered + ")";
  }
  request = Request{};
  request.kind = kind.kind;
  request.solve_for = solve_for;
  REAL* values[5] = {&request.A, &request.B, &request.C, &request.D, &request.P};
  for (char letter : inputs(kind.kind, solve_for)) {
    const int i = static_cast<int>(std::string_view(kLetters).find(letter));
    const std::string name = std::string(prefix) + letter;
    if (trim(texts[i]).empty()) return name + " is missing";
    const std::optional<REAL> value = parse_number(texts[i]);
    if (!value) return name + ": '" + std::string(texts[i]) + "' is not a number";
    *values[i] = *value;
  }
  if (solve_for != 0 && !(request.P >= 0.0f && request.P <= 1.0f))
    return std::string(prefix) + "P must lie in [0, 1]";
  return {};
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

Outcome evaluate(const Request& request) {
  // The kinds of the calculator and of the library are listed in the same order.
  const auto kind = static_cast<bcross::Kind>(static_cast<int>(request.kind));
  const Parameters parameters{request.A, request.B, request.C, request.D};
  Options options;
  options.report = write_error;
  const Result result = request.solve_for == 0
                            ? probability(kind, parameters, options)
                            : solve(kind, unknown(request.solve_for), request.P, parameters, options);
  // The single engine's values are REALs widened to double: narrowing is exact.
  return Outcome{static_cast<REAL>(result.value), static_cast<INTEGER>(result.error)};
}

}  // namespace bcross::calc
