/*
 * Defines the calling thread's chain and reads it by frame index. The depth may exceed the 32
 * stored frames, so the readers check an index before using the arrays.
 */
#include "core/routine.h"

namespace bcross {

namespace detail {
constinit thread_local Chain chain{};
}  // namespace detail

int innermost_routine() noexcept { return detail::chain.depth - 1; }

const char* routine_name(int index) noexcept {
  if (index < 0) return "";
  return index < detail::Chain::kMaxDepth ? detail::chain.names[index] : "?";
}

int routine_step(int index) noexcept {
  return index >= 0 && index < detail::Chain::kMaxDepth ? detail::chain.steps[index] : 0;
}

// Call this with no Routine alive, since each destructor still lowers the depth by one.
void reset_routines() noexcept { detail::chain.depth = 0; }

}  // namespace bcross
