// A Brownian motion with drift and scale, or a Brownian bridge pinned at both
// ends, between two optional straight lines over a time window, in double
// precision.
#pragma once

#include <optional>

#include "precise/precise.h"
#include "precise/two_lines.h"

namespace bcross {

// The line c + d*t.
struct StraightLine {
  double c = 0.0, d = 0.0;
};

// The process X. Motion (pinned = false): X(t) = start + drift*t + scale*W(t).
// Bridge (pinned = true): the Brownian motion start + scale*W(t) conditioned
// on X(horizon) = end, for 0 <= t <= horizon (drift does not enter).
struct BrownianProcess {
  bool pinned = false;
  double drift = 0.0;
  double scale = 1.0;
  double start = 0.0;
  double end = 0.0;
  double horizon = 1.0;
};

// general(process, lower, upper, A, B)
//
// P = P{ lower(t) < X(t) < upper(t) for every A <= t <= B } and Q = 1 - P,
// each computed directly. Either line may be absent (no bound on that side),
// not both. 0 <= A <= B; B <= horizon for the bridge, B may be +infinity for
// the motion. P = 0 exactly, without evaluation, where A = 0 and the start is
// not strictly between the lines, where the bridge's window ends at the
// horizon and the end is not strictly between them, or where the lower line
// reaches the upper one at A or B (and so inside the window, lines being
// straight).
//
// METHOD
// The motion reduces to the standard Wiener process by W = (X - x - m t)/s:
// a line c + d t becomes ((c - x) + (d - m) t)/s. The bridge over [0, T]
// reduces by X(t) = x + (y - x) t/T + s (T - t)/sqrt(T) W(t/(T - t)):
// the line c + d t becomes the line of intercept (c - x)/(s sqrt T) (the
// distance at the start) and slope (c + d T - y)/(s sqrt T) (the distance at
// the end) for W over the window [A/(T - A), B/(T - B)], infinite where
// B = T. Where a distance's parts leave the doubles and the distance need
// not, it is formed from their binary exponents (the unit s sqrt T) and
// from its terms (a level c + d T that overflows); the level at A comes from
// whichever form rounds the smaller terms. A line that the process's spread
// can neither reach nor escape (its reduced slope or level beyond the
// doubles, and beyond 40 sd of W(A)) is decided by the mean path: crossed
// where the mean path lies beyond it at A or B, never reached otherwise.
// Between two lines: two_lines, unless one line decides (the other's
// crossings are negligible against it, or it alone has P = 0), or the two
// are decided apart in time (a line falling away so steeply over a late
// window that it is decided within moments of A, the other out of reach
// then: P is the product of the lines' P alone). One line:
// the precise engine's line (precise/precise.h; the lower line by the
// reflection W -> -W), closed forms from time 0 and to an infinite horizon,
// the bivariate normal integrals over late windows.
// The bridge over its whole span [0, T] is in closed form against one line,
//   Q = exp(-2 (c - x)(c + d T - y)/(s^2 T)),
// and between two constant levels a sum of images (level gap L wide against
// the bridge's spread s sqrt T) or of eigenfunctions (narrow), stopped when
// a term no longer moves the sum; where its terms would cancel, two_lines.
//
// ACCURACY
// P and Q each to 1E-12 relative where they are at least 1E-300 against
// exact values (precise/reference/make_general_cases.py; the worst cases are
// listed in precise/general_test.cpp); the reduction to W rounds the lines'
// intercepts and slopes once each.
//
// ERRORS
// 143 with NaN for both P and Q where an argument is NaN or not finite
// (B = +infinity aside), the scale or horizon is not positive, no line is
// given, A < 0, B < A, or B > horizon for the bridge.
// 123 (one line), 124 (two lines): the computation failed, the answer did
// not pass the guard of precise/precise.h (checked) or a quadrature stopped
// short of its tolerance; P and Q are the estimates reached.
Answer general(const BrownianProcess& process, const std::optional<StraightLine>& lower,
               const std::optional<StraightLine>& upper, double A, double B);

}  // namespace bcross
