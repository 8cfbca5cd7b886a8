// The double-precision engine: boundary-crossing probabilities of the
// standard Wiener process W and the standard Brownian bridge over a window
// A <= t <= B, each returned as the pair P (the path stays inside) and
// Q = 1 - P (it crosses), both computed in their own right, so that the
// smaller keeps full relative accuracy down to the smallest normal double.
//
//   wiener   P{W(t) < C}                    0 <= A <= B (B may be +infinity)
//   wiener2  P{-C < W(t) < C}
//   line     P{W(t) < C + D t}
//   line2    P{-(C + D t) < W(t) < C + D t}
//   bridge   P{B(t) < C}                    0 <= A <= B <= 1
//   bridge2  P{-C < B(t) < C}
//
// METHODS
//   One-sided, from time 0: the reflection principle and the first-passage
//   law of Brownian motion with drift, closed forms in erfc; where P is a
//   cancelling difference, the integral of the positive density of the
//   maximum. One-sided, late windows: conditioning on W(A) gives integrals
//   of a normal density against the positive crossing and non-crossing
//   probabilities (bivariate normal probabilities), evaluated by adaptive
//   Gauss-Kronrod quadrature split at the boundary layer and the centre of
//   the normal factor; to an infinite horizon the integral for Q is closed.
//   Where the start lies below the line, Q is a sum of positive bivariate
//   normal parts by Owen's T (below a level, Phi(-k) + 2 T(k, lambda) at any
//   depth; below a line while its terms do not cancel and h <= 15), and
//   where both sides are large P is their difference; the quadrature serves
//   the rest (small P, falling lines).
//   The bridge maps to the line C + C s over [A/(1 - A), B/(1 - B)] by
//   B(t) = (1 - t) W(t/(1 - t)). Two-sided: the band between two lines of
//   precise/two_lines.h (image and eigenfunction series from time 0,
//   quadrature over late windows); the bridge maps to the band
//   -C(1 + s) < W(s) < C(1 + s). A symmetric band at least 8.5 sqrt(B - A)
//   wide has Q twice the one-sided Q (precise/bands.h), and the level band
//   from its centre has series of one term each. Details in precise/one_sided.h.
//
// ACCURACY
//   Relative error of P and of Q against exact values (mpmath at 45 digits
//   or more, precise/reference/make_one_sided_cases.py), worst case per kind
//   and region where the value is at least 1E-300 (tails down to 1E-300 on
//   both sides; below, the result is below 1E-290 or 0). The errors grow with
//   the tail like x^2 ulps of the standardised level x, the conditioning of
//   the rounded inputs themselves (about 5E-14 at x = 37):
//     kind    region (1,877 rows)                 worst P    worst Q
//     wiener  from 0                              3.5E-16    1.4E-13
//             late, (B - A)/A 1E-2 to 1E4         1.6E-13    9.2E-14
//             short, (B - A)/A 1E-8 to 1E-2       1.6E-13    1.9E-13
//             single time A = B                   5.5E-14    6.3E-14
//     line    from 0, D sqrt(B) to +-30           1.0E-13    6.6E-14
//             late, D sqrt(B - A) to +-20         1.2E-13    1.8E-13
//             short                               2.7E-13    2.5E-13
//             infinite horizon                    3.5E-14    1.7E-14
//     bridge  from 0, [0, 1], [A, 1]              1.6E-15    9.9E-14
//             late                                1.3E-13    1.6E-13
//             short                               1.9E-13    1.8E-13
//             single time                         1.1E-13    8.0E-14
//   Two-sided kinds: as precise/two_lines.h states for the band.
//   Solves: precise/solve.h.
//   Cost: closed forms 30 to 110 ns; late windows by Owen's T 0.15 to
//   1.5 us, by quadrature (small P, falling lines) 30 to 80 us.
//
// ERRORS
//   101  wiener, wiener2, line, line2: A < 0, A > B, A infinite or a NaN window
//   102  bridge, bridge2: A < 0, A > B, B > 1 or a NaN window
//   121 to 124  a quadrature stopped short of its tolerance (wiener, wiener2,
//        line and bridge, line2 and bridge2 in turn); P and Q are the
//        estimates reached
//   143  a NaN level or slope (P and Q are NaN)
//   On 101 and 102 both P and Q are 0.
//   Every answer passes one guard (checked, below): an answer whose two
//   sides are not both in [0, 1] or do not sum to 1 is reported as the
//   kind's failure number (121 to 124), never returned as a success.
//   A boundary that excludes the start (a one-sided level C <= 0 from time 0;
//   the bridge one-sided with C <= 0 over a window holding 0 or 1; a band of
//   half-width <= 0 at A or at B) gives exactly P = 0, Q = 1.
#pragma once

// Kind, Parameters and Unknown: the request's words, data without behaviour.
#include "api/vocabulary.h"

namespace bcross {

// An answer of the engine: P, Q = 1 - P computed apart, and an error number.
struct Answer {
  double P = 0.0;
  double Q = 0.0;
  int error = 0;
  bool ok() const { return error == 0; }
};

Answer wiener(double A, double B, double C);
Answer wiener2(double A, double B, double C);
Answer line(double A, double B, double C, double D);
// line with the level C + D A at A given apart, rounded once from the
// caller's own terms: where C and D are rounded reductions of a steep line
// (the general problem's), C + D A formed from them would lose the digits
// that decide a late window.
Answer line(double A, double B, double C, double D, double at_A);
// The same with the window's length B - A given apart as well, where A and B
// are themselves rounded images of a window (the bridge's time change) and
// B - A from them would lose the digits of a short one.
Answer line(double A, double B, double C, double D, double at_A, double length);
// The same with the level at B as well, formed from the caller's own terms:
// a line that falls to near 0 at B decides a window from time 0 by that
// height alone, and C + D B from a rounded C and D keeps none of its digits.
Answer line(double A, double B, double C, double D, double at_A, double length, double at_B);
Answer line2(double A, double B, double C, double D);
Answer bridge(double A, double B, double C);
Answer bridge2(double A, double B, double C);
Answer precise_probability(Kind kind, const Parameters& parameters);

// The guard of every answer of the engine (the six kinds and the general
// problem): a result without error must have P and Q in [0, 1] (an excursion
// of at most 4 ulps above 1 is rounding and is clamped) and |P + Q - 1| at
// most 1E-9 (each side is accurate to 1E-12 relative); then, where the two sides
// are apart by more than 4 ulps, the larger is recomputed as the complement
// of the smaller, so that every answer has |P + Q - 1| within a few ulps.
// Otherwise the two sides disagree, or one is NaN, and the result becomes
// `failure`, P and Q kept as the estimates reached. A result that already
// carries an error is returned as it is.
Answer checked(Answer result, int failure);

}  // namespace bcross
