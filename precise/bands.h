// The two-sided kinds as bands between two lines, c1 + d1 s < W(s) < c2 + d2 s
// over [s0, s1], for any function two_lines(c1, d1, c2, d2, s0, s1) -> Split.
// The domain checks and the bands that exclude the start come first: a
// half-width <= 0 at either end of the window gives exactly P = 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/errors.h"
#include "precise/precise.h"

namespace bcross {

inline bool wiener_window(double A, double B) { return A >= 0.0 && A <= B && std::isfinite(A); }
inline bool bridge_window(double A, double B) { return A >= 0.0 && A <= B && B <= 1.0; }

inline Answer excluded() { return {0.0, 1.0, 0}; }
inline Answer not_a_number() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {nan, nan, kGeneralValue};
}

// The half-width C + D t at the window ends, with D t = 0 at t = 0 and a
// zero slope at B = infinity giving the level C.
inline bool band_closes_at_an_end(double A, double B, double C, double D) {
  const double at_A = A == 0.0 ? C : std::fma(D, A, C);
  const double at_B = D == 0.0 ? C : std::fma(D, B, C);
  return !(at_A > 0.0) || !(at_B > 0.0);
}

// P of the band c1 + d1 t < W(t) < c2 + d2 t over [A, B] below the
// smallest subnormal, by either of two bounds:
// - P is at most the normal mass of the band at any one time t of the
//   window, below exp(-x^2/2)/2 where the band lies x standard deviations of
//   W(t) from 0 (t = A > 0 or t = B finite);
// - the band is a translate of the symmetric convex set |w(t)| < H/2, H its
//   largest width (at A or B), so by Anderson's inequality P is at most
//   P{|W(t)| < H/2 on [A, B]} <= P{|W(t) - W(A)| < H}, below
//   (4/pi) exp(-pi^2 (B - A)/(8 H^2)) (the first term of its alternating
//   series; from time 0, H/2 in place of H).
// Then P = 0, Q = 1 exactly, whatever the band's own series would give.
inline bool negligible_band(double c1, double d1, double c2, double d2, double A, double B) {
  // 4/pi exp(-x) < 2^-1075 where x > 745.4; the margin covers the rounding
  constexpr double kUnderflow = 746.0;
  auto apart_from_zero = [&](double t) {  // x^2/2 for the band at t
    const double root = std::sqrt(t), lo = (c1 + d1 * t) / root, hi = (c2 + d2 * t) / root;
    const double x = lo > 0.0 ? lo : (hi < 0.0 ? -hi : 0.0);
    return 0.5 * x * x;
  };
  if (A > 0.0 && apart_from_zero(A) > kUnderflow) return true;
  if (std::isinf(B)) return false;
  if (B > 0.0 && apart_from_zero(B) > kUnderflow) return true;
  if (!(B > A)) return false;
  const double H = std::max(c2 - c1 + (d2 - d1) * A, c2 - c1 + (d2 - d1) * B);
  const double width = A == 0.0 ? 0.5 * H : H;
  constexpr double kPi2 = std::numbers::pi * std::numbers::pi;
  return kPi2 * (B - A) / (8.0 * width * width) > kUnderflow;
}

// An upper line c + d t out of reach over [A, B]: W crosses it, l its least
// value over the window, with probability at most P{sup W(t) >= l, t <= B}
// = 2 Phi(-l/sqrt B) < 1E-349 where l > 40 sqrt B. Such a line changes P
// and Q by less than any double result and may be dropped (a lower line
// likewise, by W -> -W; a band between two such lines has P = 1).
inline bool out_of_reach(double c, double d, double A, double B) {
  return std::isfinite(B) && std::min(c + d * A, c + d * B) > 40.0 * std::sqrt(B);
}

template <class TwoLines>
Answer line_band(double A, double B, double C, double D, int failure, TwoLines two_lines) {
  if (!wiener_window(A, B)) return {0.0, 0.0, kWienerWindow};
  if (std::isnan(C) || std::isnan(D)) return not_a_number();
  if (band_closes_at_an_end(A, B, C, D)) return excluded();
  if (std::isinf(B) && D == 0.0) return excluded();  // a band of constant width is left for sure
  // open at both ends with an infinite half-width there (C = +infinity, or
  // D = +infinity over a window past 0): the band holds every path
  if (std::isinf(C) || std::isinf(D)) return {1.0, 0.0, 0};
  if (negligible_band(-C, -D, C, D, A, B)) return excluded();
  if (out_of_reach(C, D, A, B)) return {1.0, 0.0, 0};
  Answer result;
  const auto split = two_lines(-C, -D, C, D, A, B);
  result.P = split.P;
  result.Q = split.Q;
  return checked(result, failure);
}

template <class TwoLines>
Answer bridge_band(double A, double B, double C, TwoLines two_lines) {
  if (!bridge_window(A, B)) return {0.0, 0.0, kBridgeWindow};
  if (std::isnan(C)) return not_a_number();
  if (!(C > 0.0)) return excluded();
  if (A == 1.0) return {1.0, 0.0, 0};  // the bridge is pinned to 0 at t = 1
  // B(t) = (1 - t) W(t/(1 - t)): -C < B(t) < C where -C(1 + s) < W(s) < C(1 + s).
  const double s0 = A / (1.0 - A);
  const double s1 = B == 1.0 ? std::numeric_limits<double>::infinity() : B / (1.0 - B);
  if (negligible_band(-C, -C, C, C, s0, s1)) return excluded();
  if (out_of_reach(C, C, s0, s1)) return {1.0, 0.0, 0};
  Answer result;
  const auto split = two_lines(-C, -C, C, C, s0, s1);
  result.P = split.P;
  result.Q = split.Q;
  return checked(result, kLineQuadrature2);
}

}  // namespace bcross
