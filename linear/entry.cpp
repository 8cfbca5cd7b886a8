// The line entry routine: the window check, the events the start rules out,
// the single time, the dispatch to the routines from time 0 and for later
// windows, and the finish of P.
#include "linear/linear.h"

namespace bcross {

void line_probability(bool two_sided, const REAL& A, const REAL& B, const REAL& C, const REAL& D,
                      REAL& P, INTEGER& IER) {
  if (A > B || A < 0.0f) {
    P = 0.0f;
    IER = 101;
    return;
  }
  IER = 0;
  if (two_sided ? band_closes(A, B, C, D) : line_excludes_start(A, C)) {
    P = 0.0f;
    return;
  }
  if (A == B) {
    if (B == 0.0f) {
      P = 1.0f;
    } else {
      const REAL S = SQRT(B);
      const REAL U = (XREAL(C) + XREAL(D) * B) / S;  // stored before PHI, as in WWPR
      P = two_sided ? 2.0f * XREAL(PHI(U)) - 1.0f : PHI(U);
    }
  } else if (A == 0.0f) {
    if (two_sided) {
      GWPS0B(B, C, D, P);
    } else {
      GWP0B(B, C, D, P);
    }
  } else if (two_sided) {
    GWPSAB(A, B, C, D, P);
  } else {
    GWPAB(A, B, C, D, P);
  }
  finish_probability(P, IER);
}

}  // namespace bcross
