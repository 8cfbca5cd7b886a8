// Helpers shared by the late-window routines and the entry routines: the
// error number carried in a probability, its finish, and the events that are
// impossible from the parameters alone.
#include <cmath>

#include "numeric/numeric.h"

namespace bcross {

void cap_upper_limit(REAL& XHIGH) {
  if (XHIGH > kStandardBound) XHIGH = kStandardBound;
}

INTEGER carried_error(const REAL& P) {
  // Saturate first: converting a REAL outside the INTEGER range (or a NaN)
  // would be undefined.
  if (std::isnan(P) || P >= 32767.0f) return 32767;
  if (P <= -32768.0f) return -32768;
  return static_cast<INTEGER>(P);  // truncation toward zero
}

void finish_probability(REAL& P, INTEGER& IER) {
  if (P >= 100.0f) {
    IER = carried_error(P);
    P = 0.0f;
  } else if (P < 0.0f) {
    P = 0.0f;
  } else if (P > 1.0f) {
    P = 1.0f;
  }
}

bool line_excludes_start(const REAL& A, const REAL& C) { return A == 0.0f && C <= 0.0f; }

bool band_closes(const REAL& A, const REAL& B, const REAL& C, const REAL& D) {
  // A constant half-width (D = 0) is C at every time, an infinite one included.
  const auto closed_at = [&](const REAL& t) {
    return (D == 0.0f ? XREAL(C) : XREAL(C) + XREAL(D) * t) <= 0;
  };
  return closed_at(A) || closed_at(B);
}

}  // namespace bcross
