// The standard Brownian bridge on [0, 1] with a constant level over a window
// [A, B] inside [0, 1]: one-sided P{B(t) < C} and two-sided P{-C < B(t) < C}.
#pragma once

#include "core/core.h"

namespace bcross {

// One-sided. IER: 0, 102 (A > B, B > 1 or A < 0), 123 (quadrature failed).
void BBPR(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER);
void BB01(const REAL& C, REAL& P);
void BB0B(const REAL& B, const REAL& C, REAL& P);
void BBAB(const REAL& A, const REAL& B, const REAL& C, REAL& P);

// Two-sided. IER: 0, 102, 124 (quadrature failed).
void BBAS(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER);
void BBAS01(const REAL& C, REAL& P);
void BBAS0B(const REAL& B, const REAL& C, REAL& P);
void BBASAB(const REAL& A, const REAL& B, const REAL& C, REAL& P);

}  // namespace bcross
