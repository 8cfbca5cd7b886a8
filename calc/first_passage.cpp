// The family of the first passage (calc/family.h): `prob passage` (when and
// through which line the general problem's motion first leaves its band)
// and `prob ddm` (the diffusion model of decisions), and batch rows of both
// kinds: a density, its log, the distribution function or its complement
// per side, on the double-precision engine.
#include <CLI/CLI.hpp>
#include <cmath>

#include "api/bcross.h"
#include "calc/family.h"

namespace bcross::calc {
namespace {

// Answers requests about which side a motion leaves through and when, for two kinds that share one
// list of columns. PassageCommand turns the typed options into a Row of names and texts; Reader
// takes such texts by column, whether typed or from a batch, builds the library's problem and
// calls one of four functions on it. The enum Field is the common index of columns, options and
// texts. Both classes tell the kinds apart by the first letter of the name, 'd' for ddm. A faulty
// request comes back as a message, while an error of the computation goes into the Outcome.
constexpr KindEntry kPassageKinds[] = {
    {"passage", true, Kind::wiener, true, true, false,
     "the first passage of x + m*t + s*W(t) out of lower(t) < X < upper(t), double precision only",
     "t,side", "", ""},
    {"ddm", true, Kind::wiener, true, false, false,
     "the diffusion model of decisions, double precision only", "t,response,a,v,w", "", ""},
};

// The order carries meaning: kA to kSt0 and kDrift to kStart are read in loops beside arrays of
// pointers, each line's slope comes right after its intercept, and row() selects a kind's columns
// by ranges. A new field has to fit all of these, and kColumns and kOptions as well.
enum Field {
  kOf,
  kT,
  kSide,
  kResponse,
  kA,
  kV,
  kW,
  kT0,
  kSv,
  kSw,
  kSt0,
  kLowerC,
  kLowerD,
  kUpperC,
  kUpperD,
  kDrift,
  kScale,
  kStart,
  kFields
};

// The model's a is the column A of the other kinds (names are read in any case).
constexpr const char* kColumns[kFields] = {
    "of", "t",   "side",    "response", "A",       "v",       "w",     "t0",    "sv",
    "sw", "st0", "lower_c", "lower_d",  "upper_c", "upper_d", "drift", "scale", "start"};
// --lower and --upper stand twice because one option gives both intercept and slope; a message
// about either number then names the option that was typed.
constexpr const char* kOptions[kFields] = {"--of",    "-t",      "--side",  "--response", "-a",
                                           "-v",      "-w",      "--t0",    "--sv",       "--sw",
                                           "--st0",   "--lower", "--lower", "--upper",    "--upper",
                                           "--drift", "--scale", "--start"};

// The index is the `part` number that read_part() finds and part_of() switches on, so the two
// orders have to agree.
constexpr const char* kParts[] = {"density", "log-density", "distribution", "survival"};

// A double as typed; "inf" where `infinite` allows it.
bool read_number(std::string_view text, bool infinite, double& into) {
  if (infinite && names_infinity(text)) {
    into = HUGE_VAL;
    return true;
  }
  return parse_number(text, into) == NumberStatus::kNumber;
}

// One of the four parts of a side.
FirstPassageValue part_of(int part, const auto& problem, Boundary side, double t) {
  // The auto parameter makes this a template: the same four calls serve DecisionParameters and
  // GeneralProblem, and overloading picks the library function. Part 3, survival, is the default
  // branch.
  switch (part) {
    case 0: return density(problem, side, t);
    case 1: return log_density(problem, side, t);
    case 2: return distribution(problem, side, t);
    default: return survival(problem, side, t);
  }
}

// The reading of one request.
class Reader {
 public:
  // Keeps a reference, so the fields have to outlive the Reader, and fields.kind must not be null.
  Reader(const Fields& fields) : fields_(fields), model_(fields.kind->name[0] == 'd') {}

  std::string answer(Outcome& outcome) {
    int part = 0;
    Boundary side = Boundary::upper;
    double t = 0.0;
    FirstPassageValue v;
    // Each step runs only while e is still empty, so the first fault is the one reported, and the
    // outcome stays untouched until everything has been read.
    std::string e = read_part(part);
    if (e.empty()) e = read_side(side);
    if (e.empty()) e = number(kT, t, true);
    if (e.empty()) e = model_ ? model_value(part, side, t, v) : general_value(part, side, t, v);
    if (!e.empty()) return e;
    outcome.precise = true;
    // An error of the computation does not make the request faulty: it travels in the outcome, and
    // the returned message stays empty.
    outcome.error = static_cast<INTEGER>(v.error);
    outcome.exact = v.value;
    return {};
  }

 private:
  std::string_view text(int f) const { return fields_.texts[f]; }
  const char* name(int f) const { return fields_.command_line ? kOptions[f] : kColumns[f]; }

  // The part named by `of` (an index of kParts); empty is the density.
  std::string read_part(int& part) const {
    part = 0;
    while (part < 4 && !text(kOf).empty() && text(kOf) != kParts[part]) ++part;
    // part is 4 when no name matched; the loop tests the bound first and so never reads beyond
    // kParts.
    if (part < 4) return {};
    return std::string(name(kOf)) + ": '" + std::string(text(kOf)) +
           "' is not one of density, log-density, distribution, survival";
  }

  // The side (the model's response) through which the motion leaves.
  std::string read_side(Boundary& side) const {
    const int f = model_ ? kResponse : kSide;
    // An empty text fails here as well, so the side has no default. The comparison is exact, in
    // lower case.
    if (text(f) != "upper" && text(f) != "lower")
      return std::string(name(f)) + ": '" + std::string(text(f)) + "' is not upper or lower";
    side = text(f) == "upper" ? Boundary::upper : Boundary::lower;
    return {};
  }

  // The model's part: a, v and w required, t0, sv, sw and st0 0 by default.
  std::string model_value(int part, Boundary side, double t, FirstPassageValue& v) const {
    DecisionParameters m;
    // Listed in the order of the enum from kA, so that f - kA finds the member: kT0 is 3 places
    // after kA and lands in m.t0. The condition f > kW makes the last four optional.
    double* into[] = {&m.a, &m.v, &m.w, &m.t0, &m.sv, &m.sw, &m.st0};
    for (int f = kA; f <= kSt0; ++f)
      if (std::string e = number(f, *into[f - kA], f > kW); !e.empty()) return e;
    v = part_of(part, m, side, t);
    return {};
  }

  // The general motion's part: drift, scale and start by default as
  // GeneralProblem's, at least one line.
  std::string general_value(int part, Boundary side, double t, FirstPassageValue& v) const {
    GeneralProblem g;
    double* into[] = {&g.drift, &g.scale, &g.start};
    for (int f = kDrift; f <= kStart; ++f)
      if (std::string e = number(f, *into[f - kDrift], true); !e.empty()) return e;
    if (std::string e = line(kLowerC, g.lower); !e.empty()) return e;
    if (std::string e = line(kUpperC, g.upper); !e.empty()) return e;
    // row() makes a similar check on the options and words it with their names; here the names are
    // those of the columns.
    if (!g.lower && !g.upper) return "a line is needed: lower_c or upper_c";
    v = part_of(part, g, side, t);
    return {};
  }

  // A number of the request; empty keeps the default where `optional`
  // (t may be inf).
  std::string number(int f, double& into, bool optional) const {
    // t is required even though answer() passes true for `optional`. For the other optional fields
    // an empty text returns without touching `into`, which is how the defaults of the library's
    // structures survive.
    if (text(f).empty()) return optional && f != kT ? "" : std::string(name(f)) + " is missing";
    if (!read_number(text(f), f == kT, into))
      return std::string(name(f)) + ": '" + std::string(text(f)) + "' is not a number";
    return {};
  }

  // A line is there when its intercept is given; an empty slope is 0.
  std::string line(int c, std::optional<Line>& into) const {
    if (text(c).empty()) {
      // With both texts empty there is no line on this side, which is no error, and `into` stays
      // empty. A slope alone is refused: lower_d without lower_c reports the intercept as missing.
      if (text(c + 1).empty()) return {};
      return std::string(name(c)) + " is missing (" + name(c + 1) + " is given)";
    }
    Line l;
    if (std::string e = number(c, l.c, false); !e.empty()) return e;
    if (std::string e = number(c + 1, l.d, true); !e.empty()) return e;
    // Set only after both numbers have been read, so a failure leaves no half-read line behind.
    into = l;
    return {};
  }

  const Fields& fields_;
  bool model_;
};

// Gives Reader the signature that Family::answer asks for. The log is ignored because the
// double-precision engine reports nothing.
std::string answer(const Fields& fields, ReportLog*, Outcome& outcome) {
  return Reader(fields).answer(outcome);
}

// ---------------------------------------------------------------------------
// The command line.

constexpr const char* kPassageFooter =
    "\nThe first passage of X = start + drift*t + scale*W(t) out of lower(t) < X < upper(t): the\n"
    "density of the time tau through --side, its log, F(t) = P{tau <= t, through the side}\n"
    "(distribution) or S(t) = P{t < tau < inf, through the side} (survival).\n"
    "A line is 'c,d' (c + d*t) or 'c' (constant); at least one of --lower and --upper.\n"
    "--format plain|csv|json may stand anywhere (see 'bcross-calc --help').\n";

constexpr const char* kModelFooter =
    "\nThe diffusion model of decisions: the evidence starts at w*a between 0 and a, drifts at v\n"
    "(unit diffusion coefficient); the response is the boundary hit (upper at a, lower at 0),\n"
    "the response time the passage time plus t0. Between trials the drift varies as\n"
    "N(v, sv^2), the start uniformly over w +- sw/2, t0 uniformly over [t0, t0 + st0].\n"
    "--of: the density of (t, response), its log, F(t) = P{response, RT <= t} (distribution)\n"
    "or S(t) = P{response, t < RT} (survival).\n"
    "--format plain|csv|json may stand anywhere (see 'bcross-calc --help').\n";

// CLI11 keeps references to the strings in text_ and fills them during parsing, so the object must
// stay at its address from construction until then; command() puts it on the heap for its whole
// life. Numbers stay text here and are checked by Reader, under the same rules as a batch row.
class PassageCommand final : public Command {
 public:
  PassageCommand(CLI::App& app, const KindEntry& kind) : kind_(kind), model_(kind.name[0] == 'd') {
    add(app, kT, model_ ? "the response time t (inf allowed)" : "the time t (inf allowed)")
        ->required();
    add(app, model_ ? kResponse : kSide,
        model_ ? "the response: upper or lower" : "the line: upper or lower")
        ->required()
        ->check(CLI::IsMember({"upper", "lower"}))
        ->type_name("SIDE");
    add(app, kOf, "density (the default), log-density, distribution or survival")
        ->check(CLI::IsMember({kParts[0], kParts[1], kParts[2], kParts[3]}))
        ->type_name("PART");
    if (model_) {
      add(app, kA, "boundary separation a > 0")->required();
      add(app, kV, "drift v")->required();
      add(app, kW, "relative start w in (0, 1)")->required();
      add(app, kT0, "non-decision time t0 >= 0 (default 0)");
      add(app, kSv, "drift variability sv >= 0 (default 0)");
      add(app, kSw, "start variability sw >= 0 (default 0)");
      add(app, kSt0, "non-decision time variability st0 >= 0 (default 0)");
    } else {
      add(app, kLowerC, "the lower line c1 + d1*t")->type_name("C,D");
      add(app, kUpperC, "the upper line c2 + d2*t")->type_name("C,D");
      add(app, kDrift, "drift m (default 0)");
      add(app, kScale, "scale s > 0 (default 1)");
      add(app, kStart, "start x (default 0)");
    }
  }

  std::string row(Row& row) const override {
    std::string texts[kFields];
    for (int f = 0; f < kFields; ++f) texts[f] = text_[f];
    // The default is written out so that the record names the part that was computed instead of
    // showing an empty field.
    if (texts[kOf].empty()) texts[kOf] = kParts[0];
    // the defaults shown where not given
    for (int f : {kT0, kSv, kSw, kSt0, kDrift, kStart})
      if (texts[f].empty()) texts[f] = "0";
    if (texts[kScale].empty()) texts[kScale] = "1";
    if (!model_) {
      if (!given(kLowerC) && !given(kUpperC))
        return "at least one of --lower and --upper is needed";
      for (int c : {kLowerC, kUpperC}) {
        const std::size_t comma = text_[c].find(',');
        if (!given(c)) continue;
        // "1.5,-0.2" gives the intercept 1.5 and the slope -0.2; "1.5" alone gets the slope 0.
        // Only the first comma splits, and whatever follows it is left for Reader to judge.
        texts[c] = text_[c].substr(0, comma);
        texts[c + 1] = comma == std::string::npos ? "0" : text_[c].substr(comma + 1);
      }
    }
    row.add("kind", kind_.name);
    for (int f = 0; f < kFields; ++f) {
      // The model owns the columns from `of` to st0 except side; the passage owns of, t and side
      // and everything from lower_c on. That makes ten columns for either kind and drops the
      // defaults filled in above for fields of the other one.
      const bool own = model_ ? (f <= kSt0 && f != kSide) : (f <= kSide || f >= kLowerC);
      if (own) row.add(kColumns[f], std::string(trim(texts[f])));
    }
    return {};
  }

 private:
  // The type name NUMBER is only a start: the constructor replaces it for options that take a word
  // or a pair. Keeping the pointer lets given() ask later whether the option was typed.
  CLI::Option* add(CLI::App& app, int f, const char* help) {
    option_[f] = app.add_option(kOptions[f], text_[f], help)->type_name("NUMBER");
    return option_[f];
  }
  // The pointer is null for an option the constructor did not add for this kind, hence the first
  // test.
  bool given(int f) const { return option_[f] && option_[f]->count() > 0; }

  // A reference to the caller's row of the table, which has to outlive the command.
  const KindEntry& kind_;
  bool model_;
  CLI::Option* option_[kFields] = {};
  std::string text_[kFields];
};

// The flag for solve is ignored: the options depend on the kind alone.
std::unique_ptr<Command> command(CLI::App& app, const KindEntry& kind, bool) {
  return std::make_unique<PassageCommand>(app, kind);
}

std::string footer(const KindEntry& kind, bool) {
  return kind.name[0] == 'd' ? kModelFooter : kPassageFooter;
}

}  // namespace

// The values follow the order of Family's members. A const at namespace scope is local to its file
// by default; the extern declaration in calc/family.h is what lets kFamilies refer to this one.
const Family kPassageFamily{kPassageKinds,
                            kColumns,
                            answer,
                            command,
                            footer,
                            "the first passage has the double-precision engine only: leave out "
                            "--engine single"};

}  // namespace bcross::calc
