// The standard Wiener process with constant levels over a window [A, B]:
// the entry routines, the closed form and the series for windows from time 0,
// and the quadratures over the standardised start value for later windows.
#include <cmath>

#include "wiener/wiener.h"

#include "numeric/late_window.h"

namespace bcross {

namespace {

constexpr REAL PI = kPi;

// The normal density at X times a probability G, the end of both late-window
// integrands: (exp(-E)*G)/sqrt(2*pi) with E = X*X/2 stored as REAL, capped at
// L (a strict test: at equality E keeps X*X/2), and the product exp(-E)*G
// rounded to REAL before the division (the lines round otherwise: see
// numeric.h). The exponential cannot fail: E <= L.
REAL density_times(const REAL& X, const REAL& G) {
  const REAL L = exponent_limit();
  const XREAL HALF_SQUARE = XREAL(X) * X / 2.0f;
  const REAL E = HALF_SQUARE > L ? L : REAL(HALF_SQUARE);
  return density_factor(E, G);
}

// The level standardised at a single time B: U = C/S with S = sqrt(B) stored
// as REAL and the quotient rounded to REAL.
REAL standardised(const REAL& B, const REAL& C) {
  const REAL S = REAL(SQRT(B));
  return REAL(XREAL(C) / S);
}

// 2*PHI(U) - 1 from the REAL value of PHI, rounded to REAL.
REAL two_sided_phi(const REAL& U) { return REAL(2.0f * XREAL(PHI(U)) - 1.0f); }

// The layer of the one-sided level: x = U - DELTA*Z puts the level Z standard
// deviations of the increment above W(A), so G = 2*PHI(Z) - 1.
REAL LFUNC1(const REAL& Z, const Layer& layer) {
  Routine r{"LFUNC1"};
  r.at(1);
  const REAL G = two_sided_phi(Z);
  return REAL(layer_weight(Z, layer) * G);
}

// The layer of the band (-C, C): the upper level S*Z above W(A), the lower one
// 2*C - S*Z below it.
REAL LFUNC2(const REAL& Z, const Layer& layer) {
  Routine r{"LFUNC2"};
  const XREAL UPPER = XREAL(layer.S) * Z;
  const REAL CL = REAL(UPPER - 2 * layer.CA);
  const REAL CU = REAL(UPPER);
  REAL W;
  r.at(1);
  WIEN1(CL, CU, layer.T, W);
  return REAL(layer_weight(Z, layer) * W);
}

// The window length B - A: exact for the windows whose layer is thin (B < 2*A).
REAL length(const REAL& A, const REAL& B) { return REAL(XREAL(B) - A); }

using Impossible = bool (*)(const REAL& A, const REAL& B, const REAL& C);
using SingleTime = REAL (*)(const REAL& U);
using FromZero = void (*)(const REAL& B, const REAL& C, REAL& P);
using LateWindow = void (*)(const REAL& A, const REAL& B, const REAL& C, REAL& P);

// The events of probability 0 for W(0) = 0: a level C <= 0 over a window from
// time 0, one-sided; a band of half-width C <= 0 over any window, two-sided.
bool level_excludes_start(const REAL& A, const REAL&, const REAL& C) {
  return line_excludes_start(A, C);
}
bool band_is_empty(const REAL& A, const REAL& B, const REAL& C) {
  return band_closes(A, B, C, 0.0f);
}

// WWPR and WWAS: windows of the Wiener process, both calls from step 3.
constexpr EntryRule kWindow{kWienerWindow, std::numeric_limits<REAL>::infinity(), 3, 3};

// The entry routines WWPR and WWAS on the entry skeleton: the events that are
// impossible from the parameters, the single time (time 0, where W = 0, has
// probability 1; -0.0 counts as 0) and the dispatch to the routines from time
// 0 and for later windows.
void wiener_entry(Routine& r, Impossible impossible, SingleTime single_time, FromZero from_zero,
                  LateWindow late, const REAL& A, const REAL& B, const REAL& C, REAL& P,
                  INTEGER& IER) {
  const auto excluded = [&] { return impossible(A, B, C); };
  const auto single = [&](const REAL& T) {
    return T == 0.0f ? 1.0f : single_time(standardised(T, C));
  };
  const auto window = [&](REAL& Q) {
    if (A == 0.0f) {
      from_zero(B, C, Q);
    } else {
      late(A, B, C, Q);
    }
  };
  enter(&r, kWindow, A, B, excluded, single, window, P, IER);
}

}  // namespace

// ---------------------------------------------------------------------------
// One-sided: P{W(t) < C for all t in [A, B]}.

// IER: 0, 101 (A > B or A < 0), 121 (the quadrature of a late window failed;
// P = 0.0 then). P = 0.0 exactly for a level C <= 0 over a window from time 0
// (the single time 0 included); a negative level over a later window is a
// proper boundary. P lies in [0, 1].
void WWPR(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER) {
  Routine r{"WWPR"};
  wiener_entry(r, level_excludes_start, PHI, WP0B, WPAB, A, B, C, P, IER);
}

// The reflection principle: P = 2*PHI(C/sqrt(B)) - 1, for B > 0.
void WP0B(const REAL& B, const REAL& C, REAL& P) {
  Routine r{"WP0B"};
  r.at(1);
  P = two_sided_phi(standardised(B, C));
}

// P = integral over x from -8 to min(C/sqrt(A), 8) of
// phi(x)*(2*PHI((C - sqrt(A)*x)/sqrt(B - A)) - 1), for 0 < A < B, or 121.0
// when the quadrature fails. The normal mass beyond either limit 8 (6.2E-16)
// is dropped. A window shorter than A/100 is integrated across its boundary
// layer below C/sqrt(A) in the layer's own variable (numeric/late_window.h).
void WPAB(const REAL& A, const REAL& B, const REAL& C, REAL& P) {
  Routine r{"WPAB"};
  const auto upper = [&] { return REAL(C / SQRT(A)); };
  REAL RESULT;
  const INTEGER IER = integrate_late_window(r, WFUNC1, LFUNC1, {A, B, C, 0.0f}, length(A, B),
                                            -kStandardBound, upper, RESULT);
  P = IER != 0 ? REAL(kLevelQuadrature) : RESULT;
}

REAL WFUNC1(const REAL& X, const IntegrandBlock& block) {
  Routine r{"WFUNC1"};
  const REAL A = block.A;
  const REAL B = block.B;
  const REAL C = block.C;
  r.at(2);
  const REAL S = REAL(SQRT(XREAL(B) - A));
  r.at(3);
  const REAL U = REAL((C - SQRT(A) * X) / S);
  const REAL G = two_sided_phi(U);
  r.at(5);
  return density_times(X, G);
}

// ---------------------------------------------------------------------------
// Two-sided: P{-C < W(t) < C for all t in [A, B]}.

// IER: 0, 101 (A > B or A < 0), 122 (the quadrature of a late window failed;
// P = 0.0 then). P = 0.0 exactly for a half-width C <= 0, over any window.
// P lies in [0, 1].
void WWAS(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER) {
  Routine r{"WWAS"};
  wiener_entry(r, band_is_empty, two_sided_phi, WPAS0B, WPASAB, A, B, C, P, IER);
}

// The eigenfunction series for the exit time from (-C, C), for B > 0:
// P = (4/pi) * sum over k of (-1)^k/(2k+1) * exp(-(2k+1)^2*Q), Q = pi^2*B/(8*C^2),
// up to the last term whose exponent does not exceed L, at most 101 terms. The
// first exponential is taken without the limit: for Q >= 88.72284 (C small
// against sqrt(B), or C = 0) it fails with its report and the sum starts at 0.
//
// Where the 101 terms are not enough (the first term left out,
// (4/pi)*exp(-203^2*Q)/203, can still move P: C/sqrt(B) above about 64), P = 1:
// the image form of the same probability, 1 - 4*(PHI(-c) - PHI(-3c) + ...)
// with c = C/sqrt(B), differs from 1 by less than 4*PHI(-64), about 1E-890.
void WPAS0B(const REAL& B, const REAL& C, REAL& P) {
  Routine r{"WPAS0B"};
  const REAL L = exponent_limit();
  const REAL Q = REAL((XREAL(PI) * PI * B) / (8.0f * XREAL(C) * C));
  r.at(3);
  REAL SUM = REAL(EXP(-XREAL(Q)));
  REAL SIGN = 1.0f;
  r.at(4);
  int k = 1;
  for (; k <= 100; ++k) {
    const REAL J = REAL(2 * k + 1);
    const XREAL E = XREAL(J) * J * Q;
    if (E > L) break;  // compared unrounded; equality does not stop
    SIGN = -SIGN;
    SUM = REAL(SUM + EXP(-XREAL(REAL(E))) * SIGN / J);
  }
  if (k > 100) {  // the limit ended the series: the first term left out
    const XREAL E = XREAL(203.0f) * 203.0f * Q;
    if (E <= L && 4.0f / XREAL(PI) * EXP(-XREAL(REAL(E))) / 203.0f >= kNegligible) {
      P = 1.0f;
      return;
    }
  }
  P = REAL(XREAL(SUM) * 4.0f / PI);
}

// P = 2 * integral over x from 0 to min(C/sqrt(A), 8) of
// phi(x)*WIEN1(-(C + sqrt(A)*x), C - sqrt(A)*x, B - A), for 0 < A < B, or
// 122.0 when the quadrature fails; split at the boundary layer below
// C/sqrt(A) for a window shorter than A/100, as in WPAB.
void WPASAB(const REAL& A, const REAL& B, const REAL& C, REAL& P) {
  Routine r{"WPASAB"};
  const auto upper = [&] { return REAL(C / SQRT(A)); };
  REAL RESULT;
  const INTEGER IER =
      integrate_late_window(r, WFUNC2, LFUNC2, {A, B, C, 0.0f}, length(A, B), 0.0f, upper, RESULT);
  if (IER != 0) {
    P = REAL(kLevelQuadrature2);
  } else {
    P = REAL(2.0f * XREAL(RESULT));
  }
}

REAL WFUNC2(const REAL& X, const IntegrandBlock& block) {
  Routine r{"WFUNC2"};
  const REAL A = block.A;
  const REAL B = block.B;
  const REAL C = block.C;
  r.at(2);
  const XREAL SHIFT = SQRT(A) * X;  // W(A), unrounded
  const REAL Y = REAL(SHIFT);
  const REAL T = REAL(XREAL(B) - A);
  const REAL CL = REAL(-(SHIFT + C));
  const REAL CU = REAL(XREAL(C) - Y);
  REAL W;
  r.at(4);
  WIEN1(CL, CU, T, W);
  r.at(6);
  return density_times(X, W);
}

// The image series PW = 1 + 2*sum over k >= 1 of (-1)^k*(PHI(-k*DZ - ZL) +
// PHI(ZU - k*DZ)), ZL = CL/sqrt(T), ZU = CU/sqrt(T), DZ = ZU - ZL, for
// CL < 0 < CU. It stops before the first term below 1.0E-9 and after 100
// terms at the latest.
//
// Where the 100 terms are not enough (twice the term of k = 101, which bounds
// what is left out, can still move PW), PW = 0. For CL < 0 < CU that happens
// only for a band narrower than about 0.056*sqrt(T), where the eigenfunction
// expansion of the same probability,
//   PW = sum over odd n of 4/(n*pi) * sin(n*pi*(-CL)/w) * exp(-n^2*pi^2/(2*DZ^2)),
// w = CU - CL, is below exp(-1500); otherwise the process starts outside the
// band (or the band is empty) and PW is 0 exactly.
void WIEN1(const REAL& CL, const REAL& CU, const REAL& T, REAL& PW) {
  Routine r{"WIEN1"};
  r.at(1);
  const REAL SQ = REAL(SQRT(T));
  const REAL ZU = REAL(XREAL(CU) / SQ);
  const REAL ZL = REAL(XREAL(CL) / SQ);
  const REAL DZ = REAL(XREAL(CU) / SQ - XREAL(CL) / SQ);  // from the unrounded quotients
  // The two arguments of PHI in term k: -k*DZ - ZL from the unrounded
  // -k*DZ, and V + ZU from V = -k*DZ stored.
  const auto arguments = [&](int k, REAL* X) {
    const XREAL SHIFT = XREAL(-k) * DZ;  // exact
    const REAL V = REAL(SHIFT);
    X[0] = REAL(SHIFT - ZL);
    X[1] = REAL(XREAL(V) + ZU);
  };
  const auto term = [&](const REAL& PHI1, const REAL& PHI2) { return REAL(XREAL(PHI2) + PHI1); };
  // Term k, and term k + 1 in NEXT with true: the four values of PHI side by
  // side, unless an argument is NaN (then term k alone, by PHI, which reports).
  const auto terms = [&](int k, REAL& TERM, REAL& NEXT) {
    REAL X[4];
    arguments(k, X);
    arguments(k + 1, X + 2);
    if (std::isnan(X[0]) || std::isnan(X[1]) || std::isnan(X[2]) || std::isnan(X[3])) {
      const REAL PHI1 = PHI(X[0]);
      TERM = term(PHI1, PHI(X[1]));
      return false;
    }
    REAL PHIS[4];
    phi_lanes(X, PHIS);
    TERM = term(PHIS[0], PHIS[1]);
    NEXT = term(PHIS[2], PHIS[3]);
    return true;
  };
  REAL SIGN = 1.0f;
  REAL SUM = 1.0f;
  REAL NEXT = 0.0f;
  bool HAVE_NEXT = false;  // NEXT holds the term of the next k
  int k = 1;
  for (; k <= 100; ++k) {
    REAL TERM = NEXT;
    HAVE_NEXT = !HAVE_NEXT && terms(k, TERM, NEXT);
    if (std::fabs(TERM) < 1.0E-9f) break;  // strict: a term of 1.0E-9 is added
    SIGN = -SIGN;
    SUM = REAL(SUM + 2.0f * XREAL(TERM) * SIGN);
  }
  const auto left_out = [&] {  // term 101
    if (HAVE_NEXT) return NEXT;
    REAL X[2];
    arguments(101, X);
    const REAL PHI1 = PHI(X[0]);
    return term(PHI1, PHI(X[1]));
  };
  if (k > 100 && 2.0f * XREAL(left_out()) >= kNegligible) {
    PW = 0.0f;
    return;
  }
  PW = SUM;
}

}  // namespace bcross
