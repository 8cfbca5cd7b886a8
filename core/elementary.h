// The elementary functions of the engine. Each takes and returns the extended
// format; the caller rounds where it stores. On failure a function reports
// ("Error in NAME  Error number N" and the "Called at" lines of the chain)
// and returns its default result; the computation goes on.
#pragma once

#include "core/types.h"

namespace bcross {

XREAL EXP(XREAL x);             // 1008: |x| >= 88.72284, x infinite or NaN
XREAL LOG(XREAL x);             // 1012: x <= 0, NaN or infinite
XREAL SQRT(XREAL x);            // 1024: x < 0, NaN or infinite
XREAL POWER(XREAL x, XREAL y);  // 1230: y NaN or infinite, x NaN or negative, 0**y with y <= 0

}  // namespace bcross
