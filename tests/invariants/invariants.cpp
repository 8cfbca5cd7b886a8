// The invariants of invariants.h, each over the public interface only.
#include "tests/invariants/invariants.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <tuple>
#include <utility>

namespace bcross {
namespace {

constexpr double kRelative = 1E-10;  // above the engine's 1E-12 for P and Q
constexpr double kFloor = 1E-290;    // below it the engine may give 0
constexpr double kSingle = 1E-5;
constexpr double kReproducedBySolver = 1E-9;  // precise/solve.cpp's kReproduced     // the single
                                              // engine is good to about 1E-6 absolute
constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string number(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

std::string pair(double c, double d) { return number(c) + "," + number(d); }

void add(std::vector<Finding>& out, const char* invariant, std::string command,
         std::string detail) {
  out.push_back({invariant, std::move(command), std::move(detail)});
}

// A call through the interface; an exception becomes a finding.
template <typename Call>
bool guarded(Call call, Result& r, const std::string& cmd, std::vector<Finding>& out) {
  try {
    r = call();
    return true;
  } catch (const std::exception& e) {
    add(out, "answer", cmd, std::string("exception: ") + e.what());
  } catch (...) {
    add(out, "answer", cmd, "an exception that is not a std::exception");
  }
  return false;
}

std::string values(const Result& r) {
  return "P=" + number(r.value) + " Q=" + number(r.complement) +
         " error=" + std::to_string(r.error);
}

// x <= y up to the tolerance of two engine values and the slack of the
// request's conditioning.
bool at_most(double x, double y, double slack) {
  return x <= y * (1.0 + kRelative) + kFloor + slack;
}

bool close(double x, double y, double relative, double floor) {
  return std::fabs(x - y) <= relative * std::max(std::fabs(x), std::fabs(y)) + floor;
}

void answer(const Result& r, const std::string& cmd, std::vector<Finding>& out) {
  if (r.error != 0) {
    if (!known_error(r.error)) add(out, "answer", cmd, "unknown error: " + values(r));
    return;
  }
  const double P = r.value, Q = r.complement;
  if (!std::isfinite(P) || !std::isfinite(Q)) return add(out, "answer", cmd, "NaN: " + values(r));
  if (P < 0.0 || P > 1.0 || Q < 0.0 || Q > 1.0)
    return add(out, "answer", cmd, "outside [0, 1]: " + values(r));
  // 1 - max is exact (Sterbenz); the min carries the relative accuracy.
  const double small = std::min(P, Q), large = std::max(P, Q);
  if (std::fabs(small - (1.0 - large)) > 1E-14 * small + 4 * DBL_EPSILON)
    add(out, "answer", cmd, "P + Q - 1 = " + number(P + Q - 1.0) + ": " + values(r));
}

bool valid_inputs(const GeneralProblem& g) {
  const auto line_ok = [](const std::optional<Line>& l) {
    return !l || (std::isfinite(l->c) && std::isfinite(l->d));
  };
  const bool common = line_ok(g.lower) && line_ok(g.upper) && std::isfinite(g.scale) &&
                      g.scale > 0.0 && std::isfinite(g.start) && std::isfinite(g.A) &&
                      !std::isnan(g.B);
  if (g.pinned) return common && std::isfinite(g.end) && std::isfinite(g.horizon) && g.horizon > 0;
  return common && std::isfinite(g.drift);
}

Result evaluate(const KindRequest& r, std::vector<Finding>& out) {
  Result res;
  res.error = -1;
  guarded([&] { return probability(r.kind, r.p, precise_options()); }, res, command(r), out);
  return res;
}

Result evaluate(const GeneralProblem& g, std::vector<Finding>& out) {
  Result res;
  res.error = -1;
  guarded([&] { return probability(g, precise_options()); }, res, command(g), out);
  return res;
}

// Widening the band (or shortening the window) from `narrow` to `wide`
// cannot lower P or raise Q.
void ordered(const Result& narrow, const Result& wide, double slack, const std::string& cmd_narrow,
             const std::string& cmd_wide, std::vector<Finding>& out) {
  if (narrow.error != 0 || wide.error != 0) return;
  if (at_most(narrow.value, wide.value, slack) &&
      at_most(wide.complement, narrow.complement, slack))
    return;
  add(out, "monotone", cmd_narrow,
      values(narrow) + "; a wider band or shorter window gives " + values(wide) + " at " +
          cmd_wide);
}

// The two-sided probability against each of its lines alone:
// max(Q_upper, Q_lower) <= Q_both <= Q_upper + Q_lower.
// Each value with the slack of its own conditioning (`slack` the band's,
// `up_slack` and `low_slack` its lines' alone).
void between(const Result& both, const Result& up, const Result& low, double slack, double up_slack,
             double low_slack, const std::string& cmd, std::vector<Finding>& out) {
  if (both.error != 0 || up.error != 0 || low.error != 0) return;
  const bool lower_bound = at_most(up.complement, both.complement, slack + up_slack) &&
                           at_most(low.complement, both.complement, slack + low_slack) &&
                           at_most(both.value, up.value, slack + up_slack) &&
                           at_most(both.value, low.value, slack + low_slack);
  const bool upper_bound =
      at_most(both.complement, up.complement + low.complement, slack + up_slack + low_slack);
  if (lower_bound && upper_bound) return;
  add(out, "lines", cmd,
      values(both) + "; upper line alone Q=" + number(up.complement) +
          ", lower line alone Q=" + number(low.complement));
}

bool two_sided(Kind k) { return k == Kind::wiener2 || k == Kind::line2 || k == Kind::bridge2; }
bool has_slope(Kind k) { return k == Kind::line || k == Kind::line2; }
bool is_bridge(Kind k) { return k == Kind::bridge || k == Kind::bridge2; }

Kind one_sided(Kind k) {
  switch (k) {
    case Kind::wiener2: return Kind::wiener;
    case Kind::line2: return Kind::line;
    case Kind::bridge2: return Kind::bridge;
    default: return k;
  }
}

GeneralProblem as_general(const KindRequest& r) {
  GeneralProblem g;
  g.pinned = is_bridge(r.kind);
  g.A = r.p.A;
  g.B = r.p.B;
  const double d = has_slope(r.kind) ? r.p.D : 0.0;
  g.upper = Line{r.p.C, d};
  if (two_sided(r.kind)) g.lower = Line{-r.p.C, -d};
  return g;
}

// The conditioning: how far P and Q move when the lines move by four
// roundings of their distance from the mean path over the window (a correct
// engine in double arithmetic may be that far off, however it is built), the
// band widened and narrowed.
template <typename Request, typename Shift>
double moved_by_rounding(const Request& r, const Result& at, Shift shift,
                         std::vector<Finding>& out) {
  if (at.error != 0) return 0.0;
  double slack = 0.0;
  for (const double sign : {1.0, -1.0}) {
    Request w = r;
    shift(w, sign);
    const Result m = evaluate(w, out);
    if (m.error == 0)
      slack =
          std::max({slack, std::fabs(m.value - at.value), std::fabs(m.complement - at.complement)});
  }
  return slack;
}

double rounding(double c, double d, double extra, double t) {
  const double far = std::isfinite(t) ? std::fabs(d) * t : 0.0;
  return 4 * DBL_EPSILON * (std::fabs(c) + far + extra);
}

double rounding_slack(const KindRequest& r, const Result& at, std::vector<Finding>& out) {
  const double d = has_slope(r.kind) ? r.p.D : 0.0;
  const double delta = rounding(r.p.C, d, 0.0, r.p.B);
  return moved_by_rounding(
      r, at, [&](KindRequest& w, double sign) { w.p.C += sign * delta; }, out);
}

double rounding_slack(const GeneralProblem& g, const Result& at, std::vector<Finding>& out) {
  const double path =
      g.pinned ? std::fabs(g.start) + std::fabs(g.end)
               : std::fabs(g.start) + (std::isfinite(g.B) ? std::fabs(g.drift) * g.B : 0.0);
  const auto shift = [&](GeneralProblem& w, double sign) {
    if (w.upper) w.upper->c += sign * rounding(w.upper->c, w.upper->d, path, g.B);
    if (w.lower) w.lower->c -= sign * rounding(w.lower->c, w.lower->d, path, g.B);
  };
  return moved_by_rounding(g, at, shift, out);
}

// P does not fall as the level or slope rises or the window shrinks.
void monotone(const KindRequest& r, const Result& at, double slack, std::vector<Finding>& out) {
  const double sd = std::sqrt(std::max(r.p.B, 1E-300));
  for (const double step : {1E-7, 0.1}) {
    KindRequest w = r;
    w.p.C = r.p.C + step * std::max(std::fabs(r.p.C), sd);
    ordered(at, evaluate(w, out), slack, command(r), command(w), out);
    if (has_slope(r.kind)) {
      w = r;
      w.p.D = r.p.D + step * std::max(std::fabs(r.p.D), 1.0 / sd);
      ordered(at, evaluate(w, out), slack, command(r), command(w), out);
    }
    w = r;
    w.p.B = r.p.A + (r.p.B - r.p.A) * (1.0 - step);
    ordered(at, evaluate(w, out), slack, command(r), command(w), out);
    w = r;
    w.p.A = r.p.A + (r.p.B - r.p.A) * step;
    ordered(at, evaluate(w, out), slack, command(r), command(w), out);
  }
}

// The kind and the same problem through the general interface.
void paths(const KindRequest& r, const Result& at, double slack, std::vector<Finding>& out) {
  if (at.error != 0 || !std::isfinite(r.p.B)) return;
  const GeneralProblem g = as_general(r);
  const Result other = evaluate(g, out);
  if (other.error != 0) return;
  if (close(at.value, other.value, kRelative, kFloor + slack) &&
      close(at.complement, other.complement, kRelative, kFloor + slack))
    return;
  add(out, "paths", command(r),
      values(at) + "; as a general problem " + values(other) + " at " + command(g));
}

float to_float(double x) {
  constexpr double big = FLT_MAX;
  return float(std::clamp(x, -big, big));
}

// The single engine holds levels and slopes in REAL (float) and forms sums
// of two of them there (c + d t along the line, 2c across the band): within
// a factor 4 of the REAL limit those sums overflow and its answer is no
// yardstick (C = -D = FLT_MAX over [0.99892, 1] gives P = 0 where 1/2 is
// right, the line falling to 0 at B). Its results are pinned bit for bit,
// so such levels are left out of the comparison.
bool near_real_limit(const Parameters& p) {
  const double along = p.D == 0.0 ? 0.0 : std::fabs(p.D) * std::max(p.B, 1.0);
  return !(std::max(std::fabs(p.C), along) <= double(FLT_MAX) / 4);
}

// Against the single engine at float inputs.
void single(const KindRequest& r, std::vector<Finding>& out) {
  if (!engine_available(Engine::single)) return;
  KindRequest f = r;
  f.p = {to_float(r.p.A), to_float(r.p.B), to_float(r.p.C), to_float(r.p.D)};
  if (is_bridge(f.kind) && (f.p.B > 1.0 || f.p.A > f.p.B)) return;
  if (near_real_limit(f.p)) return;
  Options single_engine;
  single_engine.engine = Engine::single;
  Result s;
  if (!guarded([&] { return probability(f.kind, f.p, single_engine); }, s, command(f) + " (single)",
               out))
    return;
  if (s.error != 0 || s.reports != 0 || !std::isfinite(s.value)) return;
  const Result p = evaluate(f, out);
  if (p.error >= 121 && p.error <= 124 && s.value >= 1E-3 && s.value <= 1.0 - 1E-3)
    return add(out, "failure", command(f), values(p) + "; single engine P=" + number(s.value));
  if (p.error != 0 || std::fabs(p.value - s.value) <= kSingle) return;
  add(out, "single", command(f), values(p) + "; single engine P=" + number(s.value));
  out.back().A = f.p.A;
  out.back().B = f.p.B;
  out.back().level = f.p.C + (has_slope(f.kind) ? f.p.D * f.p.A : 0.0);
}

}  // namespace

std::string command(const KindRequest& r, bool crossing) {
  std::string c = std::string("bcross-calc --precise ") + (crossing ? "--crossing " : "") +
                  "prob " + std::string(kind_name(r.kind)) + " -A " + number(r.p.A) + " -B " +
                  number(r.p.B) + " -C " + number(r.p.C);
  if (has_slope(r.kind)) c += " -D " + number(r.p.D);
  return c;
}

namespace {

std::string general_options(const GeneralProblem& g, const char* skip_line, bool skip_c) {
  std::string c = std::string(g.pinned ? "pinned" : "brownian");
  if (skip_line == nullptr || std::string(skip_line) != "A") c += " -A " + number(g.A);
  if (skip_line == nullptr || std::string(skip_line) != "B") c += " -B " + number(g.B);
  const auto line = [&](const char* name, const std::optional<Line>& l) {
    if (!l) return;
    std::string v = pair(l->c, l->d);
    if (skip_line != nullptr && std::string(skip_line) == name)
      v = skip_c ? "," + number(l->d) : number(l->c) + ",";
    c += std::string(" --") + name + "=" + v;
  };
  line("lower", g.lower);
  line("upper", g.upper);
  c += " --scale " + number(g.scale) + " --start " + number(g.start);
  if (g.pinned)
    c += " --end " + number(g.end) + " --horizon " + number(g.horizon);
  else if (skip_line == nullptr || std::string(skip_line) != "drift")
    c += " --drift " + number(g.drift);
  return c;
}

}  // namespace

std::string command(const GeneralProblem& g, bool crossing) {
  return std::string("bcross-calc --precise ") + (crossing ? "--crossing " : "") + "prob " +
         general_options(g, nullptr, false);
}

namespace {

// A solve's target: P, or Q where the solve is for a crossing probability.
std::string target_option(bool crossing, double target) {
  return (crossing ? " -Q " : " -P ") + number(target);
}

}  // namespace

std::string command(const KindSolve& r) {
  static constexpr const char* kUnknown[] = {"C", "A", "B", "D"};
  std::string c = std::string("bcross-calc --precise ") + (r.crossing ? "--crossing " : "") +
                  "solve " + std::string(kind_name(r.kind)) + " --for " + kUnknown[int(r.unknown)] +
                  target_option(r.crossing, r.target);
  const double v[4] = {r.p.C, r.p.A, r.p.B, r.p.D};
  for (int i = 0; i < (has_slope(r.kind) ? 4 : 3); ++i)
    if (i != int(r.unknown)) c += std::string(" -") + kUnknown[i] + " " + number(v[i]);
  return c;
}

std::string command(const GeneralSolve& r) {
  const char* skip = "drift";
  bool skip_c = false;
  switch (r.unknown) {
    case GeneralUnknown::lower_c: skip = "lower", skip_c = true; break;
    case GeneralUnknown::lower_d: skip = "lower"; break;
    case GeneralUnknown::upper_c: skip = "upper", skip_c = true; break;
    case GeneralUnknown::upper_d: skip = "upper"; break;
    case GeneralUnknown::A: skip = "A"; break;
    case GeneralUnknown::B: skip = "B"; break;
    case GeneralUnknown::drift: break;
  }
  return std::string("bcross-calc --precise ") + (r.crossing ? "--crossing " : "") + "solve " +
         general_options(r.g, skip, skip_c)
             .insert(r.g.pinned ? 6 : 8, " --for " + std::string(unknown_name(r.unknown)) +
                                             target_option(r.crossing, r.target));
}

Options precise_options(bool crossing) {
  Options o;
  o.engine = Engine::precise;
  o.crossing_target = crossing;
  return o;
}

std::string describe(const Finding& f) {
  return f.invariant + ": " + f.command + "\n  " + f.detail;
}

namespace {

// A number of the command line nonzero and below the normal range.
bool subnormal_input(const std::string& command) {
  for (std::size_t at = 0; at < command.size(); ++at) {
    const char c = command[at];
    if (!(std::isdigit(static_cast<unsigned char>(c)) &&
          (at == 0 || command[at - 1] == ' ' || command[at - 1] == '=' || command[at - 1] == ',' ||
           command[at - 1] == '-')))
      continue;
    char* end = nullptr;
    const double x = std::strtod(command.c_str() + at, &end);
    if (x != 0.0 && x < DBL_MIN) return true;
    at = std::size_t(end - command.c_str());
  }
  return false;
}

// A request of the general problem (the motion or the bridge between lines).
bool general_problem(const std::string& command) {
  return command.find(" brownian ") != std::string::npos ||
         command.find(" pinned ") != std::string::npos;
}

}  // namespace

const char* known_open(const Finding& f) {
  if (f.invariant == "lines" && f.A > 0.0 && f.B - f.A <= 1E-9 * f.A)
    return "a band over a late window shorter than 1E-9 of its start";
  if (f.invariant == "solve" && subnormal_input(f.command) && !general_problem(f.command))
    return "a kind's solve with an input below the normal range";
  if (f.invariant == "single" && f.A > 0.0 && f.B - f.A < 0.1 * f.A)
    return "the single engine over a late window shorter than a tenth of its start";
  if (f.invariant == "single" && f.level < -1E30 * std::sqrt(f.A))
    return "the single engine below a level 1E30 standard deviations under 0";
  return nullptr;
}

namespace {

// The answer and 143 invariants; the result, error -1 where it threw.
Result answered(const KindRequest& r, std::vector<Finding>& out) {
  const Result at = evaluate(r, out);
  if (at.error == -1) return at;
  answer(at, command(r), out);
  // 143 is the answer to a NaN parameter, and only to one
  const bool nan = std::isnan(r.p.A) || std::isnan(r.p.B) || std::isnan(r.p.C) || std::isnan(r.p.D);
  if (at.error == kGeneralValueError && !nan) add(out, "143", command(r), values(at));
  return at;
}

Result answered(const GeneralProblem& g, std::vector<Finding>& out) {
  const Result at = evaluate(g, out);
  if (at.error == -1) return at;
  answer(at, command(g), out);
  if (at.error == kGeneralValueError && valid_inputs(g)) add(out, "143", command(g), values(at));
  return at;
}

}  // namespace

namespace {

std::pair<double, double> window(const KindRequest& r) { return {r.p.A, r.p.B}; }
std::pair<double, double> window(const GeneralProblem& g) { return {g.A, g.B}; }

// The band against each of its lines alone. Each of the three values is
// known only to its own conditioning: where the band's alone does not
// cover the difference, that of the lines alone is added (a line whose
// level c + d t cancels to about 0 at the horizon of a bridge is crossed or
// not as its rounding falls, differently in each of the three problems).
template <typename Request>
void against_lines(const Request& r, const Result& at, const Request& up, const Request& low,
                   std::vector<Finding>& out) {
  const Result ru = evaluate(up, out), rl = evaluate(low, out);
  const double slack = rounding_slack(r, at, out);
  std::vector<Finding> first;
  between(at, ru, rl, slack, 0.0, 0.0, command(r), first);
  if (first.empty()) return;
  const std::size_t before = out.size();
  between(at, ru, rl, slack, rounding_slack(up, ru, out), rounding_slack(low, rl, out), command(r),
          out);
  if (out.size() > before) std::tie(out.back().A, out.back().B) = window(r);
}

Result lines(const KindRequest& r, std::vector<Finding>& out) {
  const Result at = answered(r, out);
  if (at.error != -1 && two_sided(r.kind)) {
    const KindRequest one{one_sided(r.kind), r.p};
    against_lines(r, at, one, one, out);
  }
  return at;
}

Result lines(const GeneralProblem& g, std::vector<Finding>& out) {
  const Result at = answered(g, out);
  if (at.error != -1 && g.lower && g.upper) {
    GeneralProblem up = g, low = g;
    up.lower.reset();
    low.upper.reset();
    against_lines(g, at, up, low, out);
  }
  return at;
}

}  // namespace

void check_lines(const KindRequest& r, std::vector<Finding>& out) { lines(r, out); }
void check_lines(const GeneralProblem& g, std::vector<Finding>& out) { lines(g, out); }

void check_kind(const KindRequest& r, std::vector<Finding>& out) {
  const Result at = lines(r, out);
  if (at.error == -1) return;
  const double conditioning = rounding_slack(r, at, out);
  monotone(r, at, conditioning, out);
  paths(r, at, conditioning, out);
  single(r, out);
}

namespace {

// The value the unknown names, in the order of GeneralUnknown.
double& slot(GeneralProblem& g, GeneralUnknown u) {
  const int i = int(u);
  if (i < 4) {
    Line& l = i < 2 ? *g.lower : *g.upper;
    return i % 2 == 0 ? l.c : l.d;
  }
  return i == 4 ? g.A : (i == 5 ? g.B : g.drift);
}

// +1 where raising the unknown cannot lower P, -1 where it cannot raise it,
// 0 where P need not be monotone in it.
int direction(const GeneralProblem& g, GeneralUnknown u) {
  const bool finite_b = std::isfinite(g.B);
  switch (u) {
    case GeneralUnknown::upper_c: return 1;
    case GeneralUnknown::lower_c: return -1;
    case GeneralUnknown::upper_d: return 1;  // t >= 0 over the window
    case GeneralUnknown::lower_d: return -1;
    case GeneralUnknown::A: return 1;
    case GeneralUnknown::B: return finite_b ? -1 : 0;
    case GeneralUnknown::drift:
      if (g.pinned || (g.lower && g.upper)) return 0;
      return g.upper ? -1 : 1;
  }
  return 0;
}

void monotone(const GeneralProblem& g, const Result& at, double slack, std::vector<Finding>& out) {
  const double span = g.pinned ? g.horizon : (std::isfinite(g.B) ? std::max(g.B, 1E-300) : 1.0);
  for (const GeneralUnknown u :
       {GeneralUnknown::lower_c, GeneralUnknown::lower_d, GeneralUnknown::upper_c,
        GeneralUnknown::upper_d, GeneralUnknown::A, GeneralUnknown::B, GeneralUnknown::drift}) {
    const bool line =
        u != GeneralUnknown::A && u != GeneralUnknown::B && u != GeneralUnknown::drift;
    const bool lower = u == GeneralUnknown::lower_c || u == GeneralUnknown::lower_d;
    if (line && !(lower ? g.lower : g.upper)) continue;
    const int dir = direction(g, u);
    if (dir == 0) continue;
    GeneralProblem w = g;
    double& x = slot(w, u);
    const double before = x;
    const bool slope =
        u == GeneralUnknown::lower_d || u == GeneralUnknown::upper_d || u == GeneralUnknown::drift;
    const double unit = slope ? g.scale / std::sqrt(span) : g.scale * std::sqrt(span);
    if (u == GeneralUnknown::A) {
      x = g.A + (g.B - g.A) * 0.1;  // never past B, even to an infinite horizon
      if (!std::isfinite(x)) continue;
    } else if (u == GeneralUnknown::B) {
      x = g.A + (g.B - g.A) * 0.9;
    } else {
      x += 0.1 * std::max(std::fabs(x), unit);
    }
    if (!std::isfinite(x) || x == before) continue;
    const Result moved = evaluate(w, out);
    if ((x > before) == (dir > 0))
      ordered(at, moved, slack, command(g), command(w), out);
    else
      ordered(moved, at, slack, command(w), command(g), out);
  }
}

}  // namespace

void check_general(const GeneralProblem& g, std::vector<Finding>& out) {
  const Result at = lines(g, out);
  if (at.error == -1) return;
  monotone(g, at, rounding_slack(g, at, out), out);
}

namespace {

// The probability solved for, at the value found; error -1 where it throws.
template <typename Eval>
void reproduced(double value, double target, bool crossing, Eval eval, const std::string& cmd,
                std::vector<Finding>& out) {
  const Result at = eval(value);
  if (at.error != 0) {
    add(out, "solve", cmd,
        "the probability at the value found " + number(value) + " fails: " + values(at));
    return;
  }
  const auto side = [&](const Result& r) { return crossing ? r.complement : r.value; };
  const double F = side(at);
  // The conditioning: how far the probability moves over 16 ulps of the value.
  const double h = 16 * std::max(std::fabs(value) * DBL_EPSILON, DBL_MIN);
  double spread = 0.0;
  // (an infinite value, the end of the motion's window, has no neighbours)
  // (and over one ulp, where the computed P is a staircase in the value: a
  // solve closed on neighbouring doubles answers the nearer, a step away)
  for (const double v : {value - h, value + h, std::nextafter(value, -kInfinity),
                         std::nextafter(value, kInfinity)}) {
    if (!std::isfinite(h)) break;
    const Result near = eval(v);
    if (near.error == 0) spread = std::max(spread, std::fabs(side(near) - F));
  }
  // the solver's own tolerance: the level met to 1E-9 in log P (or a
  // bracket closed on neighbouring doubles); where the computed P moves in
  // flat steps (a band's P flat over tens of ulps of a slope, then a step)
  // its best point may be that far off
  if (std::fabs(F - target) <= kReproducedBySolver * target + spread + kFloor) return;
  add(out, "solve", cmd,
      "value " + number(value) + " gives " + number(F) + " (spread over 16 ulps " + number(spread) +
          ")");
}

// The solver meets a level at an end of the unknown's range where the end's
// value is the level to 2E-13 relative on the smaller side (the evaluation's
// own error), and brackets it between values on either side of it otherwise;
// where the bracket closes on neighbouring doubles whose values step by more
// than 1E-6 in log P it says "not attained" (a step of the problem, such as
// a window of no length: precise.h).
constexpr double kSolverSlack = 2E-13;
constexpr double kSolverJump = 1E-6;

// The step of the log of the solved side (the smaller of P and Q at the
// target) between x and its neighbouring doubles; infinite where one of them
// is 0 and the other not.
template <typename Eval>
double ulp_step(double x, double target, bool crossing, Eval eval) {
  const bool use_Q = crossing != (target > 0.5);
  const auto side = [&](const Result& r) { return use_Q ? r.complement : r.value; };
  const Result at = eval(x);
  double step = 0.0;
  for (const double toward : {-kInfinity, kInfinity}) {
    const Result near = eval(std::nextafter(x, toward));
    if (at.error != 0 || near.error != 0) continue;
    const double a = side(at), b = side(near);
    step = std::max(step, a > 0.0 && b > 0.0       ? std::fabs(std::log(b / a))
                          : (a > 0.0) != (b > 0.0) ? kInfinity
                                                   : 0.0);
  }
  return step;
}

// A solve's error: a known number, and not "not attained" for a target
// that is the probability at the drawn value of the unknown, unless that
// probability is known only to more than the solver's slack: the exact
// probability is monotone in the unknown, the computed one only to the
// request's conditioning (a steep line's c + d t rounded), so the ends'
// computed values may lie that far beyond a level that an inner point's
// computed value meets, and no monotone search finds it there (each such
// case of the grid lies within the conditioning of the nearer end); nor
// where one ulp of the unknown moves P by more than the solver's jump.
// `conditioning` and `step` give these at the drawn value (evaluated only
// here).
template <typename Conditioning, typename Step>
void failed(int error, bool attained, double target, double drawn, std::pair<double, double> window,
            Conditioning conditioning, Step step, const std::string& cmd,
            std::vector<Finding>& out) {
  if (!known_error(error)) return add(out, "answer", cmd, "unknown error " + std::to_string(error));
  const bool not_attained = error == 131 || error == 132 || error == 144;
  if (!not_attained || !attained || target < kFloor || target > 1.0 - 1E-15) return;
  const double known_to = conditioning();
  if (known_to > kSolverSlack * std::min(target, 1.0 - target) || step() > kSolverJump) return;
  add(out, "attained", cmd,
      "error " + std::to_string(error) + ", but the target is the probability at " + number(drawn) +
          " (known to " + number(known_to) + ")");
  std::tie(out.back().A, out.back().B) = window;
}

}  // namespace

void check_solve(const KindSolve& r, std::vector<Finding>& out) {
  const std::string cmd = command(r);
  Result s;
  if (!guarded([&] { return solve(r.kind, r.unknown, r.target, r.p, precise_options(r.crossing)); },
               s, cmd, out))
    return;
  // the probability with the unknown at v
  const auto eval = [&](double v) {
    KindRequest k{r.kind, r.p};
    parameter(k.p, r.unknown) = v;
    return evaluate(k, out);
  };
  if (s.error != 0) {
    Parameters given = r.p;
    const double drawn = parameter(given, r.unknown);
    const KindRequest at{r.kind, r.p};
    const auto conditioning = [&] { return rounding_slack(at, evaluate(at, out), out); };
    const auto step = [&] { return ulp_step(drawn, r.target, r.crossing, eval); };
    return failed(s.error, r.attained, r.target, drawn, {r.p.A, r.p.B}, conditioning, step, cmd,
                  out);
  }
  // a window of the Wiener process may end at infinity: B = +inf is an answer
  const bool endless = r.unknown == Unknown::B && !is_bridge(r.kind) && s.value == kInfinity;
  if (!std::isfinite(s.value) && !endless)
    return add(out, "answer", cmd, "not finite: " + number(s.value));
  const double upper = is_bridge(r.kind) ? 1.0 : kInfinity;
  const bool inside = r.unknown == Unknown::A   ? s.value >= 0.0 && s.value <= r.p.B
                      : r.unknown == Unknown::B ? s.value >= r.p.A && s.value <= upper
                                                : true;
  if (!inside) return add(out, "solve", cmd, "outside the range: " + number(s.value));
  reproduced(s.value, r.target, r.crossing, eval, cmd, out);
}

void check_solve(const GeneralSolve& r, std::vector<Finding>& out) {
  const std::string cmd = command(r);
  Result s;
  if (!guarded([&] { return solve(r.unknown, r.target, r.g, precise_options(r.crossing)); }, s, cmd,
               out))
    return;
  // the probability with the unknown at v
  const auto eval = [&](double v) {
    GeneralProblem g = r.g;
    slot(g, r.unknown) = v;
    return evaluate(g, out);
  };
  if (s.error != 0) {
    if (s.error == kGeneralValueError && valid_inputs(r.g)) add(out, "143", cmd, "error 143");
    GeneralProblem g = r.g;
    const double drawn = slot(g, r.unknown);
    const auto conditioning = [&] { return rounding_slack(r.g, evaluate(r.g, out), out); };
    const auto step = [&] { return ulp_step(drawn, r.target, r.crossing, eval); };
    return failed(s.error, r.attained, r.target, drawn, {r.g.A, r.g.B}, conditioning, step, cmd,
                  out);
  }
  // the motion's window may end at infinity: B = +inf is an answer
  const bool endless = r.unknown == GeneralUnknown::B && !r.g.pinned && s.value == kInfinity;
  if (!std::isfinite(s.value) && !endless)
    return add(out, "answer", cmd, "not finite: " + number(s.value));
  const bool inside = r.unknown == GeneralUnknown::A ? s.value >= 0.0 && s.value <= r.g.B
                      : r.unknown == GeneralUnknown::B
                          ? s.value >= r.g.A && (!r.g.pinned || s.value <= r.g.horizon)
                          : true;
  if (!inside) return add(out, "solve", cmd, "outside the range: " + number(s.value));
  reproduced(s.value, r.target, r.crossing, eval, cmd, out);
}

std::vector<Finding> run_grid(std::uint64_t seed, int problems, int solves) {
  RandomSource s(seed);
  std::vector<Finding> found;
  for (int i = 0; i < problems; ++i) {
    if (i % 3 == 0)
      check_lines(draw_kind(s, Kind::line2), found);
    else
      check_lines(draw_general(s, i % 3 == 1, true), found);
  }
  for (int i = 0; i < solves; ++i) check_solve(draw_general_solve(s), found);
  return found;
}

}  // namespace bcross
