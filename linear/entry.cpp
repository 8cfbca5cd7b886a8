// The line entry routine: the window check, the single time, and the
// dispatch to the routines from time 0 and for later windows.
#include "linear/linear.h"

namespace bcross {

void line_probability(bool two_sided, const REAL& A, const REAL& B, const REAL& C, const REAL& D,
                      REAL& P, INTEGER& IER) {
  if (A > B || A < 0.0f) {
    P = 0.0f;
    IER = 101;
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
    if (!two_sided) {
      GWP0B(B, C, D, P);
    } else if (C == 0.0f) {
      // A band of half-width 0 at t = 0 cannot hold W(0) = 0 strictly
      // inside; the image series, made for C > 0, would give 2*PHI(D*sqrt(B)) - 1.
      P = 0.0f;
    } else {
      GWPS0B(B, C, D, P);
    }
  } else if (two_sided) {
    GWPSAB(A, B, C, D, P);
  } else {
    GWPAB(A, B, C, D, P);
  }
  IER = 0;
  if (P >= 100.0f) {
    IER = carried_error(P);
    P = 0.0f;
  }
}

}  // namespace bcross
