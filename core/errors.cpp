/*
 * Holds the wording of every error number and the lookup over it. A row has one text, and some
 * have a second that applies when the caller asks for the double-precision meaning. Tests compare
 * the texts word for word with the README and the manual pages, so a changed wording must be
 * changed there as well.
 */
#include "core/errors.h"

namespace bcross {

// The size is also fixed in the header's declaration, so a new row means raising both counts. With
// too few rows the rest would be filled with number 0 and a null meaning, which the
// increasing-order test rejects. The rows must stay in increasing order of number for that same
// test.
const ErrorEntry kErrorTable[23] = {
    {kWienerWindow, "the window must satisfy 0 <= A <= B"},
    {kBridgeWindow, "the window must satisfy 0 <= A <= B <= 1"},
    {kPinnedWindow, "the window must satisfy 0 <= A <= B <= T"},
    {kWienerProblem, "the Wiener-process problem must be one of 1 to 10"},
    {kBridgeProblem, "the Brownian-bridge problem must be one of 1 to 6"},
    {kLevelQuadrature, "the quadrature of the one-sided probability did not reach its accuracy"},
    {kLevelQuadrature2, "the quadrature of the two-sided probability did not reach its accuracy"},
    {kLineQuadrature,
     "the quadrature of the one-sided line probability did not reach its accuracy"},
    {kLineQuadrature2,
     "the quadrature of the two-sided band probability did not reach its accuracy"},
    {kWienerRange,
     "the probability is not attained inside the search interval (C and D in [0, 8], "
     "A in [0, B], B in [A, 64] one-sided or [A, 128] two-sided)",
     "the probability is not attained for any value of the parameter (the search steps "
     "outward from the parameters given, without a fixed interval)"},
    {kBridgeRange,
     "the probability is not attained inside the search interval (C in [0, 8], "
     "A in [0, B], B in [A, 1])",
     "the probability is not attained for any value of the parameter (the search steps "
     "outward from the parameters given, without a fixed interval; A and B in [0, 1])"},
    {kWienerStall, "the probability cannot be reached to the tolerance"},
    {kBridgeStall, "the probability cannot be reached to the tolerance"},
    {kUnavailable, "the request is not offered by this engine"},
    {kNoLine, "at least one of the two lines must be given"},
    {kGeneralValue,
     "every value must be finite (B may be infinite for the motion) and the scale and horizon "
     "positive"},
    {kGeneralRange, "the probability is not attained for any value of the unknown"},
    {kCancelled, "the computation was cancelled by its progress function"},
    {kCurveInput,
     "a curved boundary needs increasing finite knots covering [0, T] or finite values, a "
     "positive finite horizon and scale, and a tolerance in [1E-12, 0.1]"},
    {kCurveTolerance, "the error estimate of the curved boundary stays above the tolerance"},
    {kCurveRange,
     "the probability is not attained between the two ends of the parameter's bracket"},
    {kFirstPassage,
     "a first passage needs a start strictly between the lines, and the decision model a and s "
     "positive, w in (0, 1) with w +- sw/2 inside it, t0, sv, sw and st0 not negative, every value "
     "finite and no time NaN"},
    {kException, "an exception ended the computation of the element"},
};

// The result points to a string literal, so it stays valid for the whole run and the caller must
// not free it.
const char* error_meaning(int number, bool precise) noexcept {
  // A plain scan that does not rely on the order of the rows. With `precise`, 131 gives its second
  // text, while 133 has none and falls back to the ordinary one.
  for (const ErrorEntry& e : kErrorTable)
    if (e.number == number) return precise && e.precise_meaning ? e.precise_meaning : e.meaning;
  // Reached for numbers such as 0 or 125; the caller has to test for null before using the result
  // as text.
  return nullptr;
}

}  // namespace bcross
