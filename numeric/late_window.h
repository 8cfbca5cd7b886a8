// The boundary layer that a short window puts below the upper limit of a
// late-window quadrature, and the quadrature split at it.
//
// A late-window probability integrates over x = W(A)/sqrt(A) up to the
// standardised boundary U = (C + A*D)/sqrt(A). Below U the probability for the
// rest of the window, of length T = B - A, falls from its bulk value to 0
// within a layer of width DELTA = sqrt(T/A): at x = U - DELTA*z the boundary
// lies z standard deviations of the increment over T above W(A). For a short
// window that layer is thin against the spacing of the rule's points near U:
// the 21- and 43-point rules can agree on a value that misses most of it, and
// the 87-point rule does not reach its accuracy.
//
// Where the layer is thin, the quadrature is split at XS = U - 8*DELTA. Below
// XS the window's own integrand is taken in x; its factor differs from its
// value at XS by less than 2*PHI(-8) (1.2E-15) there. Above XS the layer is
// taken in its own variable z = (U - x)/DELTA, from the boundary at z = 0 to
// z = (U - XS)/DELTA (about 8), by an integrand that is handed the distances
// to the boundaries as sqrt(T)*z, free of the cancellation in
// C + A*D - sqrt(A)*x. Both pieces use QNG with the tolerances of the window.
//
// The layer counts as thin for T < A/100 (DELTA < 0.1): it is then less than
// 0.8 wide, while the 21-point stage over [-8, 1], say, has its last points
// 0.02, 0.12, 0.31 and 0.61 below U. The quadrature over the whole
// interval fails or misses the layer from about T = A/1000 down, and is
// accurate to a few 1E-7 from about T = A/300 on; every window from A/100 on
// keeps its result bit for bit.
#pragma once

#include "numeric/numeric.h"

namespace bcross {

// What a layer integrand reads: the window start A, its length T, the level C
// and slope D, and the quantities of the layer formed once per quadrature.
struct Layer {
  REAL A = 0.0f;
  REAL T = 0.0f;
  REAL C = 0.0f;
  REAL D = 0.0f;
  XREAL CA = 0;     // C + A*D, the boundary at time A
  XREAL U = 0;      // CA/sqrt(A), the boundary in x
  XREAL DELTA = 0;  // sqrt(T/A), the width of the layer in x
  REAL S = 0.0f;    // sqrt(T), stored: the standard deviation of the increment
};

// The integrand of the layer at Z, with the factor DELTA of dx = -DELTA*dz:
// the quadrature's tolerance applies to the layer's share of the probability.
using LayerIntegrand = REAL (*)(const REAL& Z, const Layer& layer);

// DELTA times the normal density at x = U - DELTA*Z, in extended precision:
// the weight of dz in a layer integrand.
XREAL layer_weight(const REAL& Z, const Layer& layer);

// The split quadrature where the layer is thin, in the frame R of the window
// routine (its step 3 makes the calls): T < A/100, the split point XS above
// XLOW, and U <= 8 (where the limit is capped at 8 the layer lies beyond the
// cap, outside the normal bulk). F with its block BLOCK (A, B, C, D) from
// XLOW to XS, plus LAYER over the layer; RESULT is their sum rounded to REAL
// and IER the first nonzero completion code of the two quadratures, or 0. T is
// the window's length B - A, which the caller may know more accurately than
// the difference of the stored ends. Returns false, without evaluating
// anything, where the layer is not thin.
bool integrate_across_layer(Routine& R, Integrand F, LayerIntegrand LAYER,
                            const IntegrandBlock& BLOCK, const REAL& T, const REAL& XLOW,
                            REAL& RESULT, INTEGER& IER);

// The quadrature of a late window with its boundary layer: split where the
// layer is thin, and otherwise the quadrature over the whole interval of
// numeric.h (F from XLOW to UPPER() capped at 8.0), which every window with
// T >= A/100 keeps. Returns the completion code.
template <class Upper>
INTEGER integrate_late_window(Routine& R, Integrand F, LayerIntegrand LAYER,
                              const IntegrandBlock& BLOCK, const REAL& T, const REAL& XLOW,
                              Upper UPPER, REAL& RESULT) {
  INTEGER IER = 0;
  R.at(2);
  if (integrate_across_layer(R, F, LAYER, BLOCK, T, XLOW, RESULT, IER)) return IER;
  return integrate_late_window(R, F, BLOCK, XLOW, UPPER, RESULT);
}

}  // namespace bcross
