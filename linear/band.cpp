// The symmetric band -(C + D*t) < W(t) < C + D*t from time 0: the image series.
#include <cmath>
#include <limits>

#include "linear/linear.h"

namespace bcross {

// P = 1 - 2*PHI(-Z) + 2 * sum over K of (-1)^K * exp(-2*C*D*K^2)
//       * [PHI((C + D*B - 2*K*C)/sqrt(B)) - PHI((-C - D*B - 2*K*C)/sqrt(B))],
// Z = (C + B*D)/sqrt(B), stopped before the first K with 2*C*D*K^2 >= L and
// after K = 100 (so exactly 100 terms when C*D <= 0). SUM is rounded after
// each term. A narrowing band (C*D < 0) makes the factor grow with K while
// both tails fall far below zero: its terms are falling terms.
//
// Where the 100 terms are not enough, P = 0. With c = C/sqrt(B) and the
// half-width Z at the end, factor and normal density combine into
// exp(-2*c*Z*K*(K-1) - Z*Z/2) for either sign of D, so the terms decay at the
// rate c*Z, and the first term left out bounds the rest. When it can still
// move P (c*Z below about 1E-3), the dual series says P is far below any REAL:
// with lambda = D/C, the time change tau = t/(1 + lambda*t) turns W/(1 + lambda*t)
// into a Brownian bridge (lambda > 0) or a motion with a random normal drift
// (lambda < 0) inside the constant band (-C, C), and
//   P = sqrt(Z/c) * sum over odd n of exp(-n^2*pi^2/(8*c*Z))
//       * integral over (-1, 1) of cos(n*pi*u/2) * exp(-D*(C + D*B)*u^2/2) du,
// whose leading factor exp(-pi^2/(8*c*Z)) is below 1E-500 there.
//
// Where C/sqrt(B) lies beyond the REAL range, P = 1.0 before the series (whose
// images and factors would overflow into NaN). Then B < 1, and with |D| at
// most the largest REAL the half-width stays above C*(1 - sqrt(B)) > 1E+31*sqrt(B)
// over the window: 1 - P < 4*PHI(-1E+31), far below half a unit in the last
// place of 1.0.
void GWPS0B(const REAL& B, const REAL& C, const REAL& D, REAL& P) {
  Routine r{"GWPS0B"};
  const REAL L = exponent_limit();
  r.at(2);
  const XREAL SX = SQRT(B);
  const REAL S = REAL(SX);
  if (XREAL(C) / S > std::numeric_limits<REAL>::max()) {
    P = 1.0f;
    return;
  }
  const REAL Z = REAL((XREAL(C) + XREAL(B) * D) / S);
  const REAL Q = REAL(XREAL(2.0f) * C * D);
  // Term K without its sign, for its exponent E = Q*K*K < L.
  const auto term = [&](INTEGER K, const REAL& E) -> XREAL {
    const REAL Y = REAL(-(XREAL(2 * K) * C) / S);
    const REAL XP = REAL(XREAL(Z) + Y);
    const REAL XQ = REAL(XREAL(Y) - Z);
    if (E < 0 && XP <= 0.0f && XQ <= 0.0f) {
      // 2*C*D*K^2 is exact in the extended format
      const XREAL CB = XREAL(C) + XREAL(B) * D;
      const XREAL KC = XREAL(2 * K) * C;
      const ExactTerm EXACT{XREAL(2.0f) * C * D * K * K, (CB - KC) / SX, (-CB - KC) / SX};
      return falling_term(E, XP, XQ, EXACT);
    }
    return EXP(-XREAL(E)) * (XREAL(PHI(XP)) - PHI(XQ));
  };
  REAL SIGN = 1.0f;
  REAL SUM = 0.0f;
  r.at(4);
  INTEGER K = 1;
  for (; K <= 100; ++K) {
    const REAL E = REAL(XREAL(Q) * K * K);
    if (E >= L) break;
    SIGN = -SIGN;
    SUM = REAL(XREAL(SUM) + SIGN * term(K, E));
  }
  if (K > 100) {  // the limit ended the series: the first term left out
    const REAL E = REAL(XREAL(Q) * 101 * 101);
    if (E < L && XREAL(2.0f) * std::fabs(term(101, E)) >= kNegligible) {
      P = 0.0f;
      return;
    }
  }
  P = REAL(XREAL(1.0f) - XREAL(2.0f) * PHI(-Z) + XREAL(2.0f) * SUM);
}

}  // namespace bcross
