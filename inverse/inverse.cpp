// The two parameter solvers: bisection of a fixed starting interval on which
// the forward probability grows from the end X0 towards the end X1.
#include "inverse/inverse.h"

#include <cmath>

#include "bridge/bridge.h"
#include "linear/linear.h"
#include "numeric/numeric.h"
#include "wiener/wiener.h"

namespace bcross {

namespace {

constexpr REAL TOL = kSolveTolerance;

// |X - P|, the difference taken at extended precision.
XREAL distance(const REAL& X, const REAL& P) { return std::fabs(XREAL(X) - P); }

// The forward routines of problems 1 to 6, which check the window themselves.
using WindowRoutine = void (*)(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER);

enum Slot { kA, kB, kC, kD };

// A row of a solver's problem table.
struct Row {
  WindowRoutine F;  // nullptr: the straight-line boundary of line_probability
  bool two_sided;   // for the lines: the band -(C + D*t) < W(t) < C + D*t
  Slot slot;        // the argument solved for
  REAL far_end;     // X0 when B is solved for
};

constexpr Row kWienerRows[10] = {
    {WWPR, false, kC, 0.0f},    {WWPR, false, kA, 0.0f},    {WWPR, false, kB, kWienerEndSearch},
    {WWAS, false, kC, 0.0f},    {WWAS, false, kA, 0.0f},    {WWAS, false, kB, kWienerEndSearch2},
    {nullptr, false, kC, 0.0f}, {nullptr, false, kD, 0.0f}, {nullptr, true, kC, 0.0f},
    {nullptr, true, kD, 0.0f},
};

constexpr Row kBridgeRows[6] = {
    {BBPR, false, kC, 0.0f}, {BBPR, false, kA, 0.0f}, {BBPR, false, kB, kBridgeEndSearch},
    {BBAS, false, kC, 0.0f}, {BBAS, false, kA, 0.0f}, {BBAS, false, kB, kBridgeEndSearch},
};

// E(x): the forward probability of the row with x in place of the solved-for
// argument; the other arguments are the caller's variables.
struct Evaluation {
  const Row& row;
  const REAL& A;
  const REAL& B;
  const REAL& C;
  const REAL& D;

  void operator()(const REAL& x, REAL& PX, INTEGER& IER) const {
    const REAL& a = row.slot == kA ? x : A;
    const REAL& b = row.slot == kB ? x : B;
    const REAL& c = row.slot == kC ? x : C;
    const REAL& d = row.slot == kD ? x : D;
    if (row.F != nullptr) {
      row.F(a, b, c, PX, IER);
    } else {
      line_probability(row.two_sided, a, b, c, d, PX, IER);
    }
  }
};

// The bisection both solvers share, for one row of their tables. The
// probability grows from X0 towards X1: with the level or the slope from 0.0
// to 8.0, with the start A from 0.0 to the end B (the window [B, B]), and
// with the end B from the far end down to A (the window [A, A]). Both ends
// are evaluated, X0 first. At the level X0 = 0 the forward routines give 0.0
// at once, without a formula, wherever the start rules the event out (a
// window from time 0, or reaching an end of the bridge, and every band); over
// a later window the one-sided probability at level 0 is positive, and a P
// below it has its root at a negative level, outside the starting interval
// (the range error). The solved-for argument is written only on success; a
// nonzero IER of an evaluation ends the solve at once.
//
// The solve also ends when a midpoint that is not accepted equals one of the
// two ends: the ends are then neighbouring REAL values (or one is infinite)
// and every further step would repeat this one, so the tolerance cannot be
// reached (stall_error). Each step halves the interval up to half a unit in
// the last place, so starting lengths of at most 128 come down to
// neighbouring values within some 160 steps and ITER stays far inside the
// INTEGER range.
void bisect(Routine& r, const Row& row, REAL& A, REAL& B, REAL& C, REAL& D, const REAL& P,
            INTEGER range_error, INTEGER stall_error, INTEGER& IER) {
  const Evaluation E{row, A, B, C, D};
  REAL* const arguments[] = {&A, &B, &C, &D};
  REAL& X = *arguments[row.slot];
  REAL X0 = row.slot == kB ? row.far_end : 0.0f;
  REAL X1 = row.slot == kA ? B : row.slot == kB ? A : kLevelSearchEnd;

  REAL P0;
  r.at(3);
  E(X0, P0, IER);
  if (IER != 0) return;
  REAL P1;
  r.at(4);
  E(X1, P1, IER);
  if (IER != 0) return;

  // The ends are accepted only when strictly inside the tolerance, X0 first.
  if (distance(P0, P) < TOL) {
    X = X0;
    return;
  }
  if (distance(P1, P) < TOL) {
    X = X1;
    return;
  }
  if (P1 < P || P0 > P) {
    IER = range_error;
    return;
  }

  INTEGER ITER = 1;
  for (;;) {
    // Formed in this order at extended precision, then rounded: the rounding
    // decides the last steps of every solve.
    const REAL XM = REAL(XREAL(X0) - (XREAL(X0) - X1) / 2.0f);
    if (!report_progress(ITER)) {  // the caller cancels the solve
      IER = kCancelled;
      return;
    }
    ITER = INTEGER(ITER + 1);
    REAL PM;
    r.at(11);
    E(XM, PM, IER);
    if (IER != 0) return;
    if (distance(PM, P) <= TOL) {
      X = XM;
      return;
    }
    if (XM == X0 || XM == X1) {
      IER = stall_error;
      return;
    }
    if (P > PM) {
      X0 = XM;
    } else {
      X1 = XM;
    }
  }
}

}  // namespace

void INVWW(REAL& A, REAL& B, REAL& C, REAL& D, const REAL& P, const INTEGER& JOPT, INTEGER& IER) {
  Routine r{"INVWW"};
  if (JOPT < 1 || JOPT > 10) {
    IER = kWienerProblem;
    return;
  }
  bisect(r, kWienerRows[JOPT - 1], A, B, C, D, P, kWienerRange, kWienerStall, IER);
}

void INVBB(REAL& A, REAL& B, REAL& C, const REAL& P, const INTEGER& JOPT, INTEGER& IER) {
  Routine r{"INVBB"};
  if (JOPT < 1 || JOPT > 6) {
    IER = kBridgeProblem;
    return;
  }
  REAL no_slope = 0.0f;  // the bridge rows read no D
  bisect(r, kBridgeRows[JOPT - 1], A, B, C, no_slope, P, kBridgeRange, kBridgeStall, IER);
}

}  // namespace bcross
