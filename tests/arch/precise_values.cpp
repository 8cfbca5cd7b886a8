// The double-precision engine's values over its reference tables, for the
// comparison of two processors: without arguments, one line per request
// ("table index error P Q", P and Q as hexadecimal floating point, exact to
// the bit); with --against FILE, this machine's values against those lines
// (another machine's), the worst relative difference of P and of Q printed
// per table, and exit status 1 where an error number differs or a value
// differs by more than 1E-15 relative.
//
// Only IEEE operations give the same bits on every processor; the
// transcendental functions of another libm may differ by a unit in the last
// place. Where the engine is less accurate than 1E-15 (a quadrature whose
// terms cancel, say), such a unit is amplified as the engine's own rounding
// errors are: there the two values may differ by as much as the more
// accurate of them differs from the exact one (the table's), no more. Those
// values are listed.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "api/bcross.h"
#include "precise/reference/general_cases.h"
#include "precise/reference/one_sided_cases.h"
#include "precise/reference/two_lines_cases.h"

namespace {

using bcross::Result;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Value {
  std::string table;
  int error = 0;
  double P = 0.0, Q = 0.0;
  double exact_P = kNaN, exact_Q = kNaN;  // the table's, where it has them
};

bcross::Options precise_engine() {
  bcross::Options options;
  options.engine = bcross::Engine::precise;
  return options;
}

void add(std::vector<Value>& values, const std::string& table, const Result& r,
         double exact_P = kNaN, double exact_Q = kNaN) {
  values.push_back({table, r.error, r.value, r.complement, exact_P, exact_Q});
}

std::optional<bcross::Line> line_of(const std::optional<bcross::StraightLine>& line) {
  if (!line) return std::nullopt;
  return bcross::Line{line->c, line->d};
}

// Every kind: the one-sided table as it is and, for its bridges, the same
// window and level two-sided; the two-line table through the general
// problem and, where its lines are symmetric, as line2 (wiener2 for flat
// ones); the general table.
std::vector<Value> evaluate() {
  const bcross::Options precise = precise_engine();
  std::vector<Value> values;
  for (const auto& c : bcross::one_sided_reference::kOneSidedCases) {
    const bcross::Parameters p{c.parameters.A, c.parameters.B, c.parameters.C, c.parameters.D};
    const bcross::Kind kind = c.kind;
    add(values, std::string(bcross::kind_name(kind)) + "/" + c.region,
        bcross::probability(kind, p, precise), c.P, c.Q);
    if (kind == bcross::Kind::bridge && p.C > 0)
      add(values, std::string("bridge2/") + c.region,
          bcross::probability(bcross::Kind::bridge2, p, precise));
  }
  for (const auto& c : bcross::two_lines_reference::kCases) {
    bcross::GeneralProblem g;
    g.A = c.A;
    g.B = c.B;
    g.lower = bcross::Line{c.c1, c.d1};
    g.upper = bcross::Line{c.c2, c.d2};
    add(values, "two lines", bcross::probability(g, precise), c.P, c.Q);
    if (c.c1 == -c.c2 && c.d1 == -c.d2 && std::isfinite(c.B)) {
      const bool flat = c.d2 == 0;
      add(values, flat ? "wiener2" : "line2",
          bcross::probability(flat ? bcross::Kind::wiener2 : bcross::Kind::line2,
                              {c.A, c.B, c.c2, c.d2}, precise),
          c.P, c.Q);
    }
  }
  for (const auto& c : bcross::general_reference::kCases) {
    bcross::GeneralProblem g;
    g.pinned = c.pinned;
    g.drift = c.drift;
    g.scale = c.scale;
    g.start = c.start;
    g.end = c.end;
    g.horizon = c.horizon;
    g.A = c.A;
    g.B = c.B;
    g.lower = line_of(c.lower);
    g.upper = line_of(c.upper);
    add(values, c.pinned ? "pinned" : "brownian", bcross::probability(g, precise), c.P, c.Q);
  }
  return values;
}

// |a - b| relative to the larger magnitude; 0 where both are the same.
double relative_difference(double a, double b) {
  if (a == b || (std::isnan(a) && std::isnan(b))) return 0.0;
  return std::fabs(a - b) / std::fmax(std::fabs(a), std::fabs(b));
}

struct Worst {
  std::size_t count = 0, identical = 0;
  double P = 0.0, Q = 0.0;
};

// What two values may differ by: 1E-15, or where the table has the exact
// value and the engine is less accurate than that on both machines, the
// smaller of its two errors.
double allowed(double there, double here, double exact) {
  if (std::isnan(exact)) return 1E-15;
  return std::fmax(1E-15,
                   std::fmin(relative_difference(there, exact), relative_difference(here, exact)));
}

int compare(const std::vector<Value>& mine, const char* file) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file);
    return 2;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() != mine.size()) {
    std::fprintf(stderr, "%s holds %zu values, this machine computes %zu\n", file, lines.size(),
                 mine.size());
    return 1;
  }
  std::map<std::string, Worst> tables;
  Worst all;
  int failures = 0;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    // "table index error P Q": the table's name may hold spaces, so the
    // three numbers are read from the end.
    const std::string& line = lines[i];
    const std::size_t q_at = line.rfind(' '), p_at = line.rfind(' ', q_at - 1),
                      e_at = line.rfind(' ', p_at - 1);
    const int error = std::stoi(line.substr(e_at + 1));
    const double P = std::strtod(line.c_str() + p_at + 1, nullptr);
    const double Q = std::strtod(line.c_str() + q_at + 1, nullptr);
    const Value& v = mine[i];
    if (error != v.error) {
      std::printf("%s: error %d there, %d here\n", line.c_str(), error, v.error);
      ++failures;
      continue;
    }
    const double dP = relative_difference(P, v.P), dQ = relative_difference(Q, v.Q);
    for (Worst* w : {&tables[v.table], &all}) {
      ++w->count;
      if (dP == 0 && dQ == 0) ++w->identical;
      w->P = std::fmax(w->P, dP);
      w->Q = std::fmax(w->Q, dQ);
    }
    if (dP > 1E-15 || dQ > 1E-15) {
      const bool fails = dP > allowed(P, v.P, v.exact_P) || dQ > allowed(Q, v.Q, v.exact_Q);
      std::printf(
          "%s: %s\n  here P %a Q %a, differences %.2e %.2e; errors against the exact "
          "value there %.2e %.2e, here %.2e %.2e\n",
          fails ? "beyond 1E-15 and the engine's own error" : "beyond 1E-15", line.c_str(), v.P,
          v.Q, dP, dQ, relative_difference(P, v.exact_P), relative_difference(Q, v.exact_Q),
          relative_difference(v.P, v.exact_P), relative_difference(v.Q, v.exact_Q));
      failures += fails;
    }
  }
  std::printf("%-28s %7s %9s %10s %10s\n", "table", "values", "same bits", "worst P", "worst Q");
  for (const auto& [name, w] : tables)
    std::printf("%-28s %7zu %9zu %10.2e %10.2e\n", name.c_str(), w.count, w.identical, w.P, w.Q);
  std::printf("%-28s %7zu %9zu %10.2e %10.2e\n", "all", all.count, all.identical, all.P, all.Q);
  std::printf("worst relative difference: %.3e\n", std::fmax(all.P, all.Q));
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Value> values = evaluate();
  if (argc == 3 && std::strcmp(argv[1], "--against") == 0) return compare(values, argv[2]);
  if (argc != 1) {
    std::fprintf(stderr, "usage: precise_values [--against FILE]\n");
    return 2;
  }
  for (std::size_t i = 0; i < values.size(); ++i)
    std::printf("%s %zu %d %a %a\n", values[i].table.c_str(), i, values[i].error, values[i].P,
                values[i].Q);
  return 0;
}
