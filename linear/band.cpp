// The symmetric band -(C + D*t) < W(t) < C + D*t from time 0: the image series.
#include "linear/linear.h"

namespace bcross {

// P = 1 - 2*PHI(-Z) + 2 * sum over K of (-1)^K * exp(-2*C*D*K^2)
//       * [PHI((C + D*B - 2*K*C)/sqrt(B)) - PHI((-C - D*B - 2*K*C)/sqrt(B))],
// Z = (C + B*D)/sqrt(B), stopped before the first K with 2*C*D*K^2 >= L and
// after K = 100 (so exactly 100 terms when C*D <= 0). SUM is rounded after
// each term. A narrowing band (C*D < 0) makes the factor grow with K while
// both tails fall far below zero: its terms are falling terms.
void GWPS0B(const REAL& B, const REAL& C, const REAL& D, REAL& P) {
  Routine r{"GWPS0B"};
  const REAL L = exponent_limit();
  r.at(2);
  const XREAL SX = SQRT(B);
  const REAL S = SX;
  const REAL Z = (XREAL(C) + XREAL(B) * D) / S;
  const REAL Q = XREAL(2.0f) * C * D;
  REAL SIGN = 1.0f;
  REAL SUM = 0.0f;
  r.at(4);
  for (INTEGER K = 1; K <= 100; ++K) {
    const REAL E = XREAL(Q) * K * K;
    if (E >= L) break;
    const REAL Y = -(XREAL(2 * K) * C) / S;
    SIGN = -SIGN;
    const REAL XP = XREAL(Z) + Y;
    const REAL XQ = XREAL(Y) - Z;
    XREAL TERM;
    if (E < 0 && XP <= 0.0f && XQ <= 0.0f) {
      // 2*C*D*K^2 is exact in the extended format
      const XREAL CB = XREAL(C) + XREAL(B) * D;
      const XREAL KC = XREAL(2 * K) * C;
      const ExactTerm EXACT{XREAL(2.0f) * C * D * K * K, (CB - KC) / SX, (-CB - KC) / SX};
      TERM = SIGN * falling_term(E, XP, XQ, EXACT);
    } else {
      TERM = EXP(-XREAL(E)) * SIGN * (XREAL(PHI(XP)) - PHI(XQ));
    }
    SUM = XREAL(SUM) + TERM;
  }
  P = XREAL(1.0f) - XREAL(2.0f) * PHI(-Z) + XREAL(2.0f) * SUM;
}

}  // namespace bcross
