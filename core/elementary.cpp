#include "core/elementary.h"

#include <cmath>
#include <limits>

#include "core/constants.h"
#include "core/report.h"
#include "core/routine.h"

namespace bcross {

namespace {

void function_failure(const char* function, int number) {
  ReportText r;
  r.add("\r\nError in ");
  r.add_name(function);
  r.add("  Error number ");
  r.add_number(number);
  r.add("\r\n");
  r.add_calls(innermost_routine());
  report(r.view());
}

}  // namespace

XREAL EXP(XREAL x) {
  if (std::isnan(x)) {
    function_failure("EXP", 1008);
    return x;
  }
  if (std::fabs(x) >= XREAL(kExpLimit)) {  // also the infinities
    function_failure("EXP", 1008);
    return x < 0 ? 0.0L : std::numeric_limits<XREAL>::infinity();
  }
  return std::exp(x);
}

XREAL LOG(XREAL x) {
  if (!(x > 0) || std::isinf(x)) {
    function_failure("LOG", 1012);
    return std::numeric_limits<XREAL>::quiet_NaN();
  }
  return std::log(x);
}

XREAL SQRT(XREAL x) {
  if (x == 0) return 0.0L;  // also -0
  if (!(x > 0) || std::isinf(x)) {
    function_failure("SQRT", 1024);
    return std::sqrt(x);  // NaN for a negative or NaN x, +infinity for +infinity
  }
  return std::sqrt(x);
}

// x**y. Fails (1230) for y NaN or infinite (result y), x NaN or negative with
// y not 0 (result NaN), x = 0 with y <= 0 (result 1 for 0**0, else 0).
XREAL POWER(XREAL x, XREAL y) {
  if (std::isnan(y) || std::isinf(y)) {
    function_failure("POWER", 1230);
    return y;
  }
  if (std::isnan(x) || (x < 0 && y != 0)) {
    function_failure("POWER", 1230);
    return std::numeric_limits<XREAL>::quiet_NaN();
  }
  if (x == 0 && y <= 0) {
    function_failure("POWER", 1230);
    return y == 0 ? 1.0L : 0.0L;
  }
  if (std::isinf(x)) return y > 0 ? x : 0.0L;
  if (y == 0) return 1.0L;
  if (x == 0) return 0.0L;
  return std::pow(x, y);
}

}  // namespace bcross
