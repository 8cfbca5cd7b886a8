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
//   The bridge maps to the line C + C s over [A/(1 - A), B/(1 - B)] by
//   B(t) = (1 - t) W(t/(1 - t)). Two-sided: the band between two lines of
//   precise/two_lines.h (image and eigenfunction series from time 0,
//   quadrature over late windows); the bridge maps to the band
//   -C(1 + s) < W(s) < C(1 + s). Details in precise/one_sided.h.
//
// ACCURACY
//   Relative error of P and of Q against exact values (mpmath, 40 digits),
//   tables in precise/reference/, worst case per kind and region:
//   (filled in from the tables)
//
// ERRORS
//   101  wiener, wiener2, line, line2: A < 0, A > B, A infinite or a NaN window
//   102  bridge, bridge2: A < 0, A > B, B > 1 or a NaN window
//   121 to 124  a quadrature stopped short of its tolerance (wiener, wiener2,
//        line and bridge, line2 and bridge2 in turn); P and Q are the
//        estimates reached
//   On 101 and 102 both P and Q are 0. A NaN level or slope gives NaN.
//   A boundary that excludes the start (a one-sided level C <= 0 from time 0;
//   the bridge one-sided with C <= 0 over a window holding 0 or 1; a band of
//   half-width <= 0 at A or at B) gives exactly P = 0, Q = 1.
#pragma once

namespace bcross::precise {

enum class Kind { wiener, wiener2, line, line2, bridge, bridge2 };

struct Parameters {
  double A = 0.0, B = 0.0, C = 0.0, D = 0.0;  // D is read by line and line2 only
};

struct Result {
  double P = 0.0;
  double Q = 0.0;
  int error = 0;
  bool ok() const { return error == 0; }
};

Result wiener(double A, double B, double C);
Result wiener2(double A, double B, double C);
Result line(double A, double B, double C, double D);
Result line2(double A, double B, double C, double D);
Result bridge(double A, double B, double C);
Result bridge2(double A, double B, double C);
Result probability(Kind kind, const Parameters& parameters);

// INVERSES
//   solve finds the value of `unknown` (the other parameters taken from
//   `parameters`) at which P, or Q with target == Target::Q, equals `level`.
//   Each kind is monotone in every parameter (P rises with C, D and A and
//   falls with B), so a bracket is found by stepping outward from a point of
//   the natural scale, doubling the step, without a fixed search interval;
//   TOMS 748 (Alefeld, Potra and Shi, 1995) then narrows it on the log of the
//   smaller of P and Q, which keeps relative accuracy in either tail. A
//   negative level is found where it is meaningful (one-sided late windows).
//   The root is accurate to 1E-13 relative in the parameter (or 1E-300
//   absolute) unless the probability is flat to double precision there.
// ERRORS
//   131 (wiener kinds), 132 (bridge kinds): no value of the parameter attains
//   the level (including a level outside (0, 1), or NaN);
//   101, 102, 121 to 124, 141: as for the probabilities, from the parameters
//   given or from an evaluation.
enum class Unknown { C, A, B, D };
enum class Target { P, Q };

// The member of p that `unknown` names.
double& parameter(Parameters& p, Unknown unknown);

struct Solution {
  double value = 0.0;
  int error = 0;
  int evaluations = 0;
  bool ok() const { return error == 0; }
};

Solution solve(Kind kind, Unknown unknown, Target target, double level,
               const Parameters& parameters);

}  // namespace bcross::precise
