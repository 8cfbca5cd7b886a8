// The chain of active routines, for the "Called at" lines of the reports.
//
// Every routine of the engine opens with `Routine r{"NAME"};`, which pushes its
// name; the destructor pops it. Before a call that may end in a report (a read,
// an elementary function, a routine below), the routine marks where it stands
// with `r.at(step)`.
//
// What the numbers of a report denote:
//  - "Error at line N": N is the number of the algorithm step of the routine
//    that issued the failing read (WWIN reads C at its step 3, so line 3);
//  - "Called at NAME + 0xHHHHH": HHHHH is the number, in hexadecimal, of the
//    step of NAME from which the call was made (BPMAIN calls the dialogs from
//    its step 6, so "+ 0x00006").
// Both depend only on the algorithms, never on the layout of the source.
//
// The chain belongs to the calling thread: routines running on different
// threads never see each other's frames.
#pragma once

namespace bcross {

namespace detail {
struct Chain {
  static constexpr int kMaxDepth = 32;  // deeper frames are counted but not named
  const char* names[kMaxDepth];
  int steps[kMaxDepth];
  int depth;
};
extern constinit thread_local Chain chain;
}  // namespace detail

class Routine {
 public:
  explicit Routine(const char* name) noexcept;
  ~Routine() { --detail::chain.depth; }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

  // The step from which this routine makes its next call.
  void at(int step) noexcept {
    if (index_ < detail::Chain::kMaxDepth) detail::chain.steps[index_] = step;
  }

 private:
  int index_;
};

inline Routine::Routine(const char* name) noexcept : index_(detail::chain.depth++) {
  if (index_ < detail::Chain::kMaxDepth) {
    detail::chain.names[index_] = name;
    detail::chain.steps[index_] = 0;
  }
}

// The index of the innermost frame of the calling thread (-1: none), its name
// ("?" for a frame beyond kMaxDepth, "" for -1) and the step it stands at.
int innermost_routine() noexcept;
const char* routine_name(int index) noexcept;
int routine_step(int index) noexcept;

// Empties the calling thread's chain (a console run that starts over).
void reset_routines() noexcept;

}  // namespace bcross
