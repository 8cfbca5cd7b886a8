// The symmetric band on a late window [A, B], by quadrature over W(A), and
// the band between two arbitrary lines from time 0 on which it rests.
#include <cmath>

#include "linear/linear.h"
#include "numeric/late_window.h"

namespace bcross {

namespace {

constexpr REAL XLOW = 0.0f;  // the integrand is even: twice the integral over [0, U]

// The quantities of WIENER's image terms at extended precision, from its own
// REAL arguments, for the terms that are formed from combined exponents.
struct Images {
  XREAL SX, W, V, WV, G1, G2, G3, HU, HL, NU, NL, CU, CL;
};

// The exact exponent and arguments of image term PIECE (1 to 4) of index K.
ExactTerm exact_image_term(const Images& g, INTEGER K, int PIECE) {
  const XREAL k = K;
  const XREAL KK = k * k * g.WV;
  const XREAL NY = -2 * k * g.W;  // sqrt(TEND) * K*R
  XREAL E = 0;
  XREAL NP = 0;
  XREAL NQ = 0;
  switch (PIECE) {
    case 1: E = 2 * (KK + k * g.G3); NP = NY + g.NU; NQ = NY + g.NL; break;
    case 2: E = 2 * (KK - k * g.G3); NP = NY - g.NL; NQ = NY - g.NU; break;
    case 3: E = 2 * (KK + k * g.G2 + g.HL); NP = NY + g.NU - 2 * g.CL; NQ = NY + g.NL - 2 * g.CL; break;
    default: E = 2 * (KK - k * g.G1 + g.HU); NP = NY - g.NL + 2 * g.CU; NQ = NY - g.NU + 2 * g.CU; break;
  }
  return {E, NP / g.SX, NQ / g.SX};
}

// One image term as the series forms it, exp(-E) * (PHI(XP) - PHI(XQ)); a
// term of a narrowing band (E < 0, both tails below zero) is a falling term.
XREAL image_term(const REAL& E, const REAL& XP, const REAL& XQ, const Images& g, INTEGER K,
                 int PIECE) {
  if (E < 0 && XP <= 0.0f && XQ <= 0.0f) {
    return falling_term(E, XP, XQ, exact_image_term(g, K, PIECE));
  }
  return EXP(-XREAL(E)) * (XREAL(PHI(XP)) - PHI(XQ));
}

// The layer of the band: x = U - DELTA*Z puts the upper edge S*Z above W(A)
// and the lower one 2*CA - S*Z below it.
REAL LFUNC4(const REAL& Z, const Layer& layer) {
  Routine r{"LFUNC4"};
  const XREAL UPPER = XREAL(layer.S) * Z;
  const REAL CL = UPPER - 2 * layer.CA;
  const REAL DL = -layer.D;
  const REAL CU = UPPER;
  REAL G = 0.0f;
  r.at(1);
  WIENER(CL, DL, CU, layer.D, layer.T, G);
  return REAL(layer_weight(Z, layer) * G);
}

}  // namespace

// P{-(C + D*t) < W(t) < C + D*t, A <= t <= B}, 0 < A < B: twice the integral
// over x = W(A)/sqrt(A) from 0 to U = (C + A*D)/sqrt(A), U capped at 8.0.
// P = 124.0 when the quadrature fails; otherwise 2*RESULT, not clamped.
// A window shorter than A/100 is split at its boundary layer below U
// (numeric/late_window.h).
void GWPSAB(const REAL& A, const REAL& B, const REAL& C, const REAL& D, REAL& P) {
  band_late_window(A, B, XREAL(B) - A, C, D, P);
}

void band_late_window(const REAL& A, const REAL& B, const REAL& T, const REAL& C, const REAL& D,
                      REAL& P) {
  Routine r{"GWPSAB"};
  REAL RESULT = 0.0f;
  const INTEGER IER = integrate_late_window(r, WFUNC4, LFUNC4, XLOW, {A, B, C, D}, T, RESULT);
  P = IER != 0 ? 124.0f : XREAL(2.0f) * RESULT;
}

// phi(X) * WIENER(-(CA + Y), -D, CA - Y, D, B - A) with CA = C + A*D and
// Y = sqrt(A)*X: the increment after A between the band edges shifted by W(A).
REAL WFUNC4(const REAL& X, const IntegrandBlock& block) {
  Routine r{"WFUNC4"};
  const auto& [A, B, C, D] = block;
  const REAL CA = XREAL(C) + XREAL(A) * D;
  r.at(2);
  const REAL Y = SQRT(A) * X;
  const REAL CL = -(XREAL(CA) + Y);
  const REAL DL = -D;
  const REAL CU = XREAL(CA) - Y;
  const REAL TEND = XREAL(B) - A;
  REAL G = 0.0f;
  r.at(3);
  WIENER(CL, DL, CU, D, TEND, G);
  r.at(5);
  return density_weight(G, X);
}

// P{CL + DL*s < W(s) < CU + DU*s, 0 <= s <= TEND} by the image series with four
// terms per index K (the boundaries reflected K times), K = 1 to 100, an index
// ending the series when all four exponents exceed L (strictly). SUM is
// rounded after each term. The terms of a narrowing band are falling terms
// (their factor grows with K^2 while the term stays small as long as the band
// is open).
void WIENER(const REAL& CL, const REAL& DL, const REAL& CU, const REAL& DU, const REAL& TEND,
            REAL& P) {
  Routine r{"WIENER"};
  r.at(1);
  const XREAL SX = SQRT(TEND);
  const REAL S = SX;
  const REAL UU = (XREAL(CU) + XREAL(DU) * TEND) / S;
  const REAL UL = (XREAL(CL) + XREAL(DL) * TEND) / S;
  const REAL W = XREAL(CU) - CL;
  const REAL V = XREAL(DU) - DL;
  const REAL WV = XREAL(W) * V;
  const REAL G1 = XREAL(CU) * V + XREAL(DU) * W;
  const REAL G2 = XREAL(CL) * V + XREAL(DL) * W;
  const REAL G3 = XREAL(DL) * CU - XREAL(CL) * DU;
  const REAL HU = XREAL(CU) * DU;
  const REAL HL = XREAL(CL) * DL;
  const REAL R = XREAL(-2.0f) * W / S;
  const REAL RU = XREAL(2.0f) * CU / S;
  const REAL RL = XREAL(2.0f) * CL / S;
  const REAL L = exponent_limit();

  Images g{};
  g.SX = SX;
  g.W = XREAL(CU) - CL;
  g.V = XREAL(DU) - DL;
  g.WV = g.W * g.V;
  g.G1 = CU * g.V + DU * g.W;
  g.G2 = CL * g.V + DL * g.W;
  g.G3 = XREAL(DL) * CU - XREAL(CL) * DU;
  g.HU = XREAL(CU) * DU;
  g.HL = XREAL(CL) * DL;
  g.NU = XREAL(CU) + XREAL(DU) * TEND;
  g.NL = XREAL(CL) + XREAL(DL) * TEND;
  g.CU = CU;
  g.CL = CL;

  REAL SUM = 0.0f;
  // The four image terms of index K, each with its sign, handed to TAKE in the
  // order of the series; returns how many were skipped (exponent beyond L).
  const auto index = [&](INTEGER K, auto&& TAKE) -> INTEGER {
    const REAL YK = XREAL(K) * R;
    const REAL KK = XREAL(K * K) * WV;
    const REAL Y1 = XREAL(YK) + UL;
    const REAL Y2 = XREAL(YK) + UU;
    const REAL Y3 = XREAL(YK) - UL;
    const REAL Y4 = XREAL(YK) - UU;
    INTEGER SKIPPED = 0;
    const REAL E1 = XREAL(2.0f) * (XREAL(KK) + XREAL(K) * G3);
    if (E1 > L) {
      ++SKIPPED;
    } else {
      TAKE(image_term(E1, Y2, Y1, g, K, 1));
    }
    const REAL E2 = XREAL(2.0f) * (XREAL(KK) - XREAL(K) * G3);
    if (E2 > L) {
      ++SKIPPED;
    } else {
      TAKE(image_term(E2, Y3, Y4, g, K, 2));
    }
    const REAL E3 = XREAL(2.0f) * (XREAL(KK) + XREAL(K) * G2 + HL);
    if (E3 > L) {
      ++SKIPPED;
    } else {
      TAKE(-image_term(E3, XREAL(Y2) - RL, XREAL(Y1) - RL, g, K, 3));
    }
    const REAL E4 = XREAL(2.0f) * (XREAL(KK) - XREAL(K) * G1 + HU);
    if (E4 > L) {
      ++SKIPPED;
    } else {
      TAKE(-image_term(E4, XREAL(Y3) + RU, XREAL(Y4) + RU, g, K, 4));
    }
    return SKIPPED;
  };
  r.at(6);
  INTEGER K = 1;
  for (; K <= 100; ++K) {
    if (index(K, [&](XREAL TERM) { SUM = XREAL(SUM) + TERM; }) == 4) break;
  }
  // The limit ended the series. Index 101 bounds what is left out; where it can
  // still move P the band is narrow against sqrt(TEND) for all its length (the
  // product of its standardised widths at both ends below about 1E-3), and the
  // dual series of such a band (as in GWPS0B) gives a probability below 1E-300.
  if (K > 100) {
    XREAL LEFT_OUT = 0;
    index(101, [&](XREAL TERM) { LEFT_OUT += std::fabs(TERM); });
    if (LEFT_OUT >= kNegligible) {
      P = 0.0f;
      return;
    }
  }
  r.at(7);
  P = (XREAL(1.0f) - PHI(-UU)) - PHI(UL) + SUM;
}

}  // namespace bcross
