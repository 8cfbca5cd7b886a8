// The standard Wiener process with constant levels over a window [A, B]:
// one-sided P{W(t) < C} and two-sided P{-C < W(t) < C}.
//
// Names: W the Wiener process (WW: its entry routines), P a probability (PR:
// the one-sided entry), AS the two-sided band -C < W(t) < C, 0B a window
// [0, B] from time 0, AB a window [A, B] with A > 0, WFUNCn the integrand of
// the n-th late-window quadrature (1: WPAB, 2: WPASAB), WIEN1 the Wiener
// process between two constant levels from time 0.
//
// Steps shown in the reports ("Called at NAME + 0x0000s"): WWPR, WWAS 3 the
// single time or the window routine; WP0B 1; WPAB, WPASAB 2 the upper limit,
// 3 QNG; WFUNC1 2 sqrt(B - A), 3 the standardised level, 5 the density;
// WPAS0B 3 the first exponential, 4 the series; WFUNC2 2 sqrt(A), 4 WIEN1,
// 6 the density; WIEN1 1.
#pragma once

#include "numeric/numeric.h"

namespace bcross {

// ---------------------------------------------------------------------------
// One-sided: P{W(t) < C for all t in [A, B]}.
//
// ACCURACY: worst absolute error 1.9E-7 over the reference tables (211 rows,
// windows from 0 and later windows down to one unit in the last place of A
// long, levels that exclude the start); the tests hold it below 5E-7
// (tests/accuracy).
// ERRORS:
//   101  A < 0 or A > B                          P = 0.0
//   121  the quadrature of a later window fails  P = 0.0
// P = 0.0 exactly for C <= 0 over a window from time 0. P lies in [0, 1].
void WWPR(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER);
// From time 0: 2*PHI(C/sqrt(B)) - 1 by the reflection principle.
void WP0B(const REAL& B, const REAL& C, REAL& P);
// A later window: the quadrature over W(A)/sqrt(A); 121.0 in P when it fails.
void WPAB(const REAL& A, const REAL& B, const REAL& C, REAL& P);
// The integrand of WPAB: the density of W(A)/sqrt(A) times WP0B after A.
REAL WFUNC1(const REAL& X, const IntegrandBlock& block);

// ---------------------------------------------------------------------------
// Two-sided: P{-C < W(t) < C for all t in [A, B]}.
//
// ACCURACY: worst absolute error 7.2E-7 over the reference tables (765 rows,
// C from 0.001 to 1000, windows from 0 and later windows down to one unit in
// the last place of A long); the tests hold it below 1E-6 (tests/accuracy).
// ERRORS:
//   101  A < 0 or A > B                          P = 0.0
//   122  the quadrature of a later window fails  P = 0.0
// P = 0.0 exactly for C <= 0. P lies in [0, 1].
void WWAS(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER);
// From time 0: the eigenfunction series of the exit time from (-C, C).
void WPAS0B(const REAL& B, const REAL& C, REAL& P);
// A later window: twice the quadrature over W(A)/sqrt(A) >= 0; 122.0 in P when it fails.
void WPASAB(const REAL& A, const REAL& B, const REAL& C, REAL& P);
// The integrand of WPASAB: the density of W(A)/sqrt(A) times WIEN1 after A.
REAL WFUNC2(const REAL& X, const IntegrandBlock& block);
// P{CL < W(s) < CU for all s in [0, T]}, CL < 0 < CU, by the image series.
void WIEN1(const REAL& CL, const REAL& CU, const REAL& T, REAL& PW);

}  // namespace bcross
