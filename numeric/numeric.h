// Numerical support: the standard normal distribution function, the REAL
// range limits, and the non-adaptive Gauss-Kronrod-Patterson quadrature.
#pragma once

#include <limits>

#include "core/core.h"

namespace bcross {

// XMIN = 1.0E-37 and XMAX = 1.0E+38, the guards of the numerical routines.
void FLOW(REAL& XMIN, REAL& XMAX);

// The exponent limit L = -ln(XMIN) as a REAL (85.19565); the same on every call.
REAL exponent_limit();

// The standard normal distribution function.
REAL PHI(const REAL& X);

// PHI evaluated step by step, with FLOW, the logarithm and the
// extended exponential on every call: the yardstick against which the fast
// route of PHI is proved bit-identical. Slow; not for computing.
REAL phi_stepwise(const REAL& X);

// The density at X of the late-window integrands, times a probability G, is
// rounded in two ways, each kept because it decides printed digits:
//  - WFUNC1, WFUNC2 (density_times in wiener/): E = X*X/2 compared unrounded
//    with L and then stored, the product exp(-E)*G rounded to REAL before the
//    division by sqrt(2*pi) (density_factor below);
//  - WFUNC3, WFUNC4 (density_weight in linear/): E = X*X/2 stored first and
//    then compared with L, G*exp(-E)/sqrt(2*pi) rounded once at the end.
//
// The normal density factor of the late-window integrands for 0 <= E <= L:
// (exp(-E)*G)/sqrt(2*pi), the product exp(-E)*G rounded to REAL, 2*pi rounded
// to REAL before the (extended) square root, the quotient rounded to REAL.
// The exponential cannot fail there. Computed in double arithmetic wherever
// that gives the same REAL as the extended evaluation, which is
// density_factor_stepwise.
REAL density_factor(const REAL& E, const REAL& G);
REAL density_factor_stepwise(const REAL& E, const REAL& G);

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

// The quadrature of a late window, steps 2 and 3 of WPAB, WPASAB, GWPAB and
// GWPSAB in the frame R of the caller: at step 2 the upper limit UPPER(),
// stored as REAL and capped at 8.0; at step 3 QNG of F with BLOCK from XLOW to
// it, both tolerances 5.0E-6. Returns the completion code of QNG.
template <class Upper>
INTEGER integrate_late_window(Routine& R, Integrand F, const IntegrandBlock& BLOCK,
                              const REAL& XLOW, Upper UPPER, REAL& RESULT) {
  R.at(2);
  REAL XHIGH = UPPER();
  cap_upper_limit(XHIGH);
  REAL ABSERR = 0.0f;
  INTEGER NEVAL = 0;
  INTEGER IER = 0;
  R.at(3);
  QNG(F, BLOCK, XLOW, XHIGH, kQuadratureTolerance, kQuadratureTolerance, RESULT, ABSERR, NEVAL,
      IER);
  return IER;
}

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

// What tells the entry routines' windows apart: the error number of a window
// that does not hold, the largest window end allowed, and the steps of the
// entry routine's frame from which it calls for a single time and for a
// window of positive length (the "Called at" steps of their reports).
struct EntryRule {
  INTEGER window_error;
  REAL last_time;
  int single_time_step;
  int window_step;
};

// The skeleton of every entry routine (WWPR, WWAS, BBPR, BBAS, the line
// entry), in the frame of the caller (none: nullptr):
//   1. A < 0, A > B or B > last_time: IER = window_error, P = 0.0;
//   2. IER = 0; a window of zero length is the single time B: P = SINGLE(B);
//   3. any other window: WINDOW(P), the routine for its kind of window;
//   4. a probability of 100.0 or more is an error number carried up:
//      IER = INT(P), P = 0.0.
// A NaN fails no comparison: it passes step 1 and goes on to step 3.
template <class Single, class Window>
void enter(Routine* frame, const EntryRule& rule, const REAL& A, const REAL& B, Single SINGLE,
           Window WINDOW, REAL& P, INTEGER& IER) {
  if (A > B || B > rule.last_time || A < 0.0f) {
    IER = rule.window_error;
    P = 0.0f;
    return;
  }
  IER = 0;
  if (A == B) {
    if (frame != nullptr) frame->at(rule.single_time_step);
    P = SINGLE(B);
  } else {
    if (frame != nullptr) frame->at(rule.window_step);
    WINDOW(P);
  }
  if (P >= 100.0f) {
    IER = carried_error(P);
    P = 0.0f;
  }
}

}  // namespace bcross
