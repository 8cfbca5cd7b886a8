// The Brownian bridge with a constant level over [A, B] inside [0, 1], mapped
// onto a Wiener process with the line (or band) of height C and slope C by
// B(t) = (1 - t) * W(t/(1 - t)); a window ending at 1 is reversed in time first.
#include "bridge/bridge.h"

#include <cmath>

#include "linear/linear.h"

namespace bcross {

namespace {

// The events of probability 0 for a bridge pinned to 0 at times 0 and 1: a
// level C <= 0 over a window that reaches time 0 or 1, one-sided; a band of
// half-width C <= 0 over any window, two-sided.
bool level_excludes_pinned_end(const REAL& A, const REAL& B, const REAL& C) {
  return (A == 0.0f || B == 1.0f) && C <= 0.0f;
}
bool band_is_empty(const REAL& A, const REAL& B, const REAL& C) {
  return band_closes(A, B, C, 0.0f);
}

// The two kinds differ only in their routines, the events they exclude and
// the probability at a single time.
struct BridgeKind {
  bool (*impossible)(const REAL& A, const REAL& B, const REAL& C);
  void (*whole)(const REAL& C, REAL& P);                                 // [0, 1]
  void (*from_zero)(const REAL& B, const REAL& C, REAL& P);              // [0, B], B < 1
  void (*inside)(const REAL& A, const REAL& B, const REAL& C, REAL& P);  // 0 < A < B < 1
  bool two_sided;
};

// The Wiener time s = t/(1 - t) of bridge time t, stored as a REAL.
REAL wiener_time(const REAL& t) { return REAL(XREAL(t) / (XREAL(1.0f) - t)); }

// The Wiener window of [A, B] inside (0, 1): its ends A1 and B1, and its
// length T = (B - A)/((1 - A)*(1 - B)) from the bridge's own ends, since the
// difference of the two rounded ends can be off by most of itself for a window
// a few units in the last place long (the quadrature takes T where the window
// is shorter than A1/100; B - A and the product are exact in the extended
// format there). Ends that round to the same REAL are kept one REAL apart, so
// that the integrands never see a window of length 0.
struct WienerWindow {
  REAL A1, B1, T;
};
WienerWindow wiener_window(const REAL& A, const REAL& B) {
  WienerWindow w{wiener_time(A), wiener_time(B), 0.0f};
  if (!(w.B1 > w.A1)) w.B1 = std::nextafter(w.A1, 2 * w.A1);
  w.T = REAL((XREAL(B) - A) / ((XREAL(1.0f) - A) * (XREAL(1.0f) - B)));
  return w;
}

// BBPR and BBAS: windows inside [0, 1]; a single time from step 3, the
// routine of a window from step 4.
constexpr EntryRule kWindow{kBridgeWindow, 1.0f, 3, 4};

// The entry routines BBPR and BBAS on the entry skeleton.
void bridge_entry(Routine& R, const BridgeKind& kind, const REAL& A, const REAL& B, const REAL& C,
                  REAL& P, INTEGER& IER) {
  const auto excluded = [&] { return kind.impossible(A, B, C); };
  const auto single = [&](const REAL& T) {
    // Exact comparisons: a negative zero is zero.
    if (T == 1.0f || T == 0.0f) return 1.0f;
    const REAL X = REAL(XREAL(C) / SQRT(XREAL(T) * (XREAL(1.0f) - T)));
    const REAL F = PHI(X);
    return kind.two_sided ? REAL(XREAL(2.0f) * F - 1.0f) : F;
  };
  const auto window = [&](REAL& Q) {
    if (A == 0.0f) {
      if (B == 1.0f) {
        kind.whole(C, Q);
      } else {
        kind.from_zero(B, C, Q);
      }
    } else if (B == 1.0f) {
      const REAL T = REAL(XREAL(1.0f) - A);  // time reversal: [A, 1] becomes [0, 1 - A]
      if (T == 1.0f) {
        // A <= 2^-25 rounds the reversed window to the whole [0, 1], where the
        // time map T/(1 - T) would divide by zero.
        kind.whole(C, Q);
      } else {
        kind.from_zero(T, C, Q);
      }
    } else {
      kind.inside(A, B, C, Q);
    }
  };
  enter(&R, kWindow, A, B, excluded, single, window, P, IER);
}

constexpr BridgeKind kOneSided{level_excludes_pinned_end, BB01, BB0B, BBAB, false};
constexpr BridgeKind kTwoSided{band_is_empty, BBAS01, BBAS0B, BBASAB, true};

}  // namespace

// P{B(t) < C, A <= t <= B}. IER = 102 (P = 0.0) unless 0 <= A <= B <= 1;
// 123 (P = 0.0) when the quadrature of GWPAB fails. P = 0.0 exactly for a
// level C <= 0 over a window that reaches time 0 or 1 (a single time there
// included); a negative level inside (0, 1) is a proper boundary. P lies in
// [0, 1].
void BBPR(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER) {
  Routine r{"BBPR"};
  bridge_entry(r, kOneSided, A, B, C, P, IER);
}

// [0, 1]: P = 1 - exp(-2*C*C), the exponent formed as C*(-2.0)*C. From
// 2*C*C >= 88.72284 on the exponential fails (report 1008) and P = 1.0.
void BB01(const REAL& C, REAL& P) {
  Routine r{"BB01"};
  r.at(1);
  P = REAL(XREAL(1.0f) - EXP(XREAL(C) * -2.0f * C));
}

// [0, B], B < 1: GWP0B on the Wiener window [0, B/(1 - B)] with slope C.
void BB0B(const REAL& B, const REAL& C, REAL& P) {
  Routine r{"BB0B"};
  r.at(2);
  GWP0B(wiener_time(B), C, C, P);
}

// [A, B], 0 < A < B < 1: GWPAB on [A/(1 - A), B/(1 - B)] with slope C; 123.0 on failure.
void BBAB(const REAL& A, const REAL& B, const REAL& C, REAL& P) {
  Routine r{"BBAB"};
  r.at(2);
  const WienerWindow w = wiener_window(A, B);
  line_late_window(w.A1, w.B1, w.T, C, C, P);
}

// P{-C < B(t) < C, A <= t <= B}. IER = 102 (P = 0.0) unless 0 <= A <= B <= 1;
// 124 (P = 0.0) when the quadrature of GWPSAB fails. P = 0.0 exactly for a
// half-width C <= 0, over any window. P lies in [0, 1].
void BBAS(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER) {
  Routine r{"BBAS"};
  bridge_entry(r, kTwoSided, A, B, C, P, IER);
}

// [0, 1]: P = 1 + 2 * sum of (-1)^K * exp(-2*K^2*C^2), stopped before the first
// K with K*K*Q >= L (Q = C*2.0*C) and after 100 terms; SUM rounded after each term.
//
// Where the 100 terms are not enough (the first term left out, exp(-101^2*Q),
// can still move P: C below about 0.03), P = 0: the theta form of the same
// distribution, P = sqrt(2*pi)/C * sum over K >= 1 of exp(-(2K-1)^2*pi^2/(8*C^2)),
// is below 1E-600 there.
void BBAS01(const REAL& C, REAL& P) {
  Routine r{"BBAS01"};
  const REAL L = exponent_limit();
  // C*2.0*C and K*K*Q are exact in double as in extended (48 and 38 bits),
  // so the REAL stored is the same.
  const REAL Q = static_cast<REAL>(static_cast<double>(C) * 2.0 * C);
  REAL SIGN = 1.0f;
  REAL SUM = 0.0f;
  r.at(3);
  INTEGER K = 1;
  for (; K <= 100; ++K) {
    const REAL E = static_cast<REAL>(static_cast<double>(K * K) * Q);
    if (E >= L) break;
    SIGN = -SIGN;
    SUM = exponential_term_sum(SUM, E, SIGN, 0.0f);  // exp(-E)*(SIGN - 0) is exp(-E)*SIGN
  }
  if (K > 100) {
    const REAL E = REAL(XREAL(101 * 101) * Q);
    if (E < L && XREAL(2.0f) * EXP(-XREAL(E)) >= kNegligible) {
      P = 0.0f;
      return;
    }
  }
  P = REAL(XREAL(1.0f) + XREAL(2.0f) * SUM);
}

// [0, B], B < 1: GWPS0B on [0, B/(1 - B)] with slope C.
void BBAS0B(const REAL& B, const REAL& C, REAL& P) {
  Routine r{"BBAS0B"};
  r.at(1);
  GWPS0B(wiener_time(B), C, C, P);
}

// [A, B], 0 < A < B < 1: GWPSAB on [A/(1 - A), B/(1 - B)] with slope C; 124.0 on failure.
void BBASAB(const REAL& A, const REAL& B, const REAL& C, REAL& P) {
  Routine r{"BBASAB"};
  r.at(1);
  const WienerWindow w = wiener_window(A, B);
  band_late_window(w.A1, w.B1, w.T, C, C, P);
}

}  // namespace bcross
