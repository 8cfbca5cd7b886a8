// One request through the routines the dialogs call: WWPR, WWAS, BBPR and
// BBAS for the probabilities of a constant level, INVWW and INVBB for the
// solves, and for the straight-line boundaries, which have no probability
// dialog, the evaluation the solver makes of them.
#include "bridge/bridge.h"
#include "calc/calc.h"
#include "inverse/inverse.h"
#include "wiener/wiener.h"

namespace bcross::calc {

const KindInfo kKinds[6] = {
    {Kind::kWiener, "wiener", "P{ W(t) < C for A < t < B }", "CAB", false},
    {Kind::kWiener2, "wiener2", "P{ -C < W(t) < C for A < t < B }", "CAB", false},
    {Kind::kLine, "line", "P{ W(t) < C + D*t for A < t < B }", "CD", true},
    {Kind::kLine2, "line2", "P{ -C - D*t < W(t) < C + D*t for A < t < B }", "CD", true},
    {Kind::kBridge, "bridge", "P{ B(t) < C for A < t < B }, 0 <= A <= B <= 1", "CAB", false},
    {Kind::kBridge2, "bridge2", "P{ -C < B(t) < C for A < t < B }, 0 <= A <= B <= 1", "CAB",
     false},
};

const KindInfo* find_kind(std::string_view name) {
  for (const KindInfo& k : kKinds)
    if (name == k.name) return &k;
  return nullptr;
}

const KindInfo& info(Kind kind) { return kKinds[static_cast<int>(kind)]; }

std::string inputs(Kind kind, char solve_for) {
  const bool slope = info(kind).has_slope;
  switch (solve_for) {
    case 0: return slope ? "ABCD" : "ABC";
    case 'C': return slope ? "ABDP" : "ABP";
    case 'A': return "BCP";
    case 'B': return "ACP";
    default: return "ABCP";  // 'D'
  }
}

namespace {

// The problem number of the solvers: 1 to 3 (C, A, B) one-sided, 4 to 6
// two-sided for both processes; 7, 8 (C, D) the line and 9, 10 the band.
INTEGER problem(Kind kind, char solve_for) {
  const int offset = solve_for == 'C' ? 0 : solve_for == 'A' ? 1 : solve_for == 'B' ? 2 : 1;
  switch (kind) {
    case Kind::kWiener: case Kind::kBridge: return INTEGER(1 + offset);
    case Kind::kWiener2: case Kind::kBridge2: return INTEGER(4 + offset);
    case Kind::kLine: return INTEGER(7 + offset);
    default: return INTEGER(9 + offset);  // kLine2
  }
}

Outcome probability(const Request& q) {
  Outcome out;
  switch (q.kind) {
    case Kind::kWiener: WWPR(q.A, q.B, q.C, out.value, out.error); break;
    case Kind::kWiener2: WWAS(q.A, q.B, q.C, out.value, out.error); break;
    case Kind::kLine: line_probability(false, q.A, q.B, q.C, q.D, out.value, out.error); break;
    case Kind::kLine2: line_probability(true, q.A, q.B, q.C, q.D, out.value, out.error); break;
    case Kind::kBridge: BBPR(q.A, q.B, q.C, out.value, out.error); break;
    case Kind::kBridge2: BBAS(q.A, q.B, q.C, out.value, out.error); break;
  }
  return out;
}

// The solvers write only the solved-for argument, and only on success.
Outcome solve(const Request& q) {
  REAL A = q.A, B = q.B, C = q.C, D = q.D;
  const INTEGER JOPT = problem(q.kind, q.solve_for);
  Outcome out;
  if (q.kind == Kind::kBridge || q.kind == Kind::kBridge2) {
    INVBB(A, B, C, q.P, JOPT, out.error);
  } else {
    INVWW(A, B, C, D, q.P, JOPT, out.error);
  }
  if (out.error == 0) {
    switch (q.solve_for) {
      case 'A': out.value = A; break;
      case 'B': out.value = B; break;
      case 'D': out.value = D; break;
      default: out.value = C; break;
    }
  }
  return out;
}

}  // namespace

Outcome evaluate(const Request& request) {
  return request.solve_for == 0 ? probability(request) : solve(request);
}

}  // namespace bcross::calc
