// The family of the six kinds (wiener, wiener2, line, line2, bridge,
// bridge2): a request from the texts of A, B, C, D and P (or Q), evaluated on
// either engine, and the options of their commands.
#include <CLI/CLI.hpp>
#include <cctype>

#include "calc/family.h"

namespace bcross::calc {

namespace {

// Reads and evaluates requests of the six kinds, whose parameters are tracked by letter: a
// letter's place in this string is its index in the texts, the option arrays and the parsed
// values. KindCommand::row checks the options against the unknown and passes on the typed texts,
// trimmed; answer hands field texts to make_request and evaluates the request it fills. Q has a
// slot of its own, 5, until answer moves its text to P's slot and sets a flag, so make_request
// sees a single target. Messages come back as strings, empty on success.
constexpr char kLetters[] = "ABCDP";

// A, B, C, D, P, then Q (a solve's target 1 - P, on the double-precision engine).
constexpr const char* kColumns[] = {"A", "B", "C", "D", "P", "Q"};
constexpr int kQ = 5;

// The letter must be one of the five: any other gives -1, which is no valid index.
int letter_index(char letter) { return static_cast<int>(std::string_view(kLetters).find(letter)); }

// Takes either case, so c gives C. The result ? marks text that names no unknown, because 0
// already means that a probability is asked for.
char solve_letter(std::string_view text) {
  if (text.size() != 1) return '?';
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return c == 'A' || c == 'B' || c == 'C' || c == 'D' ? c : '?';
}

std::string answer(const Fields& fields, ReportLog* log, Outcome& outcome) {
  char solve_for = 0;
  if (!fields.solve_for.empty()) {
    solve_for = solve_letter(fields.solve_for);
    if (solve_for == '?') return "'" + std::string(fields.solve_for) + "' is not one of C, A, B, D";
  }
  const std::string_view prefix = fields.command_line ? "-" : "";
  ParameterTexts texts;
  for (int i = 0; i < 5; ++i) texts[i] = fields.texts[i];
  // A solve's target may be Q = 1 - P, on the double-precision engine.
  const std::string_view q = fields.texts[kQ];
  // Q counts only in a solve; in a probability request its text is ignored.
  const bool crossing_target = solve_for != 0 && !q.empty();
  if (crossing_target) {
    if (!texts[4].empty()) return "give one of P and Q";
    if (!fields.precise)
      return std::string(prefix) + "Q needs the double-precision engine (not --engine single)";
    // With Q = 0.05, slot 4 now holds 0.05, and crossing_target tells make_request that this is Q.
    texts[4] = q;
  }
  Request request;
  std::string problem = make_request(*fields.kind, solve_for, texts, prefix, request,
                                     fields.precise, crossing_target);
  if (!problem.empty()) return problem;
  outcome = evaluate(request, log);
  // evaluate's result replaces the whole outcome, so this mark has to come after it. A solve
  // returns a parameter, not a probability.
  outcome.probability = solve_for == 0;
  return {};
}

const char* const kOptionText[5] = {"window start A", "window end B", "level C",
                                    "slope D of the line C + D*t",
                                    "the given probability P, 0 <= P <= 1"};

// The options -A, -B, -C, [-D,] and for a solve --for, -P and -Q.
class KindCommand final : public Command {
 public:
  KindCommand(CLI::App& app, const KindEntry& kind, bool solve) : kind_(kind), solve_(solve) {
    if (solve) {
      app.add_option("--for", solve_for_, "the parameter to find")
          ->required()
          ->check(CLI::IsMember(names(kind.precise_unknowns), CLI::ignore_case))
          ->type_name("LETTER");
    }
    // Letters passed over here keep a null option_, which given relies on.
    for (int i = 0; i < 5; ++i) {
      if (kLetters[i] == 'D' && !kind.slope) continue;
      if (kLetters[i] == 'P' && !solve) continue;
      const char* text =
          kLetters[i] == 'C' && kind.slope ? "height C of the line at t = 0" : kOptionText[i];
      option_[i] = app.add_option(std::string("-") + kLetters[i], text_[i], text);
      option_[i]->type_name("NUMBER");
      // In a solve the numbers needed depend on --for, whose value is not known yet, so row checks
      // them instead.
      if (!solve) option_[i]->required();
    }
    if (solve) {
      option_[kQ] = app.add_option("-Q", text_[kQ],
                                   "the given crossing probability Q = 1 - P, 0 <= Q <= 1 "
                                   "(not with --engine single), instead of -P");
      option_[kQ]->type_name("NUMBER")->excludes(option_[4]);
    }
  }

  std::string row(Row& row) const override {
    char solve_for = 0;
    // solve_ is tested first because -Q is added only for a solve; otherwise its pointer is null.
    const bool crossing_target = solve_ && option_[kQ]->count() > 0;
    if (solve_) {
      if (!crossing_target && option_[4]->count() == 0) return "-P or -Q is required";
      // --for is required and checked against a list of names, so there is a first character to
      // read.
      solve_for = static_cast<char>(std::toupper(static_cast<unsigned char>(solve_for_[0])));
      if (given(solve_for))
        return std::string("-") + solve_for + " is what --for " + solve_for +
               " finds; leave it out";
    }
    row.add("kind", kind_.name);
    if (solve_) row.add("for", std::string(1, solve_for));
    // A missing parameter is found only in this loop, after the first row.add, so a row returned
    // with a message may be partly filled.
    for (char letter : inputs(kind_.kind, solve_for)) {
      if (letter == 'P') {  // -P or -Q, checked above
        const int i = crossing_target ? kQ : 4;
        row.add(kColumns[i], std::string(trim(text_[i])));
        continue;
      }
      // A missing parameter the solve needs is named as an option.
      if (!given(letter)) return std::string("-") + letter + " is required for --for " + solve_for;
      row.add(std::string(1, letter), std::string(trim(text_[letter_index(letter)])));
    }
    return {};
  }

 private:
  bool given(char letter) const {
    const CLI::Option* option = option_[letter_index(letter)];
    return option && option->count() > 0;
  }

  const KindEntry& kind_;
  bool solve_;
  std::string solve_for_;
  CLI::Option* option_[6] = {};
  std::string text_[6];
};

std::unique_ptr<Command> command(CLI::App& app, const KindEntry& kind, bool solve) {
  return std::make_unique<KindCommand>(app, kind, solve);
}

constexpr const char* kFormatNote =
    "\n--format plain|csv|json and --full may stand anywhere (see 'bcross-calc --help').\n";

std::string footer(const KindEntry& kind, bool solve) {
  return std::string("\n") + kind.name + ": " + kind.event + "\n" + (solve ? solve_footer() : "") +
         kFormatNote;
}

}  // namespace

// The kinds are the first kSixKinds entries of the table, so its order matters.
const Family kSixKindFamily{std::span<const KindEntry>(kKindTable, kSixKinds), kColumns, answer,
                            command, footer};

// An unknown the kind does not offer is refused before the request is cleared, so its old contents
// remain; a later failure leaves it partly filled.
std::string make_request(const KindInfo& kind, char solve_for, const ParameterTexts& texts,
                         std::string_view prefix, Request& request, bool precise,
                         bool crossing_target) {
  // The length of 1 is needed: solve_for is a single char with no terminator after it.
  if (solve_for != 0 && !list_holds(unknowns(kind, precise), std::string_view(&solve_for, 1))) {
    std::string text = std::string(kind.name) + " cannot be solved for " + solve_for;
    // Separates an unknown that the double-precision engine could find from one that neither
    // engine can.
    if (!precise && list_holds(unknowns(kind, true), std::string_view(&solve_for, 1)))
      text += " by the single-precision engine";
    return text + " (only for " + spoken(unknowns(kind, precise)) + ")";
  }
  request = Request{};
  request.kind = kind.kind;
  request.solve_for = solve_for;
  request.precise = precise;
  request.crossing_target = crossing_target;
  // Only one set is filled: these for the single-precision engine, or request.exact at the same
  // indices for the double-precision one.
  REAL* values[5] = {&request.A, &request.B, &request.C, &request.D, &request.P};
  for (char letter : inputs(kind.kind, solve_for)) {
    const int i = letter_index(letter);
    // Used in messages only; the number itself is still read from P's slot.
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
  // The target is taken from whichever set the loop filled. Both 0 and 1 pass, and the negated
  // test would also refuse a NaN.
  const double target = precise ? request.exact[4] : request.P;
  if (solve_for != 0 && !(target >= 0.0 && target <= 1.0))
    return std::string(prefix) + (crossing_target ? "Q" : "P") + " must lie in [0, 1]";
  return {};
}

}  // namespace bcross::calc
