// The library's failures as numbers: a Result carrying only an error, and
// the wall no exception passes (an exception from below, a std::bad_alloc or
// a Boost evaluation error, becomes the request's failure number).
#pragma once

#include "api/bcross.h"

namespace bcross::api_detail {

inline Result failure(int error) {
  Result r;
  r.error = error;
  return r;
}

template <class F>
Result without_exceptions(F&& f, int error) noexcept {
  try {
    return f();
  } catch (...) {
    return failure(error);
  }
}

}  // namespace bcross::api_detail
