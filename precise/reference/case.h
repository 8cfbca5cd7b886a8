// The row types of the exact tables beside this header.
#pragma once

#include <limits>

#include "precise/precise.h"

namespace bcross::one_sided_reference {

inline constexpr double kInf = std::numeric_limits<double>::infinity();

struct ProbabilityCase {
  Kind kind;
  const char* region;
  Parameters parameters;
  double P, Q;  // exact values rounded to double
};

}  // namespace bcross::one_sided_reference
