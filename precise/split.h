// A probability P and its complement Q = 1 - P, each computed directly, so
// that the smaller of the two keeps its relative accuracy.
#pragma once

namespace bcross {

struct Split {
  double P, Q;
};

}  // namespace bcross
