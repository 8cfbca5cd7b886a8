// The family of the general problem (calc/general.h): brownian and pinned,
// their fields read as doubles, the request made through the library on the
// double-precision engine, and the options of their commands.
#include "calc/general.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "calc/family.h"

namespace bcross::calc {
namespace {

// Turns the field texts of a brownian or pinned request into a GeneralRequest and has the library
// evaluate it. The values of this enum index the column names, the option names and the text
// arrays alike, and each line's slope must come right after its intercept. GeneralCommand::row
// checks the options and writes normalised texts under the column names; answer takes field texts,
// has a Reader parse them and evaluates the result. Both report trouble as a message, with an
// empty string for success. The Reader settles the unknown first, because its later steps pass
// over that field.
enum Field {
  kA,
  kB,
  kP,
  kQ,
  kLowerC,
  kLowerD,
  kUpperC,
  kUpperD,
  kDrift,
  kScale,
  kStart,
  kEnd,
  kHorizon
};

// Both name tables follow the order of Field, so a field added or moved must change in all three
// places.
constexpr const char* kColumns[kGeneralFields] = {
    "A",       "B",     "P",     "Q",     "lower_c", "lower_d", "upper_c",
    "upper_d", "drift", "scale", "start", "end",     "horizon"};
// The same fields as the command line gives them.
constexpr const char* kOptions[kGeneralFields] = {
    "-A",      "-B",      "-P",      "-Q",      "--lower", "--lower",  "--upper",
    "--upper", "--drift", "--scale", "--start", "--end",   "--horizon"};

// A double as typed: the whole text (blanks around it aside) a decimal
// number; "inf" only where `infinite` allows it.
std::optional<double> number(std::string_view text, bool infinite = false) {
  text = trim(text);
  // Infinity is settled before the parse: from_chars also reads "inf", but the finite test below
  // then refuses it.
  if (infinite && names_infinity(text)) return HUGE_VAL;
  // from_chars takes a leading minus but no plus, so +2 is cut to 2 first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The parse must use up the text, so 1.5x is refused; so are nan and numbers too large for a
  // double, such as 1e999.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::string shortest(double v) {
  // Without a format, to_chars gives the fewest digits that read back as the same double, at most
  // 24 characters, so the buffer is long enough.
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

// Takes the first general entry whose bridge flag matches. The last return only supplies a valid
// reference when no entry does.
const KindEntry& general_entry(bool pinned) {
  for (const KindEntry& k : kKindTable)
    if (k.general && k.bridge == pinned) return k;
  return kKindTable[0];
}

std::string unknown_list(bool pinned) { return spoken(general_entry(pinned).precise_unknowns); }

// The field of each GeneralUnknown, in its order.
constexpr int kUnknownField[] = {kLowerC, kLowerD, kUpperC, kUpperD, kA, kB, kDrift};

// The reading of one request, a step at a time.
class Reader {
 public:
  // Keeps references to the texts and the request, so both must outlive the Reader.
  Reader(bool pinned, const GeneralTexts& texts, bool options, GeneralRequest& request)
      : pinned_(pinned), texts_(texts), options_(options), request_(request) {}

  // Runs the steps in order and stops at the first message. After a failure the request may be
  // partly filled and is not fit for use.
  std::string read(std::string_view solve_for) {
    request_ = GeneralRequest{};
    request_.problem.pinned = pinned_;
    // This sets open_, which scalars and line consult. Were it run after them, an unknown A would
    // be reported as missing.
    std::string problem = unknown(solve_for);
    if (problem.empty()) problem = scalars();
    if (problem.empty()) problem = line(kLowerC, request_.problem.lower);
    if (problem.empty()) problem = line(kUpperC, request_.problem.upper);
    if (problem.empty() && !request_.problem.lower && !request_.problem.upper)
      problem = "a line is needed: lower_c or upper_c";
    if (problem.empty() && request_.solve) problem = target();
    return problem;
  }

 private:
  const char* name(int i) const { return options_ ? kOptions[i] : kColumns[i]; }
  bool given(int i) const { return !texts_[i].empty(); }

  // Only B of the unpinned motion may be infinite. On failure `into` keeps its value, and the
  // message quotes the text as typed.
  std::string number_at(int i, double& into) const {
    const auto v = number(texts_[i], i == kB && !pinned_);
    if (!v) return std::string(name(i)) + ": '" + std::string(texts_[i]) + "' is not a number";
    into = *v;
    return {};
  }

  // The field the solve finds is not read.
  std::string unknown(std::string_view solve_for) {
    if (solve_for.empty()) return {};
    std::string name(solve_for);
    // LOWER_C becomes lower-c here; a lone a or b is turned back into a capital below, as the
    // names of those two unknowns are spelled.
    for (char& c : name)
      c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "a" || name == "b") name[0] = static_cast<char>(name[0] - 'a' + 'A');
    // A name can parse as a GeneralUnknown and still not be offered for this process, so the
    // kind's own list is checked as well.
    if (!parse_unknown(name, request_.unknown) ||
        !list_holds(general_entry(pinned_).precise_unknowns, name))
      return "'" + std::string(solve_for) + "' is not one of " + unknown_list(pinned_);
    request_.solve = true;
    open_ = kUnknownField[static_cast<int>(request_.unknown)];
    return {};
  }

  // The window and the motion's numbers; an empty one keeps its default.
  std::string scalars() {
    GeneralProblem& g = request_.problem;
    // A false `read` marks a number this process does not use: its text is passed over even when
    // it is no number.
    const struct {
      int field;
      double* into;
      bool read;
    } values[] = {{kA, &g.A, true},
                  {kB, &g.B, true},
                  {kDrift, &g.drift, !pinned_},
                  {kScale, &g.scale, true},
                  {kStart, &g.start, true},
                  {kEnd, &g.end, pinned_},
                  {kHorizon, &g.horizon, pinned_}};
    for (const auto& v : values) {
      if (!v.read || v.field == open_) continue;
      // A and B are the two numbers that must be given, unless one of them is the unknown skipped
      // above.
      if (!given(v.field)) {
        if (v.field == kA || v.field == kB) return std::string(name(v.field)) + " is missing";
        continue;
      }
      if (std::string e = number_at(v.field, *v.into); !e.empty()) return e;
    }
    return {};
  }

  // A line is there when a number of it is given or solved for.
  std::string line(int c, std::optional<Line>& into) const {
    const int d = c + 1;
    // The optional then stays empty, which is how read learns that the line is absent.
    if (!given(c) && !given(d) && open_ != c && open_ != d) return {};
    Line l;
    if (open_ != c) {
      // A slope alone does not make a line: lower_d = 0.2 with lower_c empty is an error, unless
      // the solve is for lower_c.
      if (!given(c)) return std::string(name(c)) + " is missing (" + name(d) + " is given)";
      if (std::string e = number_at(c, l.c); !e.empty()) return e;
    }
    if (open_ != d && given(d))
      if (std::string e = number_at(d, l.d); !e.empty()) return e;
    into = l;
    return {};
  }

  std::string target() {
    // Exactly one target must be given; p == q catches both the case of two and the case of none.
    const bool p = given(kP), q = given(kQ);
    if (p == q)
      return p ? std::string("give one of ") + name(kP) + " and " + name(kQ)
               : std::string(name(kP)) + " (or " + name(kQ) + ") is missing";
    const int t = p ? kP : kQ;
    if (std::string e = number_at(t, request_.target); !e.empty()) return e;
    if (!(request_.target >= 0.0 && request_.target <= 1.0))
      return std::string(name(t)) + " must lie in [0, 1]";
    // Q is kept as given and flagged, not turned into 1 - Q: a Q of 1e-20 would be lost, because 1
    // - 1e-20 rounds to 1 in a double.
    request_.crossing_target = q;
    return {};
  }

  bool pinned_;
  const GeneralTexts& texts_;
  bool options_;
  GeneralRequest& request_;
  // The field number of the unknown, or -1 when a probability is asked for.
  int open_ = -1;
};

// The log goes unused here. Evaluation starts only after a successful read, so a returned message
// means the outcome was not touched.
std::string answer(const Fields& fields, ReportLog*, Outcome& outcome) {
  GeneralTexts texts;
  for (int i = 0; i < kGeneralFields; ++i) texts[i] = fields.texts[i];
  GeneralRequest request;
  std::string problem =
      read_general(fields.kind->bridge, fields.solve_for, texts, request, fields.command_line);
  if (!problem.empty()) return problem;
  outcome = evaluate(request);
  // Set after evaluate, whose result replaces the whole outcome. A solve yields a parameter's
  // value, not a probability.
  outcome.probability = !request.solve;
  return {};
}

// ---------------------------------------------------------------------------
// The command line.

constexpr const char* kGeneralFooter =
    "\nA line is 'c,d' (c + d*t) or 'c' (constant); at least one of --lower and --upper.\n"
    "In a solve, the number the solve finds is left empty: --upper=,0.2 for the intercept,\n"
    "--upper=1.5, for the slope; -A or -B is left out when it is the unknown.\n"
    "--format plain|csv|json may stand anywhere (see 'bcross-calc --help').\n";

// The texts of the fields of a line given as 'c,d' or 'c' (the slope 0);
// the number at `open` (0 the intercept, 1 the slope) must be empty: the
// solve finds it. A number is written as the shortest decimal of its double.
std::string line_texts(const std::string& text, const char* name, int open, std::string* out) {
  // Only the first comma splits, so 1,2,3 leaves "2,3" as the slope and is refused as no number.
  const std::size_t comma = text.find(',');
  const std::string_view all(text);
  const std::string_view parts[2] = {all.substr(0, comma),
                                     comma == std::string::npos ? "" : all.substr(comma + 1)};
  // Without its comma, 1.5 would mean a constant with slope 0 and leave no place for the unknown.
  if (open == 1 && comma == std::string::npos)
    return std::string("--") + name + ": leave the slope empty ('c,'), the solve finds it";
  // With the intercept open, ",0.2" gives an empty text and 0.2; with the slope open, "1.5," gives
  // 1.5 and an empty text; with neither open, "2" gives 2 and 0.
  for (int i = 0; i < 2; ++i) {
    out[i] = i == 1 ? "0" : "";
    if (i == open) {
      out[i].clear();
      if (!trim(parts[i]).empty())
        return std::string("--") + name + ": leave the " + (i == 0 ? "intercept" : "slope") +
               " empty, the solve finds it";
      continue;
    }
    // a constant: one number, or the intercept solved for and no slope
    if (i == 1 && (comma == std::string::npos || (open == 0 && trim(parts[1]).empty()))) break;
    const auto v = number(parts[i]);
    if (!v)
      return std::string("--") + name + " must be 'c,d' or 'c' with numbers, not '" + text + "'";
    out[i] = shortest(*v);
  }
  return {};
}

// CLI11 writes into this object's strings while it parses, so the object must stay in place from
// construction until row has been called.
class GeneralCommand final : public Command {
 public:
  GeneralCommand(CLI::App& app, const KindEntry& kind, bool solve)
      : kind_(kind), pinned_(kind.bridge), solve_(solve) {
    add(app, kA, "window start A, 0 <= A <= B");
    add(app, kB, pinned_ ? "window end B, B <= T" : "window end B (inf allowed)");
    app.add_option("--lower", lower_, "the lower line c1 + d1*t")->type_name("C,D");
    app.add_option("--upper", upper_, "the upper line c2 + d2*t")->type_name("C,D");
    if (!pinned_) add(app, kDrift, "drift m (default 0)");
    add(app, kScale, "scale s > 0 (default 1)");
    add(app, kStart, "start x (default 0)");
    if (pinned_) {
      add(app, kEnd, "pinned end y (default 0)");
      add(app, kHorizon, "the time T of the pinned end (default 1)");
    }
    if (solve) {
      app.add_option("--for", unknown_, unknown_list(pinned_))
          ->required()
          ->check(CLI::IsMember(names(kind.precise_unknowns)))
          ->type_name("NAME");
      add(app, kP, "the probability P of staying between the lines");
      add(app, kQ, "the crossing probability Q = 1 - P");
    } else {
      app.add_flag("--crossing", crossing_, "print the crossing probability Q = 1 - P");
    }
    // Kept for their counts: an empty string could not tell an option left out from one typed with
    // an empty value.
    lower_option_ = app.get_option("--lower");
    upper_option_ = app.get_option("--upper");
  }

  // Does its checking before the first row.add, so a returned message leaves the row unchanged.
  std::string row(Row& row) const override {
    int open = -1;  // the field the solve finds
    GeneralUnknown unknown = GeneralUnknown::A;
    if (solve_ && parse_unknown(unknown_, unknown)) open = kUnknownField[static_cast<int>(unknown)];
    std::string texts[kGeneralFields];
    if (std::string e = scalar_texts(open, texts); !e.empty()) return e;
    if (std::string e = line_fields(open, texts); !e.empty()) return e;
    if (solve_) {
      const bool p = given(kP), q = given(kQ);
      if (p == q) return "give one of -P and -Q";
      texts[p ? kP : kQ] = normal(p ? kP : kQ);
    }
    row.add("kind", kind_.name);
    if (solve_) row.add("for", unknown_);
    // Fields are added in this order, with P and Q last. The unknown and a line not given appear
    // with empty texts.
    for (int i : {kA, kB, kLowerC, kLowerD, kUpperC, kUpperD, kDrift, kScale, kStart, kEnd,
                  kHorizon, kP, kQ})
      if (shown(i, texts)) row.add(kColumns[i], texts[i]);
    row.crossing = crossing_;
    return {};
  }

 private:
  // Options a process lacks are not added, so their option_ stays null, which given and
  // scalar_texts test for.
  void add(CLI::App& app, int field, const char* help) {
    option_[field] = app.add_option(kOptions[field], text_[field], help)->type_name("NUMBER");
  }
  bool given(int field) const { return option_[field] && option_[field]->count() > 0; }

  // The text of a number given: the shortest decimal of its double (the
  // text as typed where it is none: the reading says so).
  std::string normal(int field) const {
    // 0.50 becomes 0.5 and +2 becomes 2. Only an unpinned B can come out as inf.
    const auto v = number(text_[field], field == kB && !pinned_);
    return v ? (std::isinf(*v) ? "inf" : shortest(*v)) : text_[field];
  }

  // The window and the motion's numbers, their defaults where not given.
  std::string scalar_texts(int open, std::string (&texts)[kGeneralFields]) const {
    const struct {
      int field;
      const char* fallback;  // nullptr: needed
    } values[] = {{kA, nullptr}, {kB, nullptr}, {kDrift, "0"},  {kScale, "1"},
                  {kStart, "0"}, {kEnd, "0"},   {kHorizon, "1"}};
    for (const auto& v : values) {
      if (!option_[v.field]) continue;
      if (v.field == open) {
        if (given(v.field))
          return std::string(kOptions[v.field]) + " is what --for" +
                 (v.field == kDrift ? " drift" : "") + " finds; leave it out";
        continue;
      }
      if (!given(v.field) && !v.fallback) return std::string(kOptions[v.field]) + " is required";
      texts[v.field] = given(v.field) ? normal(v.field) : v.fallback;
    }
    return {};
  }

  std::string line_fields(int open, std::string (&texts)[kGeneralFields]) const {
    const bool lower = lower_option_->count() > 0, upper = upper_option_->count() > 0;
    if (!lower && !upper) return "at least one of --lower and --upper is needed";
    // Puts the open field in a line's own terms: for kUpperD the upper line gets 1 and the lower
    // line gets -1.
    const auto number_open = [&](int c) { return open == c ? 0 : open == c + 1 ? 1 : -1; };
    if (lower) {
      std::string e = line_texts(lower_, "lower", number_open(kLowerC), &texts[kLowerC]);
      if (!e.empty()) return e;
    }
    if (upper) return line_texts(upper_, "upper", number_open(kUpperC), &texts[kUpperC]);
    return {};
  }

  // The record shows every field of the process, and the solve's target.
  bool shown(int field, const std::string (&texts)[kGeneralFields]) const {
    if (field == kP || field == kQ) return !texts[field].empty();
    if (field == kDrift) return !pinned_;
    if (field == kEnd || field == kHorizon) return pinned_;
    return true;
  }

  const KindEntry& kind_;
  bool pinned_, solve_;
  bool crossing_ = false;
  std::string unknown_, lower_, upper_;
  CLI::Option* option_[kGeneralFields] = {};
  std::string text_[kGeneralFields];
  CLI::Option* lower_option_ = nullptr;
  CLI::Option* upper_option_ = nullptr;
};

std::unique_ptr<Command> command(CLI::App& app, const KindEntry& kind, bool solve) {
  return std::make_unique<GeneralCommand>(app, kind, solve);
}

std::string footer(const KindEntry&, bool) { return kGeneralFooter; }

}  // namespace

// The span takes the entries of kKindTable from kSixKinds on, so the general kinds must stay
// behind the other six in the table.
const Family kGeneralFamily{
    std::span<const KindEntry>(kKindTable + kSixKinds, kKindTable + kKindCount),
    kColumns,
    answer,
    command,
    footer,
    "the general problem has the double-precision engine only: leave out "
    "--engine single"};

// `pinned` is written only when the result is true.
bool general_kind(std::string_view name, bool& pinned) {
  const KindEntry* entry = find_kind_entry(name);
  if (!entry || !entry->general) return false;
  pinned = entry->bridge;
  return true;
}

std::string read_general(bool pinned, std::string_view solve_for, const GeneralTexts& texts,
                         GeneralRequest& request, bool options) {
  return Reader(pinned, texts, options, request).read(solve_for);
}

Outcome evaluate(const GeneralRequest& request) {
  // read_general sets this flag only for a solve, so a probability request it has read passes
  // false.
  const Options options = precise_options(request.crossing_target);
  return precise_outcome(request.solve
                             ? solve(request.unknown, request.target, request.problem, options)
                             : probability(request.problem, options));
}

}  // namespace bcross::calc
