// The inverse problems: given a probability P, find the parameter selected by
// JOPT by bisection of a fixed starting interval.
#pragma once

#include "console/records.h"

// Error numbers of the solvers, beside those of the forward routines, which
// they pass through unchanged at once (101, 102, 121 to 124; for problems 7 to
// 10 of INVWW a line probability of 100.0 or more is taken as the error
// number INT(P), 123 or 124):
//
//   111  INVWW  JOPT outside 1 to 10
//   112  INVBB  JOPT outside 1 to 6
//   101  INVWW  problems 7 to 10: A < 0 or A > B (the check of WWPR, made by
//               the solver because the line routines take no such window)
//   131  INVWW  P not attained inside the starting interval (among these
//               a P whose root is a negative level: one-sided over a window
//               after time 0, a P below the probability at level 0)
//   132  INVBB  the same for the bridge
//   133  INVWW  P cannot be reached to the tolerance: a midpoint that is not
//               accepted equals one of the two ends, so the interval no longer
//               shrinks
//   134  INVBB  the same for the bridge
//
// On an error the solved-for argument is unchanged; the other arguments are
// never written. 111, 112 and the 101 of problems 7 to 10 come before any
// progress record.

namespace bcross {

// Wiener process, problems 1 to 10. The solved-for argument is written only on
// success. IER: 0, 111 (JOPT outside 1..10), 131 (P not attained in the
// starting interval), 133 (P cannot be reached to the tolerance), or the
// error number of a forward evaluation.
void INVWW(REAL& A, REAL& B, REAL& C, REAL& D, const REAL& P, const INTEGER& JOPT, INTEGER& IER);

// The straight-line boundary C + D*t over a window [A, B], as problems 7 to 10
// evaluate it: P{W(t) < C + D*t} or, two-sided, P{-(C + D*t) < W(t) < C + D*t}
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
void line_probability(bool two_sided, const REAL& A, const REAL& B, const REAL& C, const REAL& D,
                      REAL& P, INTEGER& IER);

// Brownian bridge, problems 1 to 6. IER: 0, 112, 132, 134, or the error number
// of a forward evaluation.
void INVBB(REAL& A, REAL& B, REAL& C, const REAL& P, const INTEGER& JOPT, INTEGER& IER);

}  // namespace bcross
