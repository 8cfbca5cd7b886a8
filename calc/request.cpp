// A request from the texts of its parameters.
#include "calc/calc.h"

namespace bcross::calc {

// Turns parameter texts into a Request and returns an empty string, or the message for the first
// problem met. The unknown is checked before anything is written, so a refusal there leaves the
// request untouched; a later one leaves it partly filled. Then each input the kind needs is
// parsed, and a solve's target is checked last.
std::string make_request(const KindInfo& kind, char solve_for, const ParameterTexts& texts,
                         std::string_view prefix, Request& request, bool precise,
                         bool crossing_target) {
  static constexpr char kLetters[] = "ABCDP";
  if (solve_for != 0 && !list_holds(unknowns(kind, precise), std::string_view(&solve_for, 1))) {
    std::string text = std::string(kind.name) + " cannot be solved for " + solve_for;
    // Asks again for the double-precision engine, to tell a limit of the engine from one of the
    // kind.
    if (!precise && list_holds(unknowns(kind, true), std::string_view(&solve_for, 1)))
      text += " by the single-precision engine";
    return text + " (only for " + spoken(unknowns(kind, precise)) + ")";
  }
  request = Request{};
  request.kind = kind.kind;
  request.solve_for = solve_for;
  request.precise = precise;
  request.crossing_target = crossing_target;
  // Same order as kLetters, texts and request.exact, so one index serves all four; P is 4.
  REAL* values[5] = {&request.A, &request.B, &request.C, &request.D, &request.P};
  for (char letter : inputs(kind.kind, solve_for)) {
    const int i = static_cast<int>(std::string_view(kLetters).find(letter));
    // Only the name in messages changes: a Q target is still stored in P's place, and
    // crossing_target tells how to read it.
    const char shown = letter == 'P' && crossing_target ? 'Q' : letter;
    auto name = [&] { return std::string(prefix) + shown; };
    if (trim(texts[i]).empty()) return name() + " is missing";
    const NumberStatus status =
        precise ? parse_number(texts[i], request.exact[i]) : parse_number(texts[i], *values[i]);
    switch (status) {
      case NumberStatus::kNumber: break;
      case NumberStatus::kNotANumber:
        return name() + ": '" + std::string(texts[i]) + "' is not a number";
      case NumberStatus::kOutOfRange:
        return name() + ": '" + std::string(trim(texts[i])) +
               (precise ? "' is beyond the double-precision range"
                        : "' is beyond the single-precision range (largest 3.4028235e38)");
    }
  }
  const double target = precise ? request.exact[4] : request.P;
  // Both ends are accepted, and the negated test also refuses a NaN.
  if (solve_for != 0 && !(target >= 0.0 && target <= 1.0))
    return std::string(prefix) + (crossing_target ? "Q" : "P") + " must lie in [0, 1]";
  return {};
}

}  // namespace bcross::calc
