// Numerical support: the standard normal distribution function, the REAL
// range limits, the non-adaptive Gauss-Kronrod-Patterson quadrature, and what
// the entry routines and late-window routines of wiener/, linear/ and bridge/
// share.
//
// Names: PHI the normal distribution function; FLOW the guards against
// underflow and overflow of the REAL range; QMACO the machine constants of the
// quadrature; QNG the non-adaptive quadrature of a general integrand (Q, N,
// G); EPMACH, UFLOW, OFLOW the REAL spacing at 1, the smallest and largest
// REAL the quadrature assumes; RESULT, ABSERR, NEVAL, IER its integral, error
// estimate, evaluation count and completion code.
//
// Steps shown in the reports: PHI 2 FLOW and the logarithm, 5 the
// exponential; QNG 1 QMACO, 3 and 4 the 21-point rule, 5 the 43-point rule,
// 6 the 87-point rule, 7 the error estimate (POWER).
#pragma once

#include <limits>

#include "core/core.h"

namespace bcross {

// XMIN = 1.0E-37 and XMAX = 1.0E+38, the guards of the numerical routines.
void FLOW(REAL& XMIN, REAL& XMAX);

// The exponent limit L = -ln(XMIN) as a REAL (85.19565), formed at compile
// time (a test forms it again from FLOW and the logarithm).
constexpr REAL kExponentLimit = 0x1.54c858p+6f;
constexpr REAL exponent_limit() { return kExponentLimit; }

// The standard normal distribution function.
REAL PHI(const REAL& X);

// RESULT[i] = PHI(X[i]) for i = 0 to 3, the four evaluated side by side in
// double lanes (SSE2, or AVX2 where the processor has it); any argument that
// needs PHI's extended route, a NaN among them, is handed to PHI in order.
void phi_lanes(const REAL* X, REAL* RESULT);
namespace detail {
// The two forms phi_lanes chooses between (the AVX2 one only where the
// processor has it), for the tests of both.
void phi_lanes_sse2(const REAL* X, REAL* RESULT);
void phi_lanes_avx2(const REAL* X, REAL* RESULT);
bool has_avx2();
}  // namespace detail

// PHI's saturated tails, found and proved over every REAL: PHI(x) is exactly
// 0 for every x <= kPhiLastZero (-9.15695095; the lower tail quantised to
// 2^-64 is 0 there) and exactly 1 for every x >= kPhiFirstOne (5.42039585;
// 1 - q rounds to 1), and neither just inside.
constexpr REAL kPhiLastZero = -0x1.2505bep+3f;
constexpr REAL kPhiFirstOne = 0x1.5ae7c4p+2f;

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
//    then compared with L, G*exp(-E)/sqrt(2*pi) rounded once at the end
//    (weighted_density below).
//
// The normal density factor of the late-window integrands for 0 <= E <= L:
// (exp(-E)*G)/sqrt(2*pi), the product exp(-E)*G rounded to REAL, 2*pi rounded
// to REAL before the (extended) square root, the quotient rounded to REAL.
// The exponential cannot fail there. Computed in double arithmetic wherever
// that gives the same REAL as the extended evaluation, which is
// density_factor_stepwise.
REAL density_factor(const REAL& E, const REAL& G);
REAL density_factor_stepwise(const REAL& E, const REAL& G);

// The term of an exponential series added to its REAL sum at once:
// REAL(S + exp(-E)*(U - V)), or REAL(S - exp(-E)*(U - V)) with NEGATE, the
// exponential, U - V, the term and the sum formed at extended precision and
// only the sum rounded to REAL. For
// 0 <= E <= L (where the exponential cannot fail) in double arithmetic
// wherever that gives the same REAL; otherwise, and for a NaN, the extended
// evaluation, exponential_term_sum_stepwise, with its report.
REAL exponential_term_sum(const REAL& S, const REAL& E, const REAL& U, const REAL& V,
                          bool NEGATE = false);
REAL exponential_term_sum_stepwise(const REAL& S, const REAL& E, const REAL& U, const REAL& V,
                                   bool NEGATE = false);

// G*exp(-E)/sqrt(2*pi) with one rounding to REAL at the end (2*pi rounded to
// REAL before the extended square root): the density weight of the band
// integrand. The same double route for 0 <= E <= L as exponential_term_sum.
REAL weighted_density(const REAL& E, const REAL& G);
REAL weighted_density_stepwise(const REAL& E, const REAL& G);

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

// The end of every entry routine, after its dispatch: a P of 100.0 or more is
// an error number carried up (IER = carried_error(P), P = 0.0); any other P is
// clamped into [0, 1], where rounding and truncation may have left it a few
// units outside. Values inside [0, 1] (and a NaN) are kept bit for bit.
void finish_probability(REAL& P, INTEGER& IER);

// Events that cannot happen to a process started at W(0) = 0, told from the
// parameters alone, so that the entry routines return exactly 0.0 before any
// formula (and any report of its elementary functions) is evaluated. The
// comparisons are exact: C + D*t is formed in the extended format, where the
// product of two REALs is exact and a sum of two exact values keeps its sign.
//
// Below the line C + D*t (or the level C, D = 0) over a window from time 0
// with C <= 0: W(0) = 0 is not below the boundary.
bool line_excludes_start(const REAL& A, const REAL& C);
// Inside the band -(C + D*t) < W(t) < C + D*t over [A, B] with the half-width
// C + D*t <= 0 at A or at B (a single time A = B included): the band is empty
// there (and, being linear, nowhere else on the window).
bool band_closes(const REAL& A, const REAL& B, const REAL& C, const REAL& D);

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
//   2. IER = 0; an event the start rules out (IMPOSSIBLE()): P = 0.0;
//   3. a window of zero length is the single time B: P = SINGLE(B);
//   4. any other window: WINDOW(P), the routine for its kind of window;
//   5. finish_probability: the error number carried in P, the clamp.
// A NaN fails no comparison: it passes step 1 and goes on to step 4.
template <class Impossible, class Single, class Window>
void enter(Routine* frame, const EntryRule& rule, const REAL& A, const REAL& B,
           Impossible IMPOSSIBLE, Single SINGLE, Window WINDOW, REAL& P, INTEGER& IER) {
  if (A > B || B > rule.last_time || A < 0.0f) {
    IER = rule.window_error;
    P = 0.0f;
    return;
  }
  IER = 0;
  if (IMPOSSIBLE()) {
    P = 0.0f;
    return;
  }
  if (A == B) {
    if (frame != nullptr) frame->at(rule.single_time_step);
    P = SINGLE(B);
  } else {
    if (frame != nullptr) frame->at(rule.window_step);
    WINDOW(P);
  }
  finish_probability(P, IER);
}

}  // namespace bcross
