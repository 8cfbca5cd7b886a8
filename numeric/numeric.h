// Numerical support: the standard normal distribution function, the REAL
// range limits, and the non-adaptive Gauss-Kronrod-Patterson quadrature.
#pragma once

#include "core/core.h"

namespace bcross {

// XMIN = 1.0E-37 and XMAX = 1.0E+38, the guards of the numerical routines.
void FLOW(REAL& XMIN, REAL& XMAX);

// The exponent limit L = -ln(XMIN) as a REAL (85.19565); the same on every call.
REAL exponent_limit();

// The standard normal distribution function.
REAL PHI(const REAL& X);

// PHI evaluated step by step as written, with FLOW, the logarithm and the
// extended exponential on every call: the yardstick against which the fast
// route of PHI is proved bit-identical. Slow; not for computing.
REAL phi_literal(const REAL& X);

// The normal density factor of the late-window integrands for 0 <= E <= L:
// (exp(-E)*G)/sqrt(2*pi), the product exp(-E)*G rounded to REAL, 2*pi rounded
// to REAL before the (extended) square root, the quotient rounded to REAL.
// The exponential cannot fail there. Computed in double arithmetic wherever
// that gives the same REAL as the extended evaluation, which is
// density_factor_literal.
REAL density_factor(const REAL& E, const REAL& G);
REAL density_factor_literal(const REAL& E, const REAL& G);

// EPMACH = 1.0E-7, UFLOW = 1.0E-37, OFLOW = 1.0E+38.
void QMACO(REAL& EPMACH, REAL& UFLOW, REAL& OFLOW);

// The four values a late-window routine hands to its integrand. Each
// quadrature gets its own block, so no integrand can read another call's values.
struct IntegrandBlock {
  REAL A = 0.0f;
  REAL B = 0.0f;
  REAL C = 0.0f;
  REAL D = 0.0f;
};

using Integrand = REAL (*)(const REAL& X, const IntegrandBlock& block);

// Integral of F from XLOW to XHIGH by the 21-, 43- and 87-point rules.
// IER: 0 accuracy reached, 1 not reached after 87 points, 6 invalid tolerances.
void QNG(Integrand F, const IntegrandBlock& block, const REAL& XLOW, const REAL& XHIGH,
         const REAL& EPSABS, const REAL& EPSREL, REAL& RESULT, REAL& ABSERR, INTEGER& NEVAL,
         INTEGER& IER);

// The upper limit of a late-window quadrature over the standardised start value,
// once stored as a REAL, is cut to 8.0 when it exceeds 8.0: the normal mass
// beyond 8 (6.2E-16) is dropped as it is below -8, and the 87 points stay on
// the bulk of the density. Limits up to 8.0 are left as they are.
void cap_upper_limit(REAL& XHIGH);

// Half the REAL spacing below 1 (2^-25): a part of a series below this cannot
// move a probability by more than the rounding of its sum. The series that can
// reach their term limit before converging use it to tell a converged sum from
// a truncated one by the first term left out.
constexpr REAL kNegligible = 0x1p-25f;

// The error number carried in a probability of 100.0 or more: its integer
// part, truncated toward zero (saturated at the INTEGER range, so that no
// value, infinity included, makes the conversion undefined). Call it only
// when P >= 100.0.
INTEGER carried_error(const REAL& P);

}  // namespace bcross
