// The library's failures as numbers: a Result carrying only an error, and
// the wall no exception passes (an exception from below, a std::bad_alloc or
// a Boost evaluation error, becomes the request's failure number).
#pragma once

#include <functional>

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

// The caller's progress function as the double-precision engine's solves
// take it (empty where the caller gave none, so that nothing is called).
inline std::function<bool(int)> progress_of(const Options& options) {
  if (!options.progress) return {};
  return [&progress = options.progress](int step) { return progress(step); };
}

}  // namespace bcross::api_detail
