// The inverse problems: given a probability P, find the parameter selected by
// JOPT by bisection of a fixed starting interval.
//
// Names: INV an inverse problem, WW the Wiener process (problems 1 to 6 of the
// constant levels, 7 to 10 of the lines), BB the Brownian bridge; JOPT the
// problem number, X0 and X1 the ends of the interval, XM its midpoint.
//
// Steps shown in the reports: INVWW, INVBB 3 the probability at X0, 4 at X1,
// 11 at a midpoint (the progress records count these evaluations).
//
// ACCURACY: a solve ends at the first point whose probability lies within
// 1.0E-6 of P (at X0 or X1 only strictly inside); the parameter found is as
// accurate as the forward routine's probability and its slope there allow.
#pragma once

#include "core/core.h"

// Error numbers of the solvers, beside those of the forward routines, which
// they pass through unchanged at once (101, 102, 121 to 124; for problems 7 to
// 10 of INVWW a line probability of 100.0 or more is taken as the error
// number INT(P), 123 or 124; line_probability in linear/ is that evaluation):
//
//   111  INVWW  JOPT outside 1 to 10
//   112  INVBB  JOPT outside 1 to 6
//   101  INVWW  problems 7 to 10: A < 0 or A > B (the window check of the
//               line entry routine)
//   131  INVWW  P not attained inside the starting interval (among these
//               a P whose root is a negative level: one-sided over a window
//               after time 0, a P below the probability at level 0)
//   132  INVBB  the same for the bridge
//   133  INVWW  P cannot be reached to the tolerance: a midpoint that is not
//               accepted equals one of the two ends, so the interval no longer
//               shrinks
//   134  INVBB  the same for the bridge
//   145  INVWW, INVBB  the progress sink asked to cancel (before the midpoint
//               of that step is evaluated)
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

// Brownian bridge, problems 1 to 6. IER: 0, 112, 132, 134, or the error number
// of a forward evaluation.
void INVBB(REAL& A, REAL& B, REAL& C, const REAL& P, const INTEGER& JOPT, INTEGER& IER);

}  // namespace bcross
