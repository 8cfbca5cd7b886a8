// The family of curved boundaries (calc/family.h): `prob curve` and batch
// rows of kind curve. The motion start + drift*t + scale*W(t) between a lower
// and an upper boundary, each an expression in t (calc/expression.h) or the
// piecewise-linear boundary through the knots of a file, over [A, B], to a
// relative tolerance, on the double-precision engine.
#include <CLI/CLI.hpp>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "calc/expression.h"
#include "calc/family.h"

namespace bcross::calc {
namespace {

enum Column {
  kA,
  kB,
  kLower,
  kUpper,
  kLowerKnots,
  kUpperKnots,
  kDrift,
  kScale,
  kStart,
  kRtol,
  kCount
};

constexpr const char* kColumns[kCount] = {"A",           "B",     "lower", "upper", "lower_knots",
                                          "upper_knots", "drift", "scale", "start", "rtol"};
constexpr const char* kOptions[kCount] = {
    "-A",      "-B",      "--lower", "--upper", "--lower-knots", "--upper-knots",
    "--drift", "--scale", "--start", "--rtol"};
// The defaults of the numbers (nullptr: needed); A is 0, rtol 1E-9.
constexpr const char* kDefaults[kCount] = {"0", nullptr, "", "", "", "", "0", "1", "0", "1e-09"};

constexpr KindEntry kCurveKinds[] = {
    {"curve", true, Kind::wiener, false, false, false,
     "P{ lower(t) < x + m*t + s*W(t) < upper(t) for A <= t <= B }, curved boundaries, double "
     "precision only",
     "", "", ""},
};

// Knots from text: one knot a line, its time and value separated by blanks or
// a comma; blank lines and lines from '#' on are ignored.
std::string read_knots(std::string_view text, CurvedBoundary& knots) {
  int line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    const std::string_view row = text.substr(0, end).substr(0, text.substr(0, end).find('#'));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::string fields(row);
    for (char& c : fields)
      if (c == ',' || c == '\t' || c == '\r') c = ' ';
    std::istringstream words(fields);
    std::vector<std::string> parts;
    for (std::string w; words >> w;) parts.push_back(w);
    if (parts.empty()) continue;
    double t = 0.0, b = 0.0;
    if (parts.size() != 2 || parse_number(parts[0], t) != NumberStatus::kNumber ||
        parse_number(parts[1], b) != NumberStatus::kNumber)
      return "line " + std::to_string(line) + ": a knot is two numbers, 't b', not '" +
             std::string(trim(row)) + "'";
    knots.t.push_back(t);
    knots.b.push_back(b);
  }
  if (knots.t.size() < 2) return "at least two knots are needed";
  return {};
}

// The reading of one request.
class Reader {
 public:
  Reader(const Fields& fields) : fields_(fields) {}

  std::string read(CurveProblem& c) const {
    double* numbers[kCount] = {&c.A,    &c.B,     nullptr,  nullptr,  nullptr,
                               nullptr, &c.drift, &c.scale, &c.start, &c.rtol};
    for (int i = 0; i < kCount; ++i) {
      if (!numbers[i]) continue;
      if (text(i).empty()) {
        if (!kDefaults[i]) return std::string(name(i)) + " is missing";
        continue;
      }
      if (parse_number(text(i), *numbers[i]) != NumberStatus::kNumber)
        return std::string(name(i)) + ": '" + std::string(text(i)) + "' is not a number";
    }
    if (std::string e = side(kLower, kLowerKnots, c.lower); !e.empty()) return e;
    if (std::string e = side(kUpper, kUpperKnots, c.upper); !e.empty()) return e;
    if (!c.lower && !c.upper)
      return std::string("a boundary is needed: ") + name(kLower) + ", " + name(kLowerKnots) +
             ", " + name(kUpper) + " or " + name(kUpperKnots);
    return {};
  }

 private:
  std::string_view text(int i) const { return fields_.texts[i]; }
  const char* name(int i) const { return fields_.command_line ? kOptions[i] : kColumns[i]; }

  // One side: an expression, or a knot file, or neither.
  std::string side(int expression, int file, std::optional<CurvedBoundary>& into) const {
    if (!text(expression).empty() && !text(file).empty())
      return std::string("give one of ") + name(expression) + " and " + name(file) + ", not both";
    if (!text(expression).empty()) {
      std::string problem;
      const std::optional<Expression> e = Expression::read(text(expression), problem);
      if (!e) return std::string(name(expression)) + ": " + problem;
      into = CurvedBoundary{{}, {}, *e};
    } else if (!text(file).empty()) {
      const std::string path(text(file));
      std::ifstream in(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      if (!in && !in.eof()) return std::string(name(file)) + ": cannot read '" + path + "'";
      CurvedBoundary knots;
      if (std::string problem = read_knots(bytes.str(), knots); !problem.empty())
        return std::string(name(file)) + " " + path + ": " + problem;
      into = std::move(knots);
    }
    return {};
  }

  const Fields& fields_;
};

// A curve has no parameter of its own to solve for: a solve finds one of a
// parametric boundary (bcross::solve over a family of problems), which an
// expression or a knot file does not name.
constexpr const char* kNoSolve =
    "curves have no solve in the calculator: a solve finds a parameter of a parametric "
    "boundary (the c of c*sqrt(t + 1), say), which the library's bcross::solve takes as a "
    "family of problems; prob curve gives P and Q";

std::string answer(const Fields& fields, ReportLog*, Outcome& outcome) {
  if (!fields.solve_for.empty()) return kNoSolve;
  CurveProblem c;
  if (std::string problem = Reader(fields).read(c); !problem.empty()) return problem;
  const CurveEstimate r = probability(c);
  outcome = Outcome{};
  outcome.precise = true;
  outcome.error = static_cast<INTEGER>(r.error);
  outcome.exact = r.value;
  outcome.complement = r.complement;
  outcome.probability = true;
  return {};
}

// ---------------------------------------------------------------------------
// The command line.

constexpr const char* kCurveFooter =
    "\nA boundary is an expression in t ('1 + 0.5*sqrt(t)': numbers, t, + - * / ^, parentheses,\n"
    "pi, e, sqrt exp log sin cos tan abs, min max pow of two arguments) or a file of knots,\n"
    "one 't b' (or 't,b') a line, '#' starting a comment: the piecewise-linear boundary\n"
    "through them, its times increasing and covering [A, B]. At least one side.\n"
    "--format plain|csv|json may stand anywhere (see 'bcross-calc --help').\n";

constexpr const char* kHelp[kCount] = {
    "window start A >= 0 (default 0)",
    "window end B > A",
    "the lower boundary, an expression in t",
    "the upper boundary, an expression in t",
    "the lower boundary's knots",
    "the upper boundary's knots",
    "drift m (default 0)",
    "scale s > 0 (default 1)",
    "start x (default 0)",
    "relative tolerance of P and Q, 1E-12 to 0.1 (default 1E-9)"};

class CurveCommand final : public Command {
 public:
  CurveCommand(CLI::App& app) {
    for (int i = 0; i < kCount; ++i) {
      const bool expression = i == kLower || i == kUpper,
                 file = i == kLowerKnots || i == kUpperKnots;
      option_[i] = app.add_option(kOptions[i], text_[i], kHelp[i])
                       ->type_name(expression ? "EXPR"
                                   : file     ? "FILE"
                                              : "NUMBER");
    }
    option_[kB]->required();
    option_[kLowerKnots]->excludes(option_[kLower]);
    option_[kUpperKnots]->excludes(option_[kUpper]);
    app.add_flag("--crossing", crossing_, "print the crossing probability Q = 1 - P");
  }

  std::string row(Row& row) const override {
    row.add("kind", "curve");
    for (int i = 0; i < kCount; ++i) {
      const bool given = option_[i]->count() > 0;
      if (given || kDefaults[i]) row.add(kColumns[i], given ? normal(i) : kDefaults[i]);
    }
    row.crossing = crossing_;
    return {};
  }

 private:
  // A number as the shortest decimal of its double (as typed where it is
  // none: the reading says so); a boundary as typed.
  std::string normal(int i) const {
    double v = 0.0;
    if (i == kLower || i == kUpper || i == kLowerKnots || i == kUpperKnots ||
        parse_number(text_[i], v) != NumberStatus::kNumber)
      return text_[i];
    char text[kValueChars];
    return std::string(text, format_exact(v, text));
  }

  CLI::Option* option_[kCount] = {};
  std::string text_[kCount];
  bool crossing_ = false;
};

// `solve curve`, whatever follows it: kNoSolve.
class NoSolve final : public Command {
 public:
  std::string row(Row&) const override { return kNoSolve; }
};

std::unique_ptr<Command> command(CLI::App& app, const KindEntry&, bool solve) {
  if (!solve) return std::make_unique<CurveCommand>(app);
  app.allow_extras();
  app.fallthrough(false);  // the words after it are its own extras, not the parent's
  return std::make_unique<NoSolve>();
}

std::string footer(const KindEntry&, bool solve) {
  return solve ? "\nCurves have no solve in the calculator: a solve finds a parameter of a "
                 "parametric\n"
                 "boundary (the c of c*sqrt(t + 1), say), which the library's bcross::solve takes "
                 "as\n"
                 "a family of problems. prob curve gives P and Q.\n"
               : kCurveFooter;
}

}  // namespace

const Family kCurveFamily{kCurveKinds,
                          kColumns,
                          answer,
                          command,
                          footer,
                          "curved boundaries have the double-precision engine only: leave out "
                          "--engine single"};

}  // namespace bcross::calc
