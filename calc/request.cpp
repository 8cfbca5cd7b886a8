// A request from the texts of its parameters.
#include "calc/calc.h"

namespace bcross::calc {

std::string make_request(const KindInfo& kind, char solve_for, const ParameterTexts& texts,
                         std::string_view prefix, Request& request) {
  static constexpr char kLetters[] = "ABCDP";
  if (solve_for != 0 && std::string_view(kind.solvable).find(solve_for) == std::string_view::npos) {
    std::string offered;
    for (const char* c = kind.solvable; *c; ++c) {
      if (!offered.empty()) offered += c[1] ? ", " : " or ";
      offered += *c;
    }
    return std::string(kind.name) + " cannot be solved for " + solve_for + " (only for " + offered +
           ")";
  }
  request = Request{};
  request.kind = kind.kind;
  request.solve_for = solve_for;
  REAL* values[5] = {&request.A, &request.B, &request.C, &request.D, &request.P};
  for (char letter : inputs(kind.kind, solve_for)) {
    const int i = static_cast<int>(std::string_view(kLetters).find(letter));
    auto name = [&] { return std::string(prefix) + letter; };
    if (trim(texts[i]).empty()) return name() + " is missing";
    switch (parse_number(texts[i], *values[i])) {
      case NumberStatus::kNumber: break;
      case NumberStatus::kNotANumber:
        return name() + ": '" + std::string(texts[i]) + "' is not a number";
      case NumberStatus::kOutOfRange:
        return name() + ": '" + std::string(trim(texts[i])) +
               "' is beyond the single-precision range (largest 3.4028235e38)";
    }
  }
  if (solve_for != 0 && !(request.P >= 0.0f && request.P <= 1.0f))
    return std::string(prefix) + "P must lie in [0, 1]";
  return {};
}

}  // namespace bcross::calc
