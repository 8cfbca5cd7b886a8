// bcross-calc's commands for the general problem (calc/general.h): the
// options read as doubles, the request made through the library on the
// double-precision engine, and the value written as the shortest decimal
// that reads back as the same double.
#include "calc/general.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "api/bcross.h"
#include "calc/records.h"

namespace bcross::calc {
namespace {

constexpr const char* kGeneralFooter =
    "\nA line is 'c,d' (c + d*t) or 'c' (constant); at least one of --lower and --upper.\n"
    "In a solve, the number the solve finds is left empty: --upper=,0.2 for the intercept,\n"
    "--upper=1.5, for the slope; -A or -B is left out when it is the unknown.\n"
    "--format plain|csv|json may stand anywhere (see 'bcross-calc --help').\n";

}  // namespace

// A double as typed: the whole text (blanks around it aside) a decimal
// number; "inf" only where `infinite` allows it.
std::optional<double> number(std::string_view text, bool infinite) {
  text = trim(text);
  if (infinite && (text == "inf" || text == "+inf" || text == "infinity")) return HUGE_VAL;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::string shortest(double v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

// A line's text: 'c,d' or 'c'. With `open` (0 the intercept, 1 the slope) that
// number must be empty: the solve finds it.
std::string read_line(const std::string& text, const char* name, int open,
                      std::optional<Line>& line) {
  const std::size_t comma = text.find(',');
  const std::string_view c = std::string_view(text).substr(0, comma);
  const std::string_view d =
      comma == std::string::npos ? std::string_view() : std::string_view(text).substr(comma + 1);
  Line l;
  const std::string_view parts[2] = {c, d};
  for (int i = 0; i < 2; ++i) {
    if (i == open) {
      if (!trim(parts[i]).empty())
        return std::string("--") + name + ": leave the " + (i == 0 ? "intercept" : "slope") +
               " empty, the solve finds it";
      continue;
    }
    // a constant: one number, or the intercept solved for and no slope
    if (i == 1 && (comma == std::string::npos || (open == 0 && trim(d).empty()))) break;
    const auto v = number(parts[i]);
    if (!v)
      return std::string("--") + name + " must be 'c,d' or 'c' with numbers, not '" + text + "'";
    (i == 0 ? l.c : l.d) = *v;
  }
  if (open == 1 && comma == std::string::npos)
    return std::string("--") + name + ": leave the slope empty ('c,'), the solve finds it";
  line = l;
  return {};
}

namespace {

int usage(const std::string& text, const std::string& command) {
  message(text);
  message("see 'bcross-calc " + command + " --help'");
  return 2;
}

}  // namespace

// ---------------------------------------------------------------------------
// The batch.

int* GeneralColumns::find(std::string_view name) {
  struct Named {
    const char* name;
    int GeneralColumns::*column;
  };
  static constexpr Named kColumns[] = {
      {"lower_c", &GeneralColumns::lower_c}, {"lower_d", &GeneralColumns::lower_d},
      {"upper_c", &GeneralColumns::upper_c}, {"upper_d", &GeneralColumns::upper_d},
      {"drift", &GeneralColumns::drift},     {"scale", &GeneralColumns::scale},
      {"start", &GeneralColumns::start},     {"end", &GeneralColumns::end},
      {"horizon", &GeneralColumns::horizon}, {"q", &GeneralColumns::Q},
  };
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Named& n : kColumns)
    if (lower == n.name) return &(this->*n.column);
  return nullptr;
}

bool general_kind(std::string_view name, bool& pinned) {
  const KindEntry* entry = find_kind_entry(name);
  if (!entry || !entry->general) return false;
  pinned = entry->bridge;
  return true;
}

namespace {

const KindEntry& general_entry(bool pinned) {
  for (const KindEntry& k : kKindTable)
    if (k.general && k.bridge == pinned) return k;
  return kKindTable[0];
}

std::string unknown_list(bool pinned) { return spoken(general_entry(pinned).precise_unknowns); }

}  // namespace

std::string read_general(bool pinned, std::string_view solve_for,
                         const std::string_view (&texts)[13], GeneralRequest& request) {
  enum {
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
  static constexpr const char* kNames[13] = {"A",       "B",       "P",       "Q",     "lower_c",
                                             "lower_d", "upper_c", "upper_d", "drift", "scale",
                                             "start",   "end",     "horizon"};
  request = GeneralRequest{};
  GeneralProblem& g = request.problem;
  g.pinned = pinned;
  // The field the solve finds is not read.
  int open = -1;
  if (!solve_for.empty()) {
    std::string name(solve_for);
    for (char& c : name)
      c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "a" || name == "b") name[0] = static_cast<char>(name[0] - 'a' + 'A');
    if (!parse_unknown(name, request.unknown) ||
        !list_holds(general_entry(pinned).precise_unknowns, name))
      return "'" + std::string(solve_for) + "' is not one of " + unknown_list(pinned);
    request.solve = true;
    static constexpr int kField[] = {kLowerC, kLowerD, kUpperC, kUpperD, kA, kB, kDrift};
    open = kField[static_cast<int>(request.unknown)];
  }
  auto read = [&](int i, double& into) -> std::string {
    const auto v = number(texts[i], i == kB && !pinned);
    if (!v) return std::string(kNames[i]) + ": '" + std::string(texts[i]) + "' is not a number";
    into = *v;
    return {};
  };
  double* values[13] = {&g.A,    &g.B,     nullptr,  nullptr,  nullptr, nullptr,   nullptr,
                        nullptr, &g.drift, &g.scale, &g.start, &g.end,  &g.horizon};
  for (int i = 0; i < 13; ++i) {
    if (!values[i] || i == open) continue;
    if ((i == kDrift && pinned) || ((i == kEnd || i == kHorizon) && !pinned)) continue;
    if (texts[i].empty()) {
      if (i == kA || i == kB) return std::string(kNames[i]) + " is missing";
      continue;
    }
    if (std::string e = read(i, *values[i]); !e.empty()) return e;
  }
  // A line is there when a number of it is given or solved for.
  for (int c = kLowerC; c <= kUpperC; c += 2) {
    const int d = c + 1;
    if (texts[c].empty() && texts[d].empty() && open != c && open != d) continue;
    Line line;
    if (open != c) {
      if (texts[c].empty())
        return std::string(kNames[c]) + " is missing (" + kNames[d] + " is given)";
      if (std::string e = read(c, line.c); !e.empty()) return e;
    }
    if (open != d && !texts[d].empty())
      if (std::string e = read(d, line.d); !e.empty()) return e;
    (c == kLowerC ? g.lower : g.upper) = line;
  }
  if (!g.lower && !g.upper) return "a line is needed: lower_c or upper_c";
  if (request.solve) {
    const bool p = !texts[kP].empty(), q = !texts[kQ].empty();
    if (p == q) return p ? "give one of P and Q" : "P (or Q) is missing";
    const int t = p ? kP : kQ;
    if (std::string e = read(t, request.target); !e.empty()) return e;
    if (!(request.target >= 0.0 && request.target <= 1.0))
      return std::string(kNames[t]) + " must lie in [0, 1]";
    request.crossing_target = q;
  }
  return {};
}

Outcome evaluate(const GeneralRequest& request) {
  const Options options = precise_options(request.crossing_target);
  return precise_outcome(request.solve
                             ? solve(request.unknown, request.target, request.problem, options)
                             : probability(request.problem, options));
}

// ---------------------------------------------------------------------------
// The command line.

GeneralCommands::GeneralCommands(CLI::App* prob, CLI::App* solve) {
  for (int i = 0; i < 4; ++i) {
    Command& c = commands_[i];
    c.solve = i >= 2;
    c.pinned = i % 2 == 1;
    CLI::App* parent = c.solve ? solve : prob;
    c.app = parent->add_subcommand(
        general_entry(c.pinned).name,
        c.pinned ? "a Brownian bridge from --start at 0 to --end at --horizon, between two lines"
                 : "a Brownian motion --start + --drift*t + --scale*W(t), between two lines");
    c.app->fallthrough();
    c.app->footer(kGeneralFooter);
    c.app->add_option("-A", c.A, "window start A, 0 <= A <= B")->type_name("NUMBER");
    c.app->add_option("-B", c.B, c.pinned ? "window end B, B <= T" : "window end B (inf allowed)")
        ->type_name("NUMBER");
    c.app->add_option("--lower", c.lower, "the lower line c1 + d1*t")->type_name("C,D");
    c.app->add_option("--upper", c.upper, "the upper line c2 + d2*t")->type_name("C,D");
    if (!c.pinned)
      c.app->add_option("--drift", c.drift, "drift m (default 0)")->type_name("NUMBER");
    c.app->add_option("--scale", c.scale, "scale s > 0 (default 1)")->type_name("NUMBER");
    c.app->add_option("--start", c.start, "start x (default 0)")->type_name("NUMBER");
    if (c.pinned) {
      c.app->add_option("--end", c.end, "pinned end y (default 0)")->type_name("NUMBER");
      c.app->add_option("--horizon", c.horizon, "the time T of the pinned end (default 1)")
          ->type_name("NUMBER");
    }
    if (c.solve) {
      c.app->add_option("--for", c.unknown, unknown_list(c.pinned))
          ->required()
          ->check(CLI::IsMember(names(general_entry(c.pinned).precise_unknowns)))
          ->type_name("NAME");
      c.app->add_option("-P", c.P, "the probability P of staying between the lines")
          ->type_name("NUMBER");
      c.app->add_option("-Q", c.Q, "the crossing probability Q = 1 - P")->type_name("NUMBER");
    } else {
      c.app->add_flag("--crossing", c.crossing, "print the crossing probability Q = 1 - P");
    }
  }
}

bool GeneralCommands::parsed() const {
  for (const Command& c : commands_)
    if (c.app->parsed()) return true;
  return false;
}

std::string GeneralCommands::command() const {
  for (const Command& c : commands_)
    if (c.app->parsed())
      return std::string(c.solve ? "solve " : "prob ") + general_entry(c.pinned).name + " ";
  return {};
}

int GeneralCommands::run(Format format, bool crossing) const {
  for (const Command& c : commands_)
    if (c.app->parsed()) return run(c, format, crossing || c.crossing);
  return 2;
}

int GeneralCommands::run(const Command& c, Format format, bool crossing) const {
  const std::string command =
      std::string(c.solve ? "solve " : "prob ") + general_entry(c.pinned).name;
  GeneralProblem g;
  g.pinned = c.pinned;
  GeneralUnknown unknown = GeneralUnknown::A;
  if (c.solve) parse_unknown(c.unknown, unknown);
  const auto open = [&](GeneralUnknown cu, GeneralUnknown du) {
    return !c.solve ? -1 : unknown == cu ? 0 : unknown == du ? 1 : -1;
  };
  // the window
  struct Value {
    const std::string& text;
    const char* name;
    double* into;
    bool needed;
    bool infinite;
  };
  const bool solve_A = c.solve && unknown == GeneralUnknown::A,
             solve_B = c.solve && unknown == GeneralUnknown::B;
  const Value values[] = {
      {c.A, "-A", &g.A, !solve_A, false},
      {c.B, "-B", &g.B, !solve_B, !c.pinned},
      {c.drift, "--drift", &g.drift, false, false},
      {c.scale, "--scale", &g.scale, false, false},
      {c.start, "--start", &g.start, false, false},
      {c.end, "--end", &g.end, false, false},
      {c.horizon, "--horizon", &g.horizon, false, false},
  };
  for (const Value& v : values) {
    const bool given = c.app->get_option_no_throw(v.name) && c.app->get_option(v.name)->count() > 0;
    if ((v.into == &g.A && solve_A) || (v.into == &g.B && solve_B)) {
      if (given) return usage(std::string(v.name) + " is what --for finds; leave it out", command);
      continue;
    }
    if (c.solve && unknown == GeneralUnknown::drift && v.into == &g.drift && given)
      return usage("--drift is what --for drift finds; leave it out", command);
    if (!given) {
      if (v.needed) return usage(std::string(v.name) + " is required", command);
      continue;
    }
    const auto x = number(v.text, v.infinite);
    if (!x) return usage(std::string(v.name) + " must be a number, not '" + v.text + "'", command);
    *v.into = *x;
  }
  const bool has_lower = c.app->get_option("--lower")->count() > 0,
             has_upper = c.app->get_option("--upper")->count() > 0;
  if (!has_lower && !has_upper)
    return usage("at least one of --lower and --upper is needed", command);
  if (has_lower) {
    const std::string e = read_line(
        c.lower, "lower", open(GeneralUnknown::lower_c, GeneralUnknown::lower_d), g.lower);
    if (!e.empty()) return usage(e, command);
  }
  if (has_upper) {
    const std::string e = read_line(
        c.upper, "upper", open(GeneralUnknown::upper_c, GeneralUnknown::upper_d), g.upper);
    if (!e.empty()) return usage(e, command);
  }
  Options options;
  options.engine = Engine::precise;
  double target = 0.0;
  if (c.solve) {
    const bool p = c.app->get_option("-P")->count() > 0, q = c.app->get_option("-Q")->count() > 0;
    if (p == q) return usage("give one of -P and -Q", command);
    const auto t = number(p ? c.P : c.Q);
    if (!t || *t < 0.0 || *t > 1.0)
      return usage(std::string(p ? "-P" : "-Q") + " must be a probability in [0, 1]", command);
    target = *t;
    options.crossing_target = q;
  }
  const Result r = c.solve ? solve(unknown, target, g, options) : probability(g, options);
  const double value = crossing ? r.complement : r.value;
  Output out;
  if (format == Format::kPlain) {
    if (r.ok()) out.add(shortest(value) + "\n");
  } else {
    // The schema of every record: the kind, the request's numbers (a line's
    // intercept and slope as numbers of their own, as the batch's columns),
    // then result, crossing, error, message, reports.
    auto number_or_empty = [](bool empty, double v) { return empty ? std::string() : shortest(v); };
    const auto line_fields = [&](const std::optional<Line>& l, GeneralUnknown cu, GeneralUnknown du,
                                 const char* c_name, const char* d_name) {
      const bool open_c = c.solve && unknown == cu, open_d = c.solve && unknown == du;
      return std::pair<RecordField, RecordField>{
          {c_name, number_or_empty(!l || open_c, l ? l->c : 0.0), true},
          {d_name, number_or_empty(!l || open_d, l ? l->d : 0.0), true}};
    };
    std::vector<RecordField> fields{{"kind", general_entry(c.pinned).name, false}};
    if (c.solve) fields.push_back({"for", c.unknown, false});
    fields.push_back({"A", number_or_empty(solve_A, g.A), true});
    fields.push_back({"B", number_or_empty(solve_B, g.B), true});
    for (const auto& [cf, df] : {line_fields(g.lower, GeneralUnknown::lower_c,
                                             GeneralUnknown::lower_d, "lower_c", "lower_d"),
                                 line_fields(g.upper, GeneralUnknown::upper_c,
                                             GeneralUnknown::upper_d, "upper_c", "upper_d")}) {
      fields.push_back(cf);
      fields.push_back(df);
    }
    if (!c.pinned)
      fields.push_back(
          {"drift", number_or_empty(c.solve && unknown == GeneralUnknown::drift, g.drift), true});
    fields.push_back({"scale", shortest(g.scale), true});
    fields.push_back({"start", shortest(g.start), true});
    if (c.pinned) {
      fields.push_back({"end", shortest(g.end), true});
      fields.push_back({"horizon", shortest(g.horizon), true});
    }
    if (c.solve) fields.push_back({options.crossing_target ? "Q" : "P", shortest(target), true});
    fields.push_back({"result", r.ok() ? shortest(r.value) : "", true});
    fields.push_back({"crossing", r.ok() && !c.solve ? shortest(r.complement) : "", true});
    fields.push_back({"error", r.ok() ? "" : std::to_string(r.error), true});
    fields.push_back({"message", r.ok() ? "" : error_text(r.error, true), false});
    fields.push_back({"reports", "0", true});  // the double-precision engine reports nothing
    add_record(out, fields, format);
  }
  out.flush();
  if (r.ok()) return 0;
  message(std::to_string(r.error) + ": " + error_text(r.error, true));
  return 1;
}

void add_record(Text& out, const std::vector<RecordField>& fields, Format format) {
  if (format == Format::kCsv) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) out.add(',');
      out.add(fields[i].name);
    }
    out.add('\n');
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) out.add(',');
      out.add_csv(fields[i].text);
    }
    out.add('\n');
    return;
  }
  nlohmann::ordered_json record;
  for (const RecordField& f : fields) {
    if (f.text.empty())
      record[f.name] = nullptr;
    else
      record[f.name] = f.number ? json_value(f.text) : nlohmann::ordered_json(f.text);
  }
  add_json_record(out, record);
}

}  // namespace bcross::calc
