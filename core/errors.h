// The error numbers of the engine and what they mean.
//
// An entry routine returns its error number in IER with P = 0.0. A routine
// below an entry routine has no IER: it carries its error number up in the
// probability itself, as a value of 100.0 or more (123.0, say), which the
// entry routine turns into IER = INT(P) and P = 0.0 (carried_error). The
// solvers pass the error of a forward evaluation through unchanged.
#pragma once

#include "core/types.h"

namespace bcross {

inline constexpr INTEGER kWienerWindow = 101;  // WWPR, WWAS, the line entry: A < 0 or A > B
inline constexpr INTEGER kBridgeWindow = 102;  // BBPR, BBAS: A < 0, A > B or B > 1
inline constexpr INTEGER kPinnedWindow = 103;  // the library's pinned bridge: A < 0, A > B or B > T
inline constexpr INTEGER kWienerProblem = 111;     // INVWW: JOPT outside 1 to 10
inline constexpr INTEGER kBridgeProblem = 112;     // INVBB: JOPT outside 1 to 6
inline constexpr INTEGER kLevelQuadrature = 121;   // WPAB: QNG did not reach its accuracy
inline constexpr INTEGER kLevelQuadrature2 = 122;  // WPASAB
inline constexpr INTEGER kLineQuadrature = 123;    // GWPAB (and BBPR through it)
inline constexpr INTEGER kLineQuadrature2 = 124;   // GWPSAB (and BBAS through it)
inline constexpr INTEGER kWienerRange = 131;       // INVWW: P not attained in the search interval
inline constexpr INTEGER kBridgeRange = 132;       // INVBB: the same
inline constexpr INTEGER kWienerStall = 133;       // INVWW: P cannot be reached to the tolerance
inline constexpr INTEGER kBridgeStall = 134;       // INVBB: the same
inline constexpr INTEGER kUnavailable = 141;  // the library: a request the engine does not offer
inline constexpr INTEGER kNoLine = 142;       // the library's general problem: neither line given
inline constexpr INTEGER kGeneralValue =
    143;  // the same: a value not finite, a scale or horizon not positive
inline constexpr INTEGER kGeneralRange = 144;    // its solve: the probability is not attained
inline constexpr INTEGER kCurveInput = 151;      // the curve problem: a boundary or value not valid
inline constexpr INTEGER kCurveTolerance = 152;  // the same: the error estimate stays above rtol
inline constexpr INTEGER kCurveRange = 153;      // its solve: the level is not bracketed
inline constexpr INTEGER kFirstPassage = 161;    // the first passage: a model or problem not valid

struct ErrorEntry {
  INTEGER number;
  const char* meaning;
};

// Every error number, in increasing order, with its meaning.
extern const ErrorEntry kErrorTable[21];

// The meaning of an error number; nullptr for a number not in the table.
const char* error_meaning(int number) noexcept;

}  // namespace bcross
