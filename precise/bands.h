// The two-sided kinds as bands between two lines over a window [s0, s0 + T],
// lower + d1 (s - s0) < W(s) < upper + d2 (s - s0), for any function
// two_lines(lower, d1, upper, d2, s0, T) -> Split (the lines' heights at s0
// and the window's length each formed once from the request, as
// two_lines_at takes them).
// The domain checks and the bands that exclude the start come first: a
// half-width <= 0 at either end of the window gives exactly P = 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/errors.h"
#include "precise/normal.h"
#include "precise/precise.h"
#include "precise/quadrature.h"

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

// P of the band lower + d1 (t - A) < W(t) < upper + d2 (t - A) over
// [A, A + T] below the smallest subnormal, by either of two bounds:
// - P is at most the normal mass of the band at any one time t of the
//   window, below exp(-x^2/2)/2 where the band lies x standard deviations of
//   W(t) from 0 (t = A > 0 or t = B = A + T finite);
// - the band is a translate of the symmetric convex set |w(t)| < H/2, H its
//   largest width (at A or B), so by Anderson's inequality P is at most
//   P{|W(t)| < H/2 on [A, B]} <= P{|W(t) - W(A)| < H}, below
//   (4/pi) exp(-pi^2 T/(8 H^2)) (the first term of its alternating
//   series; from time 0, H/2 in place of H).
// Then P = 0, Q = 1 exactly, whatever the band's own series would give.
inline bool negligible_band(double lower, double d1, double upper, double d2, double A, double T) {
  // 4/pi exp(-x) < 2^-1075 where x > 745.4; the margin covers the rounding
  constexpr double kUnderflow = 746.0;
  auto apart_from_zero = [&](double t, double lo, double hi) {  // x^2/2 for the band at t
    const double root = std::sqrt(t);
    const double x = lo > 0.0 ? lo / root : (hi < 0.0 ? -hi / root : 0.0);
    return 0.5 * x * x;
  };
  if (A > 0.0 && apart_from_zero(A, lower, upper) > kUnderflow) return true;
  if (std::isinf(T)) return false;
  const double lower_B = std::fma(d1, T, lower), upper_B = std::fma(d2, T, upper);
  if (A + T > 0.0 && apart_from_zero(A + T, lower_B, upper_B) > kUnderflow) return true;
  if (!(T > 0.0)) return false;
  const double H = std::max(upper - lower, upper_B - lower_B);
  const double width = A == 0.0 ? 0.5 * H : H;
  constexpr double kPi2 = std::numbers::pi * std::numbers::pi;
  return kPi2 * T / (8.0 * width * width) > kUnderflow;
}

// An upper line over [A, A + T] at the height h at A, of slope d, out of
// reach: W crosses it, l its least value over the window, with probability
// at most P{sup W(t) >= l, t <= B} = 2 Phi(-l/sqrt B) < 1E-349 where
// l > 40 sqrt B. Such a line changes P and Q by less than any double result
// and may be dropped (a lower line likewise, by W -> -W; a band between two
// such lines has P = 1).
inline bool out_of_reach(double h, double d, double A, double T) {
  return std::isfinite(T) && std::min(h, std::fma(d, T, h)) > 40.0 * std::sqrt(A + T);
}

// A symmetric band -l(t) < W(t) < l(t) wide against its window: a path that
// has left the band at one line (at the first such time, by the strong Markov
// property) reaches the other within the window with probability at most
// 2 Phi(-w/sqrt(B - A)), w the band's least width over the window, since the
// other line stays at least w beyond it. So Q = Q_upper + Q_lower - R with
// R <= Q 2 Phi(-w/sqrt(B - A)) and Q_lower = Q_upper (W -> -W): Q is twice
// the one-sided Q to 2E-17 relative where w >= 8.5 sqrt(B - A), and P = 1 -
// 2 Q to R <= 2E-17 absolute. Taken where that Q is at most 1/2, or where P
// is at least 2^-6 (a band narrow against the spread of W(A) but wide
// against the window: P then carries the one-sided Q's relative error times
// at most 64; at P = 0.0011, 900 times, that was 1.5E-13); false otherwise.
inline constexpr double kWideBand = 8.5;
inline bool twice_one_sided(const Answer& one, Answer& result) {
  if (one.error != 0 || !(one.Q <= 0.25 || 1.0 - 2.0 * one.Q >= 0x1p-6)) return false;
  result = {1.0 - 2.0 * one.Q, 2.0 * one.Q, 0};
  return true;
}

// A symmetric band -(h + D t) < W(A + t) < h + D t, t in [0, T], A > 0,
// wide against the window (kWideBand) where P = 1 - 2 Q_one-sided would
// cancel (P below 2^-6: a band narrow against W(A)): P is the band's normal
// mass at A less the paths from inside that cross a line, twice (W -> -W)
//   L = int over the band of phi_A(x) p(h - x) dx,
//   p(b) = Phi(-(b + D T)/sqrt T) + exp(-2 D b) Phi(-(b - D T)/sqrt T),
// the crossing of the upper line from the distance b, up to the paths that
// cross both (at most 2E-17 of L, as for twice_one_sided). The integrand
// lives within 10 sqrt T of the line's lowest point (its height at A, or at
// the end where it falls; beyond, p < Phi(-10), 1E-23 of the layer's
// integral): the Gauss-Kronrod driver to 1E-13. Taken where
// 2 L is at most half the mass (P keeps L's accuracy times 2); false
// otherwise.
inline bool wide_band_by_its_layers(double A, double T, double h, double D, Answer& result) {
  const double sA = std::sqrt(A), sT = std::sqrt(T);
  const double lowest = std::min(h, std::fma(D, T, h)), from = std::max(-h, lowest - 10.0 * sT);
  auto crossing = [&](double x) {
    const double b = h - x, tilt = -2.0 * D * b, beyond = -(b - D * T) / sT;
    // (the reflection's factor and tail in one exponential where the factor
    // alone would overflow)
    const double reflected =
        tilt < 700.0 ? std::exp(tilt) * Phi(beyond) : std::exp(tilt + log_Phi(beyond));
    return phi(x / sA) / sA * (Phi(-(b + D * T) / sT) + reflected);
  };
  double points[8];
  int count = 0;
  points[count++] = from;
  for (const double k : {4.0, 2.0, 1.0})
    if (lowest - k * sT > from) points[count++] = lowest - k * sT;
  points[count++] = lowest;
  if (lowest < h) points[count++] = h;
  const Quadrature L = integrate(crossing, points, count, 1E-13);
  const double mass = normal_between(-h / sA, h / sA);
  if (!L.converged || !(4.0 * L.value <= mass)) return false;
  const double P = mass - 2.0 * L.value;
  result = {P, 1.0 - P, 0};
  return true;
}

// A symmetric band -l(t) < W(t) < l(t) over [A, A + T], A > 0, by inclusion
// and exclusion of the crossings: Q = Q_upper + Q_lower - R_upper - R_lower
// with R_upper = R_lower = R (W -> -W), the part of the paths that Q_upper
// counts and Q_lower has already. A path that meets the upper line meets the
// level m = min l over the window, one that then meets the lower line the
// level -m; so by reflection, from a start x below the band at A (at -h,
// h = l(A)) those that reach the upper line number at most
// 2 Phi(-(m + h)/sqrt T), and from x in the band (Bonferroni) those that
// reach it and then the lower one at most 2 Phi(-(3m - x)/sqrt T):
//   0 <= R <= 2 Phi(-h/sqrt A) Phi(-(m + h)/sqrt T) + min(2 Phi(-3m/sqrt(A + T)),
//             P{|W(A)| < h} 2 Phi(-(3m - h)/sqrt T)),
// the last the whole normal integral of the band's bound, or its largest
// value in the band times the band's mass at A. True where that is
// below 2^-53 of a lower bound of the one-sided Q (the normal mass beyond
// the line at A, or at its end, of height h_B): then Q = 2 Q_one-sided to
// rounding, as for a wide band (twice_one_sided), for a band narrow against
// the window but far out in the tails of W at both ends, whose crossings are
// of the one line or the other and never of both.
inline bool crossings_apart(double A, double T, double h, double m, double h_B) {
  if (!(A > 0.0 && T > 0.0 && std::isfinite(T))) return false;
  const double outside = Phi(-h / std::sqrt(A));
  const double twice = std::min(2.0 * Phi(-3.0 * m / std::sqrt(A + T)),
                                2.0 * (1.0 - 2.0 * outside) * Phi(-(3.0 * m - h) / std::sqrt(T)));
  const double bound = 2.0 * outside * Phi(-(m + h) / std::sqrt(T)) + twice;
  const double least_q = std::max(outside, Phi(-h_B / std::sqrt(A + T)));
  return bound <= 0x1p-53 * least_q;
}

// The level band -C < W(t) < C over [0, B] from its centre, u = C/sqrt(B), by
// the series of one term each (the images telescope, the eigenfunctions at
// the centre need no sines):
//   Q = 4 sum_k>=0 (-1)^k Phi(-(2k + 1) u)                      where u >= 1.2 (Q < 1/2),
//   P = 4/pi sum_j>=0 (-1)^j exp(-(2j + 1)^2 theta)/(2j + 1),  theta = pi^2/(8 u^2), below;
// both alternating with falling terms. The rounding of u (of theta) is
// corrected to first order by the series' derivative, so that a far tail
// keeps the accuracy of C and B themselves. The answer depends on C/sqrt(B)
// alone, so a B below 2^-960 is taken as B 4^500 with C 2^500 (both exact):
// else the residues of sqrt(B) and of C*C, a few ulps of values near the
// subnormals, are lost (B = 1.6E-311 left C*C with 40 bits, and P flat over
// hundreds of ulps of C).
inline Answer level_band_from_start(double B, double C) {
  constexpr double kQuarterPi2 = 1.2337005501361697, kQuarterPi2Low = 7.8316193859246397e-17;
  constexpr double kFourOverPi = 1.2732395447351628;
  constexpr double kSmall = 0x1p-60;
  if (B < 0x1p-960) {
    B *= 0x1p1000;
    C *= 0x1p500;
  }
  const double rt = std::sqrt(B), rl = std::fma(-rt, rt, B) / (2.0 * rt);
  const double u = C / rt, du = (std::fma(-u, rt, C) - u * rl) / rt;  // C/sqrt(B) = u + du
  if (u >= 1.2) {
    double Q = 0.0, slope = 0.0;  // the sum and its derivative in u
    for (int k = 0; k < 64; ++k) {
      const double n = 2.0 * k + 1.0, sign = k % 2 ? -1.0 : 1.0, term = Phi(-n * u);
      Q += sign * term;
      slope -= sign * n * phi(n * u);
      if (term <= kSmall * Q) break;
    }
    Q = 4.0 * (Q + slope * du);
    return {1.0 - Q, Q, 0};
  }
  // theta = (pi^2/8) B/C^2 = t + dt, each rounding of it kept
  const double c2 = C * C, c2l = std::fma(C, C, -c2);
  const double d = B / c2, dl = std::fma(-d, c2, B) / c2 - d * c2l / c2;
  const double t = kQuarterPi2 * d;
  const double dt = std::fma(kQuarterPi2, d, -t) + kQuarterPi2Low * d + kQuarterPi2 * dl;
  double P = 0.0, slope = 0.0;  // the sum and its derivative in theta
  for (int j = 0; j < 64; ++j) {
    const double n = 2.0 * j + 1.0, sign = j % 2 ? -1.0 : 1.0, e = std::exp(-n * n * t);
    P += sign * e / n;
    slope -= sign * n * e;
    if (e <= kSmall * P) break;
  }
  P = kFourOverPi * (P + slope * dt);
  return {P, 1.0 - P, 0};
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
  const double at_A = A == 0.0 ? C : std::fma(D, A, C), T = B - A;
  if (negligible_band(-at_A, -D, at_A, D, A, T)) return excluded();
  if (out_of_reach(at_A, D, A, T)) return {1.0, 0.0, 0};
  Answer result;
  if (A == 0.0 && D == 0.0 && std::isfinite(B)) return level_band_from_start(B, C);
  if (std::isfinite(B) && B > A) {
    const double least = std::min(at_A, std::fma(D, B, C));
    const bool wide = 2.0 * least >= kWideBand * std::sqrt(T);
    if ((wide || crossings_apart(A, T, at_A, least, std::fma(D, B, C))) &&
        twice_one_sided(line(A, B, C, D), result))
      return result;
    if (wide && A > 0.0 && wide_band_by_its_layers(A, T, at_A, D, result)) return result;
  }
  const auto split = two_lines(-at_A, -D, at_A, D, A, T);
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
  // B(t) = (1 - t) W(t/(1 - t)): -C < B(t) < C where -C(1 + s) < W(s) < C(1 + s),
  // over [s0, s1] of length (B - A)/((1 - A)(1 - B)), formed from A and B
  // (s1 - s0 would lose the digits of a short window), the lines at s0 at
  // the height C (1 + s0) = C/(1 - A).
  const double s0 = A / (1.0 - A), at_s0 = C / (1.0 - A);
  const double length =
      B == 1.0 ? std::numeric_limits<double>::infinity() : (B - A) / ((1.0 - A) * (1.0 - B));
  if (negligible_band(-at_s0, -C, at_s0, C, s0, length)) return excluded();
  if (out_of_reach(at_s0, C, s0, length)) return {1.0, 0.0, 0};
  Answer result;
  // in the time s of W the least width is 2 C (1 + s0) = 2 C/(1 - A) over
  // s1 - s0 = (B - A)/((1 - A)(1 - B))
  // (and the lines at least at_s0 apart from the centre throughout)
  if (B > A && B < 1.0) {
    const bool wide = 2.0 * C * std::sqrt((1.0 - B) / ((1.0 - A) * (B - A))) >= kWideBand;
    if ((wide || crossings_apart(s0, length, at_s0, at_s0, C / (1.0 - B))) &&
        twice_one_sided(bridge(A, B, C), result))
      return result;
    if (wide && A > 0.0 && wide_band_by_its_layers(s0, length, at_s0, C, result)) return result;
  }
  const auto split = two_lines(-at_s0, -C, at_s0, C, s0, length);
  result.P = split.P;
  result.Q = split.Q;
  return checked(result, kLineQuadrature2);
}

}  // namespace bcross
