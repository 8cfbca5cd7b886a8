// The one-sided straight line C + D*t: closed form from time 0, quadrature
// over W(A) for a later window.
#include <limits>

#include "linear/linear.h"
#include "numeric/late_window.h"

namespace bcross {

namespace {

constexpr REAL XLOW = -kStandardBound;  // drops a normal tail of about 6.2E-16

// The layer of the line: x = U - DELTA*Z puts the line CX = S*Z above W(A).
REAL LFUNC3(const REAL& Z, const Layer& layer) {
  Routine r{"LFUNC3"};
  const REAL CX = REAL(XREAL(layer.S) * Z);
  REAL G = 0.0f;
  r.at(1);
  GWP0B(layer.T, CX, layer.D, G);
  return REAL(layer_weight(Z, layer) * G);
}

}  // namespace

// P{W(t) < C + D*t, 0 <= t <= B} = PHI(U1) - exp(-2*C*D) * PHI(U2),
// U1 = (C + B*D)/sqrt(B), U2 = (B*D - C)/sqrt(B), evaluated in this order.
// A rising line with 2*C*D >= 88.72284 makes the exponential fail (report
// 1008, factor 0.0, P = PHI(U1)). For a falling line the product is a falling
// term: exp(-2*C*D) * phi(U2) = phi(U1), so it stays below phi(U1)*M(-U2).
// A rising line that starts below zero gives 0. (GWPAB reaches it where U is
// below -8 and the path is above the line at A.)
void GWP0B(const REAL& B, const REAL& C, const REAL& D, REAL& P) {
  Routine r{"GWP0B"};
  r.at(1);
  const XREAL SX = SQRT(B);
  const REAL S = REAL(SX);
  const REAL U1 = REAL((XREAL(C) + XREAL(B) * D) / S);
  const REAL U2 = REAL((XREAL(B) * D - C) / S);
  r.at(3);
  const XREAL E = XREAL(2.0f) * C * D;  // exact: a product of two REALs
  if (C < 0.0f && D > 0.0f) {
    // The line starts below W(0) = 0: the probability is 0, while the formula
    // grows without bound (its factor exp(-2*C*D) overflows).
    P = 0.0f;
    return;
  }
  const XREAL PHI1 = PHI(U1);
  if (E < 0 && U2 <= 0.0f) {
    constexpr REAL NONE = -std::numeric_limits<REAL>::infinity();
    P = REAL(PHI1 - falling_term(E, U2, NONE, {E, (XREAL(B) * D - C) / SX, NONE}));
    return;
  }
  const XREAL F = EXP(-E);
  P = REAL(PHI1 - F * PHI(U2));
}

// P{W(t) < C + D*t, A <= t <= B}, 0 < A < B: the integral over x = W(A)/sqrt(A)
// from -8.0 to U = (C + A*D)/sqrt(A) of phi(x) * GWP0B(B - A, C + A*D - sqrt(A)*x, D).
// U is capped at 8.0; a window shorter than A/100 is split at its boundary
// layer below U (numeric/late_window.h).
// P = 123.0 when the quadrature fails; otherwise the integral, not clamped.
void GWPAB(const REAL& A, const REAL& B, const REAL& C, const REAL& D, REAL& P) {
  line_late_window(A, B, REAL(XREAL(B) - A), C, D, P);
}

void line_late_window(const REAL& A, const REAL& B, const REAL& T, const REAL& C, const REAL& D,
                      REAL& P) {
  Routine r{"GWPAB"};
  REAL RESULT = 0.0f;
  const auto upper = [&] { return REAL((XREAL(C) + XREAL(A) * D) / SQRT(A)); };
  const INTEGER IER =
      integrate_late_window(r, WFUNC3, LFUNC3, {A, B, C, D}, T, XLOW, upper, RESULT);
  P = IER != 0 ? REAL(kLineQuadrature) : RESULT;
}

// phi(X) * GWP0B(B - A, (C + A*D) - sqrt(A)*X, D), the density exponent capped at L.
REAL WFUNC3(const REAL& X, const IntegrandBlock& block) {
  Routine r{"WFUNC3"};
  const auto& [A, B, C, D] = block;
  const REAL T = REAL(XREAL(B) - A);
  r.at(3);
  const REAL CX = REAL((XREAL(C) + XREAL(A) * D) - SQRT(A) * X);
  REAL G = 0.0f;
  r.at(4);
  GWP0B(T, CX, D, G);
  r.at(6);
  return density_weight(G, X);
}

}  // namespace bcross
