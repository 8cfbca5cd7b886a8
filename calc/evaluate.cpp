// The kinds of the calculator, its requests, and their evaluation through
// the library on the engine of the dialogs.
#include "calc/family.h"

namespace bcross::calc {

// Turns a request into a call of the library and the library's Result into an Outcome. evaluate()
// picks the engine from request.precise, passes either the doubles of `exact` or the REALs A to D,
// and asks for a probability when solve_for is 0, otherwise for the unknown which that letter
// names. Around it stand helpers that build each engine's options and that split or join lists of
// names. find_kind() gives nullptr for a row marked general, just as for a name without a row.
const KindInfo* find_kind(std::string_view name) {
  const KindInfo* entry = find_kind_entry(name);
  return entry && !entry->general ? entry : nullptr;
}

const KindInfo& info(Kind kind) { return kind_entry(kind); }

// Splits at commas without trimming: "t,side" gives two names, "a,,b" an empty one in the middle,
// and an empty list none. A comma at the very end adds no empty name, because the loop stops once
// nothing is left.
std::vector<std::string> names(std::string_view list) {
  std::vector<std::string> all;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    all.emplace_back(list.substr(0, comma));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return all;
}

std::string spoken(std::string_view list) {
  const std::vector<std::string> all = names(list);
  std::string text;
  // The separator goes before each name, so "a,v,w" becomes "a, v or w", two names are joined by "
  // or " alone, and a single name stays as it is.
  for (std::size_t i = 0; i < all.size(); ++i)
    text += (i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + all[i];
  return text;
}

std::string kind_list() {
  std::string list;
  for (const Family* family : families())
    for (const KindEntry& k : family->kinds) {
      if (!list.empty()) list += ", ";
      list += k.name;
    }
  return list;
}

// The unknown's letter is left out and P takes its place; D is listed only for kinds with a slope.
// Solving for B gives "ACDP" with a slope and "ACP" without.
std::string_view inputs(Kind kind, char solve_for) {
  const bool slope = info(kind).slope;
  switch (solve_for) {
    case 0: return slope ? "ABCD" : "ABC";
    case 'C': return slope ? "ABDP" : "ABP";
    case 'A': return slope ? "BCDP" : "BCP";
    case 'B': return slope ? "ACDP" : "ACP";
    default: return "ABCP";  // 'D'
  }
}

namespace {

// Any letter but A, B and D ends as Unknown::C, so a wrong letter is not noticed here.
bcross::Unknown unknown(char solve_for) {
  switch (solve_for) {
    case 'A': return bcross::Unknown::A;
    case 'B': return bcross::Unknown::B;
    case 'D': return bcross::Unknown::D;
    default: return bcross::Unknown::C;
  }
}

}  // namespace

Options single_options() {
  Options options;
  options.engine = Engine::single;
  return options;
}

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
  const Kind kind = request.kind;
  if (request.precise) {
    // The double-precision engine reports nothing: it has no elementary
    // functions that fail.
    const Options options = precise_options(request.crossing_target);
    // x[0] to x[3] are the parameters in the order A to D; x[4] is the target, read only when
    // solving.
    const double* x = request.exact;
    const Parameters parameters{x[0], x[1], x[2], x[3]};
    return precise_outcome(request.solve_for == 0 ? probability(kind, parameters, options)
                                                  : solve(kind, unknown(request.solve_for), x[4],
                                                          parameters, options));
  }
  const Parameters parameters{request.A, request.B, request.C, request.D};
  // Built at the first call that gets here and shared by later ones; it is const, and C++ makes
  // the initialisation of a local static thread-safe.
  static const Options kCounted = single_options();  // the reports only counted
  const Options& options = log ? log->options() : kCounted;
  const Result result = request.solve_for == 0 ? probability(kind, parameters, options)
                                               : solve(kind, unknown(request.solve_for), request.P,
                                                       parameters, options);
  // The single engine's values are REALs widened to double: narrowing is exact.
  return Outcome{static_cast<REAL>(result.value), static_cast<INTEGER>(result.error),
                 result.reports};
}

}  // namespace bcross::calc
