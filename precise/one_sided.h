// The one-sided problems in standardised variables. Every kind reduces to the
// Wiener process below a line c + D*t over [A, B]: the constant level is the
// line of slope 0, and the bridge B(t) = (1 - t) W(t/(1 - t)) stays below C
// exactly where W(s) stays below C + C*s over the mapped window.
//
// Building blocks. Given distance y below the line at the window start and a
// window of length T, the line is not crossed with probability
//   p = Phi(w) - exp(-2 m u) Phi(-z),  u = y/sqrt(T), m = D sqrt(T), w = u + m, z = u - m,
// and crossed with probability q = Phi(-w) + exp(-2 m u) Phi(-z), a sum of
// positive terms (the first passage of Brownian motion with drift; Borodin
// and Salminen, Handbook of Brownian Motion, 2.1.1.4). With the identity
// exp(-2 m u) phi(z) = phi(w) the density of the maximum is
//   p'(u) = 2 phi(w) (1 + m R(z)) = 2 phi(w) (L(z) + u R(z))  (m < 0),
// positive in both forms, so p itself is an integral of a positive function
// wherever the difference cancels.
//
// Late windows (0 < A < B). Conditioning on the standardised value at A,
// h = (c + D*A)/sqrt(A) the line's level there, v = h - W(A)/sqrt(A) >= 0 and
// lambda = sqrt((B - A)/A):
//   Q = Phi(-h) + int_0^inf phi(h - v) q(v/lambda) dv,
//   P = int_0^inf Phi(h - v) p'(v/lambda)/lambda dv  (by parts from int phi(h - v) p dv),
// both integrals of positive functions; the first is the reflection-principle
// form of the bivariate normal identity Q = Phi(-h) + 2 Phi2(h, -c/sqrt(B); -sqrt(A/B))
// for D = 0. With B infinite (D > 0, kappa = D sqrt(A)) the integrals are
// closed: Q = Phi(-h) + exp(2 kappa^2 - 2 kappa h) Phi(h - 2 kappa).
#pragma once

#include "precise/split.h"

namespace bcross {

struct Outcome {
  Split split;
  bool converged = true;  // false: a quadrature stopped short of its tolerance
  int evaluations = 0;    // of the integrands of its quadratures (0: closed forms)
};

// From time 0, y = c > 0 below the line at t = 0, window [0, T]; w = u + m,
// the line's height at T over sqrt(T), given apart: where the line falls to
// near 0 at T, u + m from the rounded u and m would keep only the absolute
// accuracy of u (an ulp of 3.6E11 is 6E-5), and the caller forms it from
// the line's own terms.
Outcome from_start(double u, double m, double w);
inline Outcome from_start(double u, double m) { return from_start(u, m, u + m); }
// The same with T infinite and D > 0: p = 1 - exp(-2 D c), argument 2 D c.
Outcome from_start_infinite(double twice_Dc);
// Late window of finite length.
Outcome late(double h, double lambda, double m);
// Late window to infinity, kappa = D sqrt(A) > 0.
Outcome late_infinite(double h, double kappa);

// exp(-2 m u) Phi(m - u) without overflow: phi(w) R(u - m) where u >= m,
// w = u + m.
double tilted_tail(double u, double m, double w);
inline double tilted_tail(double u, double m) { return tilted_tail(u, m, u + m); }
// p'(u) for drift m, w = u + m.
double maximum_density(double u, double m, double w);
inline double maximum_density(double u, double m) { return maximum_density(u, m, u + m); }

}  // namespace bcross
