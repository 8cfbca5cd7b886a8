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
    case 1:
      E = 2 * (KK + k * g.G3);
      NP = NY + g.NU;
      NQ = NY + g.NL;
      break;
    case 2:
      E = 2 * (KK - k * g.G3);
      NP = NY - g.NL;
      NQ = NY - g.NU;
      break;
    case 3:
      E = 2 * (KK + k * g.G2 + g.HL);
      NP = NY + g.NU - 2 * g.CL;
      NQ = NY + g.NL - 2 * g.CL;
      break;
    default:
      E = 2 * (KK - k * g.G1 + g.HU);
      NP = NY - g.NL + 2 * g.CU;
      NQ = NY - g.NU + 2 * g.CU;
      break;
  }
  return {E, NP / g.SX, NQ / g.SX};
}

// Image term PIECE of index K, exp(-E) * (PHI(XP) - PHI(XQ)), entering the
// series with the sign + (NEGATE false) or -.
struct ImageTerm {
  REAL E, XP, XQ;
  INTEGER K;
  int PIECE;
  bool NEGATE;
  const REAL* PHIS;  // PHI(XP) and PHI(XQ) when formed already, or null
};

// A term of a narrowing band (E < 0, both tails below zero) is a falling term.
bool falling(const ImageTerm& t) { return t.E < 0 && t.XP <= 0.0f && t.XQ <= 0.0f; }

// The term's value at extended precision, without its sign.
XREAL image_term(const ImageTerm& t, const Images& g) {
  return falling(t) ? falling_term(t.E, t.XP, t.XQ, exact_image_term(g, t.K, t.PIECE))
                    : EXP(-XREAL(t.E)) * (XREAL(PHI(t.XP)) - PHI(t.XQ));
}

// SUM + term, rounded to REAL. For 0 <= E <= L the exponential cannot fail
// and the exponential and the sum take the double route of
// exponential_term_sum where it gives the same REAL (the PHI values, and any
// report of theirs, once). Elsewhere the extended term, where the report of
// the exponential comes before those of PHI.
REAL add_image_term(const REAL& SUM, const ImageTerm& t, const Images& g) {
  if (falling(t) || !(t.E >= 0.0f && t.E <= exponent_limit())) {
    const XREAL TERM = image_term(t, g);
    return REAL(t.NEGATE ? XREAL(SUM) - TERM : XREAL(SUM) + TERM);
  }
  if (t.PHIS) return exponential_term_sum(SUM, t.E, t.PHIS[0], t.PHIS[1], t.NEGATE);
  const REAL PP = PHI(t.XP);
  const REAL PQ = PHI(t.XQ);
  return exponential_term_sum(SUM, t.E, PP, PQ, t.NEGATE);
}

// PHI of eight arguments, four side by side at a time; false, with nothing
// formed, when one of them is NaN (PHI then reports it in the order of the
// terms).
bool phi_side_by_side(const REAL (&X)[8], REAL (&PHIS)[8]) {
  for (REAL x : X) {
    if (std::isnan(x)) return false;
  }
  phi_lanes(X, PHIS);
  phi_lanes(X + 4, PHIS + 4);
  return true;
}

// The eight arguments of PHI in the terms of one index.
struct IndexArguments {
  REAL Y1, Y2, Y3, Y4;      // pieces 1 and 2
  REAL Y2L, Y1L, Y3U, Y4U;  // pieces 3 and 4: Y2 - RL, Y1 - RL, Y3 + RU, Y4 + RU

  // Every term of the index has PHI(XP) = PHI(XQ) = 0.
  bool all_zero() const {
    return Y1 <= kPhiLastZero && Y2 <= kPhiLastZero && Y3 <= kPhiLastZero && Y4 <= kPhiLastZero &&
           Y2L <= kPhiLastZero && Y1L <= kPhiLastZero && Y3U <= kPhiLastZero && Y4U <= kPhiLastZero;
  }
};

// The layer of the band: x = U - DELTA*Z puts the upper edge S*Z above W(A)
// and the lower one 2*CA - S*Z below it.
REAL LFUNC4(const REAL& Z, const Layer& layer) {
  Routine r{"LFUNC4"};
  const XREAL UPPER = XREAL(layer.S) * Z;
  const REAL CL = REAL(UPPER - 2 * layer.CA);
  const REAL DL = -layer.D;
  const REAL CU = REAL(UPPER);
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
  band_late_window(A, B, REAL(XREAL(B) - A), C, D, P);
}

void band_late_window(const REAL& A, const REAL& B, const REAL& T, const REAL& C, const REAL& D,
                      REAL& P) {
  Routine r{"GWPSAB"};
  REAL RESULT = 0.0f;
  const auto upper = [&] { return REAL((XREAL(C) + XREAL(A) * D) / SQRT(A)); };
  const INTEGER IER =
      integrate_late_window(r, WFUNC4, LFUNC4, {A, B, C, D}, T, XLOW, upper, RESULT);
  P = IER != 0 ? REAL(kLineQuadrature2) : REAL(XREAL(2.0f) * RESULT);
}

// phi(X) * WIENER(-(CA + Y), -D, CA - Y, D, B - A) with CA = C + A*D and
// Y = sqrt(A)*X: the increment after A between the band edges shifted by W(A).
REAL WFUNC4(const REAL& X, const IntegrandBlock& block) {
  Routine r{"WFUNC4"};
  const auto& [A, B, C, D] = block;
  const REAL CA = REAL(XREAL(C) + XREAL(A) * D);
  r.at(2);
  const REAL Y = REAL(SQRT(A) * X);
  const REAL CL = REAL(-(XREAL(CA) + Y));
  const REAL DL = -D;
  const REAL CU = REAL(XREAL(CA) - Y);
  const REAL TEND = REAL(XREAL(B) - A);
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
  const REAL S = REAL(SX);
  const REAL UU = REAL((XREAL(CU) + XREAL(DU) * TEND) / S);
  const REAL UL = REAL((XREAL(CL) + XREAL(DL) * TEND) / S);
  const REAL W = REAL(XREAL(CU) - CL);
  const REAL V = REAL(XREAL(DU) - DL);
  const REAL WV = REAL(XREAL(W) * V);
  const REAL G1 = REAL(XREAL(CU) * V + XREAL(DU) * W);
  const REAL G2 = REAL(XREAL(CL) * V + XREAL(DL) * W);
  const REAL G3 = REAL(XREAL(DL) * CU - XREAL(CL) * DU);
  const REAL HU = REAL(XREAL(CU) * DU);
  const REAL HL = REAL(XREAL(CL) * DL);
  const REAL R = REAL(XREAL(-2.0f) * W / S);
  const REAL RU = REAL(XREAL(2.0f) * CU / S);
  const REAL RL = REAL(XREAL(2.0f) * CL / S);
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

  const auto arguments = [&](INTEGER K) {
    const REAL YK = REAL(XREAL(K) * R);
    const REAL Y1 = REAL(XREAL(YK) + UL);
    const REAL Y2 = REAL(XREAL(YK) + UU);
    const REAL Y3 = REAL(XREAL(YK) - UL);
    const REAL Y4 = REAL(XREAL(YK) - UU);
    return IndexArguments{Y1,
                          Y2,
                          Y3,
                          Y4,
                          REAL(XREAL(Y2) - RL),
                          REAL(XREAL(Y1) - RL),
                          REAL(XREAL(Y3) + RU),
                          REAL(XREAL(Y4) + RU)};
  };
  // The four image terms of index K handed to TAKE in the order of the series;
  // returns how many were skipped (exponent beyond L). Where all four take
  // the double route of their exponential (every exponent in [0, L]), the
  // eight values of PHI are formed side by side first (with PHI_SIDE_BY_SIDE).
  const auto index = [&](INTEGER K, const IndexArguments& y, bool PHI_SIDE_BY_SIDE,
                         auto&& TAKE) -> INTEGER {
    const REAL KK = REAL(XREAL(K * K) * WV);
    const REAL E[4] = {REAL(XREAL(2.0f) * (XREAL(KK) + XREAL(K) * G3)),
                       REAL(XREAL(2.0f) * (XREAL(KK) - XREAL(K) * G3)),
                       REAL(XREAL(2.0f) * (XREAL(KK) + XREAL(K) * G2 + HL)),
                       REAL(XREAL(2.0f) * (XREAL(KK) - XREAL(K) * G1 + HU))};
    const REAL ARGUMENTS[8] = {y.Y2, y.Y1, y.Y3, y.Y4, y.Y2L, y.Y1L, y.Y3U, y.Y4U};
    REAL PHIS[8];
    bool FORMED = PHI_SIDE_BY_SIDE;
    for (const REAL& EXPONENT : E) FORMED = FORMED && EXPONENT >= 0.0f && EXPONENT <= L;
    FORMED = FORMED && phi_side_by_side(ARGUMENTS, PHIS);
    INTEGER SKIPPED = 0;
    for (int PIECE = 1; PIECE <= 4; ++PIECE) {
      const int i = 2 * (PIECE - 1);
      if (E[PIECE - 1] > L) {
        ++SKIPPED;
      } else {
        TAKE(ImageTerm{E[PIECE - 1], ARGUMENTS[i], ARGUMENTS[i + 1], K, PIECE, PIECE >= 3,
                       FORMED ? PHIS + i : nullptr});
      }
    }
    return SKIPPED;
  };
  // With both slopes 0 every exponent is 0: each factor is exactly 1 and no
  // term can report. The arguments then fall with K (R <= 0, each rounding
  // monotonic), so once all eight of an index are at or below kPhiLastZero
  // every later term, index 101 included, adds exactly 0, and the sum is final.
  const bool FLAT = WV == 0 && G1 == 0 && G2 == 0 && G3 == 0 && HU == 0 && HL == 0 && R <= 0;
  REAL SUM = 0.0f;
  r.at(6);
  INTEGER K = 1;
  for (; K <= 100; ++K) {
    const IndexArguments y = arguments(K);
    if (FLAT && y.all_zero()) {
      SUM = REAL(XREAL(SUM) + 0.0f);  // as the first zero term: a sum of -0 becomes +0
      break;
    }
    if (index(K, y, true, [&](const ImageTerm& t) { SUM = add_image_term(SUM, t, g); }) == 4) {
      break;
    }
  }
  // The limit ended the series. Index 101 bounds what is left out; where it can
  // still move P the band is narrow against sqrt(TEND) for all its length (the
  // product of its standardised widths at both ends below about 1E-3), and the
  // dual series of such a band (as in GWPS0B) gives a probability below 1E-300.
  if (K > 100) {
    XREAL LEFT_OUT = 0;
    index(101, arguments(101), false,
          [&](const ImageTerm& t) { LEFT_OUT += std::fabs(image_term(t, g)); });
    if (LEFT_OUT >= kNegligible) {
      P = 0.0f;
      return;
    }
  }
  r.at(7);
  P = REAL((XREAL(1.0f) - PHI(-UU)) - PHI(UL) + SUM);
}

}  // namespace bcross
