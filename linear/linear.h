// The standard Wiener process and straight-line boundaries C + D*t: below one
// line, and inside the symmetric band -(C + D*t) < W(t) < C + D*t.
#pragma once

#include "numeric/numeric.h"

namespace bcross {

// One-sided line. GWPAB returns 123.0 in P when its quadrature fails.
void GWP0B(const REAL& B, const REAL& C, const REAL& D, REAL& P);
void GWPAB(const REAL& A, const REAL& B, const REAL& C, const REAL& D, REAL& P);
REAL WFUNC3(const REAL& X, const IntegrandBlock& block);

// Symmetric band. GWPSAB returns 124.0 in P when its quadrature fails.
void GWPS0B(const REAL& B, const REAL& C, const REAL& D, REAL& P);
void GWPSAB(const REAL& A, const REAL& B, const REAL& C, const REAL& D, REAL& P);
REAL WFUNC4(const REAL& X, const IntegrandBlock& block);
// P{CL + DL*s < W(s) < CU + DU*s for all s in [0, TEND]}.
void WIENER(const REAL& CL, const REAL& DL, const REAL& CU, const REAL& DU, const REAL& TEND,
            REAL& P);

}  // namespace bcross
