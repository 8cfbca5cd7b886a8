// The line entry routine on the entry skeleton: the events the start rules
// out, the single time, and the dispatch to the routines from time 0 and for
// later windows.
#include "linear/linear.h"

namespace bcross {

namespace {

// Windows of the Wiener process; the line entry has no frame of its own.
constexpr EntryRule kWindow{kWienerWindow, std::numeric_limits<REAL>::infinity(), 0, 0};

}  // namespace

void line_probability(bool two_sided, const REAL& A, const REAL& B, const REAL& C, const REAL& D,
                      REAL& P, INTEGER& IER) {
  const auto excluded = [&] {
    return two_sided ? band_closes(A, B, C, D) : line_excludes_start(A, C);
  };
  const auto single = [&](const REAL& T) {
    if (T == 0.0f) return 1.0f;
    const REAL S = REAL(SQRT(T));
    const REAL U = REAL((XREAL(C) + XREAL(D) * T) / S);  // stored before PHI, as in WWPR
    return REAL(two_sided ? 2.0f * XREAL(PHI(U)) - 1.0f : PHI(U));
  };
  const auto window = [&](REAL& Q) {
    if (A == 0.0f) {
      if (two_sided) {
        GWPS0B(B, C, D, Q);
      } else {
        GWP0B(B, C, D, Q);
      }
    } else if (two_sided) {
      GWPSAB(A, B, C, D, Q);
    } else {
      GWPAB(A, B, C, D, Q);
    }
  };
  enter(nullptr, kWindow, A, B, excluded, single, window, P, IER);
}

}  // namespace bcross
