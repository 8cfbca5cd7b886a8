// Non-adaptive Gauss-Kronrod-Patterson quadrature and its machine constants.
#include <algorithm>
#include <cmath>

#include "numeric/numeric.h"
#include "numeric/qng_tables.h"

namespace bcross {

void QMACO(REAL& EPMACH, REAL& UFLOW, REAL& OFLOW) {
  Routine r{"QMACO"};
  EPMACH = 1.0E-7f;
  UFLOW = 1.0E-37f;
  OFLOW = 1.0E+38f;
}

namespace {

// What the error test needs besides the stage's own RESULT and ABSERR; the
// stage-1 values RESABS and RESASC hold for all three stages.
struct ErrorTest {
  REAL RESABS;
  REAL RESASC;
  REAL FIFTY_EPMACH;  // 50*EPMACH, the REAL 5.0E-6
  REAL FLOOR_BOUND;   // UFLOW/(50*EPMACH), about 2.0E-32, formed once per call
  REAL EPSABS;
  REAL EPSREL;
};

// The error test after a stage: scales ABSERR (stored back, as the caller sees
// it) and tells whether the accuracy is reached.
bool accuracy_reached(const ErrorTest& test, const REAL& RESULT, REAL& ABSERR) {
  if (test.RESASC != 0.0f && ABSERR != 0.0f) {
    const XREAL SCALE = POWER(200.0f * XREAL(ABSERR) / test.RESASC, 1.5f);
    ABSERR = REAL(test.RESASC * std::min(XREAL(1.0f), SCALE));
  }
  const REAL ESTIMATE = ABSERR;
  // The roundoff floor: the estimate never falls below 50*EPMACH*RESABS.
  if (test.RESABS > test.FLOOR_BOUND) {
    ABSERR = std::max(REAL(XREAL(test.FIFTY_EPMACH) * test.RESABS), ABSERR);
  }
  const XREAL TOLERANCE = std::max(XREAL(test.EPSABS), test.EPSREL * XREAL(std::fabs(RESULT)));
  if (ABSERR <= TOLERANCE) return true;
  // RESABS of a probability integrand may exceed 1 slightly, so the floor
  // alone can exceed a tolerance of 5.0E-6 that the estimate itself meets. A
  // request that is not finer than the floor's own scale is then granted;
  // finer requests still meet the floor in full.
  const bool at_floor_scale = test.EPSABS >= test.FIFTY_EPMACH || test.EPSREL >= test.FIFTY_EPMACH;
  return at_floor_scale && ESTIMATE <= TOLERANCE;
}

}  // namespace

// QNG: the 10-point Gauss and 21-point Kronrod rules, then the 43- and
// 87-point Patterson rules, each reusing every function value of the one
// before (never more than 87 evaluations). Every evaluation point and every
// running sum is rounded to REAL. The tolerances are invalid (IER = 6, F not
// called) only when both are negative.
void QNG(Integrand F, const IntegrandBlock& block, const REAL& XLOW, const REAL& XHIGH,
         const REAL& EPSABS, const REAL& EPSREL, REAL& RESULT, REAL& ABSERR, INTEGER& NEVAL,
         INTEGER& IER) {
  using namespace qng_tables;
  Routine r{"QNG"};
  // The inputs are read before any output is set, so that they may share a variable.
  const REAL LOW = XLOW;
  const REAL HIGH = XHIGH;
  ErrorTest test{0.0f, 0.0f, 0.0f, 0.0f, EPSABS, EPSREL};

  REAL EPMACH, UFLOW, OFLOW;
  r.at(1);
  QMACO(EPMACH, UFLOW, OFLOW);
  test.FIFTY_EPMACH = REAL(50.0f * XREAL(EPMACH));
  test.FLOOR_BOUND = REAL(UFLOW / XREAL(test.FIFTY_EPMACH));

  RESULT = 0.0f;
  ABSERR = 0.0f;
  NEVAL = 0;
  IER = 6;
  if (test.EPSREL < 0.0f && test.EPSABS < 0.0f) return;

  const REAL HLGTH = REAL(0.5f * (XREAL(HIGH) - LOW));
  const REAL DHLGTH = std::fabs(HLGTH);
  const REAL CENTR = REAL(0.5f * (XREAL(HIGH) + LOW));
  // F at CENTR + h and CENTR - h for h = HLGTH*x, both points rounded to REAL.
  auto evaluate_pair = [&](const REAL& x, REAL& f1, REAL& f2) {
    const REAL H = REAL(XREAL(HLGTH) * x);
    f1 = F(REAL(XREAL(CENTR) + H), block);
    f2 = F(REAL(XREAL(CENTR) - H), block);
  };

  r.at(3);
  const REAL FCENTR = F(CENTR, block);
  NEVAL = 21;
  IER = 1;

  // Stage 1: the 10- and 21-point rules.
  REAL SAVFUN[21];
  REAL FV1[5], FV2[5], FV3[5], FV4[5];
  REAL RES10 = 0.0f;
  REAL RES21 = REAL(XREAL(W21B[5]) * FCENTR);
  REAL RESABS = REAL(XREAL(W21B[5]) * std::fabs(FCENTR));
  r.at(4);
  for (int k = 0; k < 5; ++k) {
    REAL F1, F2;
    evaluate_pair(XN10[k], F1, F2);
    const REAL FS = REAL(XREAL(F1) + F2);
    RES10 = REAL(RES10 + XREAL(W10[k]) * FS);
    RES21 = REAL(RES21 + XREAL(W21A[k]) * FS);
    RESABS = REAL(RESABS + W21A[k] * (XREAL(std::fabs(F1)) + std::fabs(F2)));
    SAVFUN[k] = FS;
    FV1[k] = F1;
    FV2[k] = F2;
  }
  for (int k = 0; k < 5; ++k) {
    REAL F1, F2;
    evaluate_pair(XN21[k], F1, F2);
    const REAL FS = REAL(XREAL(F1) + F2);
    RES21 = REAL(RES21 + XREAL(W21B[k]) * FS);
    RESABS = REAL(RESABS + W21B[k] * (XREAL(std::fabs(F1)) + std::fabs(F2)));
    SAVFUN[5 + k] = FS;
    FV3[k] = F1;
    FV4[k] = F2;
  }
  RESULT = REAL(XREAL(RES21) * HLGTH);
  RESABS = REAL(XREAL(RESABS) * DHLGTH);
  const REAL RESKH = REAL(0.5f * XREAL(RES21));
  REAL RESASC = REAL(W21B[5] * std::fabs(XREAL(FCENTR) - RESKH));
  for (int k = 0; k < 5; ++k) {
    RESASC = REAL(RESASC +
                  W21A[k] * (std::fabs(XREAL(FV1[k]) - RESKH) + std::fabs(XREAL(FV2[k]) - RESKH)) +
                  W21B[k] * (std::fabs(XREAL(FV3[k]) - RESKH) + std::fabs(XREAL(FV4[k]) - RESKH)));
  }
  ABSERR = REAL(std::fabs((XREAL(RES21) - RES10) * HLGTH));
  RESASC = REAL(XREAL(RESASC) * DHLGTH);
  test.RESABS = RESABS;
  test.RESASC = RESASC;
  r.at(7);
  if (accuracy_reached(test, RESULT, ABSERR)) {
    IER = 0;
    return;
  }

  // Stage 2: the 43-point rule on the 21 values of stage 1 and 22 new ones.
  REAL RES43 = REAL(XREAL(W43B[11]) * FCENTR);
  NEVAL = 43;
  for (int k = 0; k < 10; ++k) RES43 = REAL(RES43 + XREAL(SAVFUN[k]) * W43A[k]);
  r.at(5);
  for (int k = 0; k < 11; ++k) {
    REAL F1, F2;
    evaluate_pair(XN43[k], F1, F2);
    const REAL FS = REAL(XREAL(F1) + F2);
    RES43 = REAL(RES43 + XREAL(FS) * W43B[k]);
    SAVFUN[10 + k] = FS;
  }
  RESULT = REAL(XREAL(RES43) * HLGTH);
  ABSERR = REAL(std::fabs((XREAL(RES43) - RES21) * HLGTH));
  r.at(7);
  if (accuracy_reached(test, RESULT, ABSERR)) {
    IER = 0;
    return;
  }

  // Stage 3: the 87-point rule on the 43 values so far and 44 new ones.
  REAL RES87 = REAL(XREAL(W87B[22]) * FCENTR);
  NEVAL = 87;
  for (int k = 0; k < 21; ++k) RES87 = REAL(RES87 + XREAL(SAVFUN[k]) * W87A[k]);
  r.at(6);
  for (int k = 0; k < 22; ++k) {
    REAL F1, F2;
    evaluate_pair(XN87[k], F1, F2);
    // The pair sum is not stored here: it stays extended inside the update.
    RES87 = REAL(RES87 + W87B[k] * (XREAL(F1) + F2));
  }
  RESULT = REAL(XREAL(RES87) * HLGTH);
  ABSERR = REAL(std::fabs((XREAL(RES87) - RES43) * HLGTH));
  r.at(7);
  if (accuracy_reached(test, RESULT, ABSERR)) IER = 0;
}

}  // namespace bcross
