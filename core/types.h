// The number formats of the single-precision engine.
//
// REAL is every stored value, INTEGER every option, selector, error number and
// counter, XREAL the intermediates within one expression. A decimal constant
// is the nearest REAL (an f suffix); an expression is evaluated in XREAL and
// rounded to REAL exactly where its value is stored, each rounding written as
// REAL(...).
#pragma once

#include <cfloat>
#include <cstdint>

// XREAL is the x87 extended format only where the single-precision engine is
// built (BCROSS_SINGLE, set by the build). Elsewhere long double may be double
// or a 113-bit format; the parts built there use XREAL only where any format
// of at least 44 bits gives the same value (the fixed-point output fields).
#if !defined(BCROSS_SINGLE) || BCROSS_SINGLE
static_assert(LDBL_MANT_DIG == 64, "bcross needs the x87 extended format (64-bit significand)");
#endif
static_assert(FLT_MANT_DIG == 24 && FLT_MAX_EXP == 128, "bcross needs REAL in IEEE single format");

namespace bcross {

using REAL = float;
using INTEGER = std::int16_t;
using XREAL = long double;

}  // namespace bcross
