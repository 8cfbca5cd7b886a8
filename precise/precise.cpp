#include "precise/precise.h"
#include "core/errors.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "precise/bands.h"
#include "precise/normal.h"
#include "precise/one_sided.h"

#include "precise/two_lines.h"

namespace bcross {

namespace {

// 40 standard deviations: 2 Phi(-40) = 7E-350, below every double.
constexpr double kOutOfReach = 40.0;

Answer result_of(const Outcome& outcome, int failure) {
  return {outcome.split.P, outcome.split.Q, outcome.converged ? 0 : failure};
}

// The line C + D t over [A, B] for a window already checked, with its
// heights at A and at B and the window's length each formed once by the
// caller.
struct OneLine {
  double A, B, C, D, at_A, at_B, length;
  int failure;
};

Answer one_sided_line(const OneLine& l);

// From time 0 (A = 0, C > 0, C and D finite).
Answer line_from_start(const OneLine& l) {
  const double B = l.B, C = l.C, D = l.D;
  if (B == 0.0) return {1.0, 0.0, 0};
  if (std::isinf(B))
    return D > 0.0 ? result_of(from_start_infinite(2.0 * C * D), l.failure) : excluded();
  const double root = std::sqrt(B);
  if (D == 0.0) {
    // P = erf(u/sqrt(2)), Q = 2 Phi(-u): no cancellation either way.
    const double u = C / root;
    const double Q = 2.0 * Phi(-u);
    return {Q <= 0.5 ? 1.0 - Q : std::erf(u * kInvSqrt2), Q, 0};
  }
  const double m = D * root;
  // A drift beyond the double range: the line is gone at once, upwards
  // (the infinite horizon's value) or downwards.
  if (std::isinf(m))
    return m > 0.0 ? result_of(from_start_infinite(2.0 * C * D), l.failure) : excluded();
  // A line rising so steeply that the window's end no longer matters:
  // (P, Q) is the infinite horizon's (1 - e^(-2CD), e^(-2CD)) moved by
  // a term between 0 and e^(-2CD) Phi(u - m), u = C/sqrt B; where that is
  // below the rounding of both, the closed form from C D itself (C/sqrt B
  // may be subnormal: B = 6E178, C = 2.6E-224, D = 2.1E218 failed, 123)
  if (m > 9.0) {
    const Outcome endless = from_start_infinite(2.0 * C * D);
    const double rest = std::exp(-2.0 * C * D) * Phi(C / root - m);
    if (rest <= 0x1p-60 * std::min(endless.split.P, endless.split.Q))
      return result_of(endless, l.failure);
  }
  // where the line falls to near 0 at B, u + m cancels and from the rounded
  // u and m keeps only u's absolute accuracy (a window of 8.8E-29 under a
  // slope of -3.8E25: Q 0.49997565 where 0.49999436): w is then the height
  // at B from the caller's terms (elsewhere u + m, as accurate)
  const double u = C / root;
  const bool cancels = m < 0.0 && std::fabs(u + m) < 0.5 * u && std::isfinite(l.at_B);
  const double w = cancels ? l.at_B / root : u + m;
  return result_of(from_start(u, m, w), l.failure);
}

// A late window (A > 0).
Answer line_late(const OneLine& l) {
  const double A = l.A, B = l.B, D = l.D;
  const double root = std::sqrt(A);
  const double h = l.at_A / root;
  if (A == B) return {Phi(h), Phi(-h), 0};
  // A start so early that the line is out of reach before it: a crossing in
  // [0, A] has probability at most 2 Phi(-l/sqrt A) < 1E-349, l = min(C, C + D A)
  // the line's least value there, so [A, B] is [0, B] to far below any
  // double result (the late forms would meet a level at A of 1E77 standard
  // deviations and a window 1E77 times A).
  if (std::isfinite(l.C) && std::min(l.C, l.at_A) > kOutOfReach * root)
    return one_sided_line({0.0, B, l.C, D, l.C, l.at_B, B, l.failure});
  if (std::isinf(h)) return h > 0.0 ? Answer{1.0, 0.0, 0} : excluded();
  // P <= Phi(h), W(A) below the level at A: beyond about 38.5 sd below it
  // that is below every double, and P is 0 (the late forms cannot resolve a
  // level 1E56 sd away)
  if (Phi(h) == 0.0) return excluded();
  if (std::isinf(B)) {
    if (!(D > 0.0)) return excluded();
    const double kappa = D * root;
    if (std::isinf(kappa)) return {Phi(h), Phi(-h), 0};  // only the level at A counts
    return result_of(late_infinite(h, kappa), l.failure);
  }
  const double m = D * std::sqrt(l.length);
  if (std::isinf(m)) return m > 0.0 ? Answer{Phi(h), Phi(-h), 0} : excluded();
  const double lambda = std::sqrt(l.length) / root;      // T/A itself may overflow
  if (std::isinf(lambda)) return {0.0, 0.0, l.failure};  // (B - A)/A beyond the double range
  return result_of(late(h, lambda, m), l.failure);
}

Answer one_sided_line(const OneLine& l) {
  if (std::isnan(l.C) || std::isnan(l.D)) return not_a_number();
  if (l.A == 0.0 && !(l.C > 0.0)) return excluded();
  // Over a late window with the level at A given finite, an infinite
  // intercept or slope decides nothing alone: a general problem's reduced
  // line may overflow at time 0 (an intercept of 1.09E307/0.026) while its
  // level at A is finite and it falls through the band at once (the slope
  // -inf: line_late's infinite drift, excluded), where P = 1 would be wrong.
  const bool level_at_A = l.A > 0.0 && std::isfinite(l.at_A);
  if (std::isinf(l.C) && !level_at_A) return {1.0, 0.0, 0};  // +infinity; -infinity is excluded
  if (std::isinf(l.D) && !level_at_A) return l.D > 0.0 ? Answer{1.0, 0.0, 0} : excluded();
  return l.A == 0.0 ? line_from_start(l) : line_late(l);
}

Split band(double lower, double d1, double upper, double d2, double A, double length) {
  return two_lines_at(lower, d1, upper, d2, A, length);
}

Answer two_sided_line(double A, double B, double C, double D, int failure) {
  return line_band(A, B, C, D, failure, band);
}

}  // namespace

Answer checked(Answer r, int failure) {
  if (r.error != 0) return r;
  constexpr double slack = 4.0 * std::numeric_limits<double>::epsilon();
  // Apart by more than this the two sides are not the same answer; within
  // it (the accuracy of each side is 1E-12 relative or better, and a side
  // off by 1E-11 is a fault to mend, not to report) the smaller is kept.
  constexpr double agree = 1E-9;
  if (r.P > 1.0 && r.P <= 1.0 + slack) r.P = 1.0;
  if (r.Q > 1.0 && r.Q <= 1.0 + slack) r.Q = 1.0;
  if (!(r.P >= 0.0 && r.P <= 1.0 && r.Q >= 0.0 && r.Q <= 1.0)) return {r.P, r.Q, failure};
  // (larger - 1) + smaller: larger - 1 is exact, the larger being >= 1/2
  double& larger = r.P >= r.Q ? r.P : r.Q;
  const double smaller = r.P >= r.Q ? r.Q : r.P;
  const double defect = (larger - 1.0) + smaller;
  if (!(std::fabs(defect) <= agree)) return {r.P, r.Q, failure};
  // Two sides each within the accuracy but apart by more than rounding: the
  // smaller keeps its relative accuracy, and its complement, exact to an
  // ulp, is the better larger side.
  if (std::fabs(defect) > slack) larger = 1.0 - smaller;
  return r;
}

Answer wiener(double A, double B, double C) { return line(A, B, C, 0.0); }

Answer line(double A, double B, double C, double D) {
  // the levels at A and B, each rounded once
  const double at_A = A == 0.0 ? C : std::fma(D, A, C);
  const double at_B = D == 0.0 ? C : std::fma(D, B, C);
  return line(A, B, C, D, at_A, B - A, at_B);
}

Answer line(double A, double B, double C, double D, double at_A) {
  return line(A, B, C, D, at_A, B - A);
}

Answer line(double A, double B, double C, double D, double at_A, double length) {
  return line(A, B, C, D, at_A, length, D == 0.0 ? at_A : std::fma(D, length, at_A));
}

Answer line(double A, double B, double C, double D, double at_A, double length, double at_B) {
  if (!wiener_window(A, B)) return {0.0, 0.0, kWienerWindow};
  const int failure = D == 0.0 ? kLevelQuadrature : kLineQuadrature;
  return checked(one_sided_line({A, B, C, D, at_A, at_B, length, failure}), failure);
}

Answer wiener2(double A, double B, double C) {
  return two_sided_line(A, B, C, 0.0, kLevelQuadrature2);
}
Answer line2(double A, double B, double C, double D) {
  return two_sided_line(A, B, C, D, kLineQuadrature2);
}

namespace {

// The bridge's one-sided problem for a window already checked.
Answer one_sided_bridge(double A, double B, double C) {
  if (std::isnan(C)) return not_a_number();
  // Pinned to 0 at t = 0 and t = 1: a level C <= 0 there is crossed for sure.
  if (!(C > 0.0) && (A == 0.0 || B == 1.0)) return excluded();
  if (std::isinf(C)) return C > 0.0 ? Answer{1.0, 0.0, 0} : excluded();
  constexpr int failure = kLineQuadrature;
  if (A == B) {
    if (A == 0.0 || A == 1.0) return {1.0, 0.0, 0};
    const double h = C / std::sqrt(A * (1.0 - A));
    return {Phi(h), Phi(-h), 0};
  }
  // In the time s = t/(1 - t) of W the level is the line C + C s; its
  // standardised start, layer width and drift come straight from A and B,
  // so that a short window keeps its length B - A unrounded.
  if (A == 0.0) {
    if (B == 1.0) return result_of(from_start_infinite(2.0 * C * C), failure);
    // square roots taken apart: (1 - B)/B overflows for a subnormal B (B =
    // 4E-312 put the level infinitely far, P = 1, where C is 3E-153 sd)
    const double root_B = std::sqrt(B), root_rest = std::sqrt(1.0 - B);
    return result_of(from_start(C / root_B * root_rest, C * root_B / root_rest), failure);
  }
  // out of reach before A, as for the line: in the time s of W the level
  // C (1 + s) is at least C over [0, A/(1 - A)]
  if (C > kOutOfReach * std::sqrt(A / (1.0 - A))) return one_sided_bridge(0.0, B, C);
  // square roots taken apart: A (1 - B) for a subnormal A loses its digits,
  // and T over it overflows (A = 1.9E-319 gave lambda = inf and P = 0)
  const double root_A = std::sqrt(A);
  const double h = C / (root_A * std::sqrt(1.0 - A));
  if (B == 1.0) return result_of(late_infinite(h, C * std::sqrt(A / (1.0 - A))), failure);
  const double T = B - A;
  return result_of(
      late(h, std::sqrt(T / (1.0 - B)) / root_A, C * std::sqrt(T / ((1.0 - A) * (1.0 - B)))),
      failure);
}

}  // namespace

Answer bridge(double A, double B, double C) {
  if (!bridge_window(A, B)) return {0.0, 0.0, kBridgeWindow};
  return checked(one_sided_bridge(A, B, C), kLineQuadrature);
}

Answer bridge2(double A, double B, double C) {
  // The whole span [0, 1], the commonest request (a Kolmogorov distribution):
  // the lines -+C (1 + s) to infinity straight to the band, whose settled
  // pair (P + Q = 1, both in [0, 1]) the general path's checks and guard
  // leave as it is; a NaN pair (or C infinite) takes that path for its error.
  if (A == 0.0 && B == 1.0 && C > 0.0) {
    const Split s = two_lines_at(-C, -C, C, C, 0.0, std::numeric_limits<double>::infinity());
    if (s.P >= 0.0) return {s.P, s.Q, 0};
  }
  return bridge_band(A, B, C, band);
}

Answer precise_probability(Kind kind, const Parameters& p) {
  switch (kind) {
    case Kind::wiener: return wiener(p.A, p.B, p.C);
    case Kind::wiener2: return wiener2(p.A, p.B, p.C);
    case Kind::line: return line(p.A, p.B, p.C, p.D);
    case Kind::line2: return line2(p.A, p.B, p.C, p.D);
    case Kind::bridge: return bridge(p.A, p.B, p.C);
    case Kind::bridge2: return bridge2(p.A, p.B, p.C);
  }
  return {0.0, 0.0, kUnavailable};
}

}  // namespace bcross
