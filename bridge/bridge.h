// The standard Brownian bridge on [0, 1] with a constant level over a window
// [A, B] inside [0, 1]: one-sided P{B(t) < C} and two-sided P{-C < B(t) < C}.
// Each window is mapped onto the Wiener process and the line (or band) of
// height C and slope C by B(t) = (1 - t) * W(t/(1 - t)).
//
// Names: BB the Brownian bridge, PR the one-sided entry, AS the two-sided
// band, 01 the whole [0, 1], 0B a window [0, B] with B < 1, AB a window
// [A, B] with 0 < A < B < 1.
//
// Steps shown in the reports: BBPR, BBAS 3 the single time, 4 the window
// routine; BB01 1; BB0B, BBAB 2 the line routine; BBAS01 3 the series;
// BBAS0B, BBASAB 1 the band routine.
#pragma once

#include "core/core.h"

namespace bcross {

// ---------------------------------------------------------------------------
// One-sided: P{B(t) < C for all t in [A, B]}.
//
// ACCURACY: worst absolute error 2.5E-7 over the reference tables (176 rows:
// levels that exclude a pinned end, windows [A, 1] whose reversal rounds to
// [0, 1], windows inside (0, 1) down to one unit in the last place of A
// long); the tests hold it below 5E-7 (tests/accuracy).
// ERRORS:
//   102  A < 0, A > B or B > 1                   P = 0.0
//   123  the quadrature of a window inside (0, 1) fails (GWPAB)   P = 0.0
// P = 0.0 exactly for C <= 0 over a window that reaches time 0 or 1. P lies
// in [0, 1].
void BBPR(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER);
// [0, 1]: 1 - exp(-2*C*C).
void BB01(const REAL& C, REAL& P);
// [0, B]: GWP0B on the Wiener window [0, B/(1 - B)].
void BB0B(const REAL& B, const REAL& C, REAL& P);
// [A, B]: GWPAB on the Wiener window [A/(1 - A), B/(1 - B)]; 123.0 in P on failure.
void BBAB(const REAL& A, const REAL& B, const REAL& C, REAL& P);

// ---------------------------------------------------------------------------
// Two-sided: P{-C < B(t) < C for all t in [A, B]}.
//
// ACCURACY: worst absolute error 7.9E-7 over the reference tables (775 rows,
// C from 0.001 to 10 over every kind of window, windows inside (0, 1) down to
// one unit in the last place of A long); the tests hold it below
// 1E-6 (tests/accuracy).
// ERRORS:
//   102  A < 0, A > B or B > 1                   P = 0.0
//   124  the quadrature of a window inside (0, 1) fails (GWPSAB)  P = 0.0
// P = 0.0 exactly for C <= 0. P lies in [0, 1].
void BBAS(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER);
// [0, 1]: the Kolmogorov series 1 + 2*sum (-1)^k exp(-2*k*k*C*C).
void BBAS01(const REAL& C, REAL& P);
// [0, B]: GWPS0B on the Wiener window [0, B/(1 - B)].
void BBAS0B(const REAL& B, const REAL& C, REAL& P);
// [A, B]: GWPSAB on the Wiener window [A/(1 - A), B/(1 - B)]; 124.0 in P on failure.
void BBASAB(const REAL& A, const REAL& B, const REAL& C, REAL& P);

}  // namespace bcross
