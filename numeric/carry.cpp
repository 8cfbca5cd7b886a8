// Helpers shared by the late-window routines and the entry routines.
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

}  // namespace bcross
