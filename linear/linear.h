// The standard Wiener process and straight-line boundaries C + D*t: below one
// line, and inside the symmetric band -(C + D*t) < W(t) < C + D*t.
//
// Names: G a general (straight-line) boundary, W the Wiener process, P a
// probability, S the symmetric band, 0B a window [0, B] from time 0, AB a
// window [A, B] with A > 0, WFUNCn the integrand of the n-th late-window
// quadrature (3: GWPAB, 4: GWPSAB), WIENER the Wiener process between two
// lines from time 0.
//
// Steps shown in the reports: GWP0B 1 sqrt(B), 3 the exponential; GWPAB,
// GWPSAB 2 the upper limit, 3 QNG; WFUNC3 3 sqrt(A), 4 GWP0B, 6 the density;
// GWPS0B 2 sqrt(B), 4 the series; WFUNC4 2 sqrt(A), 3 WIENER, 5 the density;
// WIENER 1 sqrt(TEND), 6 the series, 7 the last terms. The line entry has no
// frame: its reports show the frames of its caller.
#pragma once

#include "numeric/numeric.h"

namespace bcross {

// The line entry routine: the straight-line boundary C + D*t over a window
// [A, B], P{W(t) < C + D*t} or, two-sided, P{-(C + D*t) < W(t) < C + D*t}
// for all t in [A, B]. The window is checked as WWPR checks it (A < 0 or
// A > B: IER = 101, P = 0.0). P = 0.0 exactly, before any formula, where
// W(0) = 0 rules the event out: one-sided, C <= 0 over a window from time 0;
// two-sided, a half-width C + D*t <= 0 at A or at B (outside the
// preconditions of the band routines, which would give meaningless values,
// NaN or floods of exponential failures). A window of zero length is the
// single time B: PHI(U) or 2*PHI(U) - 1 with U = (C + D*B)/sqrt(B) stored,
// and 1.0 at B = 0, since the late-window quadratures would divide by its
// zero length. A = 0 goes to GWP0B or GWPS0B, any other window to GWPAB or
// GWPSAB, whose 123.0 or 124.0 becomes IER with P = 0.0. P lies in [0, 1].
//
// ACCURACY: worst absolute error 2.0E-7 below one line (204 rows of the
// reference tables), 1.1E-6 inside the band (1359 rows, narrow and wide,
// widening and narrowing bands from time 0 and later, later windows down to
// one unit in the last place of A long); the tests hold them
// below 5E-7 and 2E-6 (tests/accuracy).
// ERRORS:
//   101  A < 0 or A > B                                     P = 0.0
//   123  one-sided: the quadrature of a later window fails  P = 0.0
//   124  two-sided: the quadrature of a later window fails  P = 0.0
void line_probability(bool two_sided, const REAL& A, const REAL& B, const REAL& C, const REAL& D,
                      REAL& P, INTEGER& IER);

// From time 0, below the line: PHI(U1) - exp(-2*C*D)*PHI(U2), the closed form.
void GWP0B(const REAL& B, const REAL& C, const REAL& D, REAL& P);
// A later window below the line: the quadrature over W(A)/sqrt(A); 123.0 in P
// when it fails.
void GWPAB(const REAL& A, const REAL& B, const REAL& C, const REAL& D, REAL& P);
// The integrand of GWPAB: the density of W(A)/sqrt(A) times GWP0B after A.
REAL WFUNC3(const REAL& X, const IntegrandBlock& block);

// From time 0, inside the band: the image series.
void GWPS0B(const REAL& B, const REAL& C, const REAL& D, REAL& P);
// A later window inside the band: twice the quadrature over W(A)/sqrt(A) >= 0;
// 124.0 in P when it fails.
void GWPSAB(const REAL& A, const REAL& B, const REAL& C, const REAL& D, REAL& P);
// The integrand of GWPSAB: the density of W(A)/sqrt(A) times WIENER after A.
REAL WFUNC4(const REAL& X, const IntegrandBlock& block);
// P{CL + DL*s < W(s) < CU + DU*s for all s in [0, TEND]}.
void WIENER(const REAL& CL, const REAL& DL, const REAL& CU, const REAL& DU, const REAL& TEND,
            REAL& P);

// The terms of a falling line or a narrowing band. There the factor exp(-E)
// (E < 0) grows beyond any bound while PHI(XP) - PHI(XQ) (XP, XQ <= 0) falls
// into the far tail, where PHI is a multiple of 2^-64 (0 below about -9.157)
// and its approximation error is a few per cent: the direct product first
// magnifies the tail's error, then overflows. The exact exponent and arguments
// of such a term, at extended precision:
struct ExactTerm {
  XREAL E;
  XREAL XP;
  XREAL XQ;  // -infinity where the term has one tail only
};
// The term exp(-E) * (PHI(XP) - PHI(XQ)) with E, XP, XQ as the direct
// arithmetic forms them. The direct value is kept, bit for bit, wherever the
// factor is in range and the direct product lies within kTermTolerance of the
// exact normal distribution at the same arguments; otherwise the term is formed
// from EXACT with the exponents combined, exp(-(E + X*X/2)) times the Mills ratio.
constexpr REAL kTermTolerance = 1.5E-7f;  // twice the error bound of PHI's approximation
XREAL falling_term(XREAL E, const REAL& XP, const REAL& XQ, const ExactTerm& EXACT);
// exp(-E) * PHI(X) for X <= 0 from the exact normal distribution: X*X/2 is
// combined with E before the exponential, so the value stays in range while
// it is below 1E+38; 0 once E + X*X/2 reaches L. Relative error about 1E-18.
XREAL scaled_normal_tail(XREAL E, XREAL X);

// GWPAB and GWPSAB for a window whose length T = B - A the caller knows more
// accurately than the difference of the stored ends: the bridge's windows,
// whose ends are mapped into Wiener time and rounded apart. T matters only
// where the window is shorter than A/100 (numeric/late_window.h); longer
// windows give exactly what GWPAB and GWPSAB give.
void line_late_window(const REAL& A, const REAL& B, const REAL& T, const REAL& C, const REAL& D,
                      REAL& P);
void band_late_window(const REAL& A, const REAL& B, const REAL& T, const REAL& C, const REAL& D,
                      REAL& P);

// G * exp(-E) / sqrt(2*pi) with E = X*X/2 capped at L (equality keeps X*X/2)
// and 2*pi rounded to REAL, rounded once: the normal density weight of WFUNC3
// and WFUNC4 (the constant levels round otherwise: see numeric.h).
REAL density_weight(const REAL& G, const REAL& X);

}  // namespace bcross
