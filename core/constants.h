// The constants that several routines share, each the nearest REAL.
#pragma once

#include "core/types.h"

namespace bcross {

inline constexpr REAL kPi = 3.1415927f;

// The exponential fails from |x| >= kExpLimit on: the first REAL above the
// logarithm of the largest REAL.
inline constexpr REAL kExpLimit = 88.72284f;

// Both tolerances (absolute and relative) of every late-window quadrature.
inline constexpr REAL kQuadratureTolerance = 5.0E-6f;

// The standardised start value of a late-window quadrature runs over
// [-kStandardBound, kStandardBound] at most: the normal mass beyond 8 is 6.2E-16.
inline constexpr REAL kStandardBound = 8.0f;

// The solvers accept a probability within kSolveTolerance of the target.
inline constexpr REAL kSolveTolerance = 1.0E-6f;

// The ends of the solvers' search intervals: a level or a slope in [0, 8], a
// window start in [0, B], a window end in [A, 64] (one-sided Wiener), [A, 128]
// (two-sided Wiener) or [A, 1] (bridge).
inline constexpr REAL kLevelSearchEnd = 8.0f;
inline constexpr REAL kWienerEndSearch = 64.0f;
inline constexpr REAL kWienerEndSearch2 = 128.0f;
inline constexpr REAL kBridgeEndSearch = 1.0f;

}  // namespace bcross
