// The standard Wiener process with constant levels over a window [A, B]:
// one-sided P{W(t) < C} and two-sided P{-C < W(t) < C}.
#pragma once

#include "numeric/numeric.h"

namespace bcross {

// One-sided. IER: 0, 101 (A > B or A < 0), 121 (quadrature failed).
void WWPR(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER);
void WP0B(const REAL& B, const REAL& C, REAL& P);
void WPAB(const REAL& A, const REAL& B, const REAL& C, REAL& P);
REAL WFUNC1(const REAL& X, const IntegrandBlock& block);

// Two-sided. IER: 0, 101, 122 (quadrature failed).
void WWAS(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER);
void WPAS0B(const REAL& B, const REAL& C, REAL& P);
void WPASAB(const REAL& A, const REAL& B, const REAL& C, REAL& P);
REAL WFUNC2(const REAL& X, const IntegrandBlock& block);
// P{CL < W(s) < CU for all s in [0, T]}.
void WIEN1(const REAL& CL, const REAL& CU, const REAL& T, REAL& PW);

}  // namespace bcross
