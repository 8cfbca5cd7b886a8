// bcross-calc's first-passage commands (calc/first_passage.h): the options
// read as doubles, the value made through the library and written as the
// shortest decimal that reads back as the same double.
#include "calc/first_passage.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <optional>
#include <vector>

#include "api/bcross.h"
#include "calc/general.h"

namespace bcross::calc {
namespace {

constexpr const char* kParts[] = {"density", "log-density", "distribution", "survival"};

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

int usage(const std::string& text, const std::string& command) {
  message(text);
  message("see 'bcross-calc " + command + " --help'");
  return 2;
}

bool given(const CLI::App* app, const char* name) { return app->get_option(name)->count() > 0; }

// The part's number, 0 to 3 in kParts, or -1.
int part_number(std::string_view of) {
  for (int i = 0; i < 4; ++i)
    if (of == kParts[i]) return i;
  return -1;
}

// One of the four parts of a side.
FirstPassageValue part_of(int part, const auto& problem, Boundary side, double t) {
  switch (part) {
    case 0: return density(problem, side, t);
    case 1: return log_density(problem, side, t);
    case 2: return distribution(problem, side, t);
    default: return survival(problem, side, t);
  }
}

}  // namespace

PassageCommands::PassageCommands(CLI::App* prob) {
  for (int i = 0; i < 2; ++i) {
    Command& c = commands_[i];
    c.model = i == 1;
    c.app = prob->add_subcommand(
        c.model ? "ddm" : "passage",
        c.model ? "the diffusion model of decisions: a response time's density or distribution"
                : "the first passage of a Brownian motion out of its band: when, and through "
                  "which line");
    c.app->fallthrough();
    c.app->footer(c.model ? kModelFooter : kPassageFooter);
    c.app
        ->add_option("-t", c.t,
                     c.model ? "the response time t (inf allowed)" : "the time t (inf allowed)")
        ->required()
        ->type_name("NUMBER");
    c.app
        ->add_option(c.model ? "--response" : "--side", c.side,
                     c.model ? "the response: upper or lower" : "the line: upper or lower")
        ->required()
        ->check(CLI::IsMember({"upper", "lower"}))
        ->type_name("SIDE");
    c.app->add_option("--of", c.of, "density (the default), log-density, distribution or survival")
        ->check(CLI::IsMember({kParts[0], kParts[1], kParts[2], kParts[3]}))
        ->type_name("PART");
    if (c.model) {
      c.app->add_option("-a", c.a, "boundary separation a > 0")->required()->type_name("NUMBER");
      c.app->add_option("-v", c.v, "drift v")->required()->type_name("NUMBER");
      c.app->add_option("-w", c.w, "relative start w in (0, 1)")->required()->type_name("NUMBER");
      c.app->add_option("--t0", c.t0, "non-decision time t0 >= 0 (default 0)")->type_name("NUMBER");
      c.app->add_option("--sv", c.sv, "drift variability sv >= 0 (default 0)")->type_name("NUMBER");
      c.app->add_option("--sw", c.sw, "start variability sw >= 0 (default 0)")->type_name("NUMBER");
      c.app->add_option("--st0", c.st0, "non-decision time variability st0 >= 0 (default 0)")
          ->type_name("NUMBER");
    } else {
      c.app->add_option("--lower", c.lower, "the lower line c1 + d1*t")->type_name("C,D");
      c.app->add_option("--upper", c.upper, "the upper line c2 + d2*t")->type_name("C,D");
      c.app->add_option("--drift", c.drift, "drift m (default 0)")->type_name("NUMBER");
      c.app->add_option("--scale", c.scale, "scale s > 0 (default 1)")->type_name("NUMBER");
      c.app->add_option("--start", c.start, "start x (default 0)")->type_name("NUMBER");
    }
  }
}

bool PassageCommands::parsed() const {
  return commands_[0].app->parsed() || commands_[1].app->parsed();
}

std::string PassageCommands::command() const {
  for (const Command& c : commands_)
    if (c.app->parsed()) return std::string("prob ") + c.app->get_name() + " ";
  return {};
}

int PassageCommands::run(Format format) const {
  for (const Command& c : commands_)
    if (c.app->parsed()) return run(c, format);
  return 2;
}

int PassageCommands::run(const Command& c, Format format) const {
  const std::string command = "prob " + c.app->get_name();
  struct Value {
    const std::string* text;
    const char* name;
    double* into;
    bool infinite;
  };
  double t = 0.0;
  DecisionParameters m;
  GeneralProblem g;
  std::vector<Value> values{{&c.t, "-t", &t, true}};
  if (c.model) {
    values.insert(values.end(), {{&c.a, "-a", &m.a, false},
                                 {&c.v, "-v", &m.v, false},
                                 {&c.w, "-w", &m.w, false},
                                 {&c.t0, "--t0", &m.t0, false},
                                 {&c.sv, "--sv", &m.sv, false},
                                 {&c.sw, "--sw", &m.sw, false},
                                 {&c.st0, "--st0", &m.st0, false}});
  } else {
    values.insert(values.end(), {{&c.drift, "--drift", &g.drift, false},
                                 {&c.scale, "--scale", &g.scale, false},
                                 {&c.start, "--start", &g.start, false}});
  }
  for (const Value& v : values) {
    if (!given(c.app, v.name)) continue;
    const auto x = number(*v.text, v.infinite);
    if (!x) return usage(std::string(v.name) + " must be a number, not '" + *v.text + "'", command);
    *v.into = *x;
  }
  if (!c.model) {
    const bool has_lower = given(c.app, "--lower"), has_upper = given(c.app, "--upper");
    if (!has_lower && !has_upper)
      return usage("at least one of --lower and --upper is needed", command);
    if (has_lower)
      if (const std::string e = read_line(c.lower, "lower", -1, g.lower); !e.empty())
        return usage(e, command);
    if (has_upper)
      if (const std::string e = read_line(c.upper, "upper", -1, g.upper); !e.empty())
        return usage(e, command);
  }
  const Boundary side = c.side == "upper" ? Boundary::upper : Boundary::lower;
  const int part = part_number(c.of);
  const FirstPassageValue r = c.model ? part_of(part, m, side, t) : part_of(part, g, side, t);
  Output out;
  if (format == Format::kPlain) {
    if (r.ok()) out.add(shortest(r.value) + "\n");
  } else {
    // The schema: the kind, the part, the request's numbers (a line's
    // intercept and slope as numbers of their own; empty for a line not
    // given), then result, error_estimate (the quadratures'), error, message.
    std::vector<RecordField> fields{{"kind", c.app->get_name(), false},
                                    {"of", c.of, false},
                                    {"t", shortest(t), true},
                                    {c.model ? "response" : "side", c.side, false}};
    if (c.model) {
      for (const auto& [name, x] : {std::pair{"a", m.a},
                                    {"v", m.v},
                                    {"w", m.w},
                                    {"t0", m.t0},
                                    {"sv", m.sv},
                                    {"sw", m.sw},
                                    {"st0", m.st0}})
        fields.push_back({name, shortest(x), true});
    } else {
      for (const auto& [line, c_name, d_name] :
           {std::tuple{&g.lower, "lower_c", "lower_d"}, {&g.upper, "upper_c", "upper_d"}}) {
        fields.push_back({c_name, *line ? shortest((*line)->c) : "", true});
        fields.push_back({d_name, *line ? shortest((*line)->d) : "", true});
      }
      for (const auto& [name, x] :
           {std::pair{"drift", g.drift}, {"scale", g.scale}, {"start", g.start}})
        fields.push_back({name, shortest(x), true});
    }
    fields.push_back({"result", r.ok() ? shortest(r.value) : "", true});
    fields.push_back({"error_estimate", r.ok() ? shortest(r.error_estimate) : "", true});
    fields.push_back({"error", r.ok() ? "" : std::to_string(r.error), true});
    fields.push_back({"message", r.ok() ? "" : error_text(r.error, true), false});
    add_record(out, fields, format);
  }
  out.flush();
  if (r.ok()) return 0;
  message(std::to_string(r.error) + ": " + error_text(r.error, true));
  return 1;
}

// ---------------------------------------------------------------------------
// The batch.

int* PassageColumns::find(std::string_view name) {
  struct Named {
    const char* name;
    int PassageColumns::*column;
  };
  static constexpr Named kColumns[] = {
      {"of", &PassageColumns::of},     {"t", &PassageColumns::t},
      {"side", &PassageColumns::side}, {"response", &PassageColumns::response},
      {"v", &PassageColumns::v},       {"w", &PassageColumns::w},
      {"t0", &PassageColumns::t0},     {"sv", &PassageColumns::sv},
      {"sw", &PassageColumns::sw},     {"st0", &PassageColumns::st0},
  };
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Named& n : kColumns)
    if (lower == n.name) return &(this->*n.column);
  return nullptr;
}

bool passage_kind(std::string_view name, bool& model) {
  std::string lower(trim(name));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  model = lower == "ddm";
  return model || lower == "passage";
}

std::string read_passage(bool model, const std::string_view (&texts)[10], PassageRequest& request) {
  static constexpr const char* kPassageNames[10] = {
      "of", "t", "side", "lower_c", "lower_d", "upper_c", "upper_d", "drift", "scale", "start"};
  static constexpr const char* kModelNames[10] = {"of", "t",  "response", "A",  "v",
                                                  "w",  "t0", "sv",       "sw", "st0"};
  const char* const* names = model ? kModelNames : kPassageNames;
  request = PassageRequest{};
  request.model = model;
  request.part = texts[0].empty() ? 0 : part_number(texts[0]);
  if (request.part < 0)
    return "of: '" + std::string(texts[0]) +
           "' is not one of density, log-density, distribution, survival";
  if (texts[2] != "upper" && texts[2] != "lower")
    return std::string(names[2]) + ": '" + std::string(texts[2]) + "' is not upper or lower";
  request.side = texts[2] == "upper" ? Boundary::upper : Boundary::lower;
  DecisionParameters& m = request.parameters;
  GeneralProblem& g = request.problem;
  double* model_values[] = {&m.a, &m.v, &m.w, &m.t0, &m.sv, &m.sw, &m.st0};
  double* passage_values[] = {nullptr, nullptr, nullptr, nullptr, &g.drift, &g.scale, &g.start};
  for (int i = 1; i < 10; ++i) {
    if (i == 2) continue;
    double* into = i == 1 ? &request.t : model ? model_values[i - 3] : passage_values[i - 3];
    const bool needed = i == 1 || (model && i <= 5);
    if (texts[i].empty()) {
      if (needed) return std::string(names[i]) + " is missing";
      continue;
    }
    if (!into) continue;  // a line's number, read below
    const auto v = number(texts[i], i == 1);
    if (!v) return std::string(names[i]) + ": '" + std::string(texts[i]) + "' is not a number";
    *into = *v;
  }
  if (model) return {};
  // A line is there when its intercept is given; an empty slope is 0.
  for (int c = 3; c <= 5; c += 2) {
    if (texts[c].empty()) {
      if (!texts[c + 1].empty())
        return std::string(names[c]) + " is missing (" + names[c + 1] + " is given)";
      continue;
    }
    Line line;
    for (int i : {c, c + 1}) {
      if (texts[i].empty()) continue;
      const auto v = number(texts[i]);
      if (!v) return std::string(names[i]) + ": '" + std::string(texts[i]) + "' is not a number";
      (i == c ? line.c : line.d) = *v;
    }
    (c == 3 ? g.lower : g.upper) = line;
  }
  if (!g.lower && !g.upper) return "a line is needed: lower_c or upper_c";
  return {};
}

Outcome evaluate(const PassageRequest& request) {
  const FirstPassageValue v =
      request.model ? part_of(request.part, request.parameters, request.side, request.t)
                    : part_of(request.part, request.problem, request.side, request.t);
  Outcome outcome;
  outcome.precise = true;
  outcome.error = static_cast<INTEGER>(v.error);
  outcome.exact = v.value;
  outcome.complement = 0.0;
  return outcome;
}

}  // namespace bcross::calc
