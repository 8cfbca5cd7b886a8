// The error numbers of the engine and what they mean.
//
// An entry routine returns its error number in IER with P = 0.0. A routine
// below an entry routine has no IER: it carries its error number up in the
// probability itself, as a value of 100.0 or more (123.0, say), which the
// entry routine turns into IER = INT(P) and P = 0.0 (carried_error). The
// solvers pass the error of a forward evaluation through unchanged.
//
// This header is also installed, as <bcross/core/errors.h>, included by
// <bcross/bcross.h>: the library's error numbers are these, with these
// meanings. It stands on the standard library alone.
#pragma once

namespace bcross {

inline constexpr int kWienerWindow = 101;      // WWPR, WWAS, the line entry: A < 0 or A > B
inline constexpr int kBridgeWindow = 102;      // BBPR, BBAS: A < 0, A > B or B > 1
inline constexpr int kPinnedWindow = 103;      // the library's pinned bridge: A < 0, A > B or B > T
inline constexpr int kWienerProblem = 111;     // INVWW: JOPT outside 1 to 10
inline constexpr int kBridgeProblem = 112;     // INVBB: JOPT outside 1 to 6
inline constexpr int kLevelQuadrature = 121;   // WPAB: QNG did not reach its accuracy
inline constexpr int kLevelQuadrature2 = 122;  // WPASAB
inline constexpr int kLineQuadrature = 123;    // GWPAB (and BBPR through it)
inline constexpr int kLineQuadrature2 = 124;   // GWPSAB (and BBAS through it)
inline constexpr int kWienerRange = 131;       // INVWW: P not attained in the search interval
inline constexpr int kBridgeRange = 132;       // INVBB: the same
inline constexpr int kWienerStall = 133;       // INVWW: P cannot be reached to the tolerance
inline constexpr int kBridgeStall = 134;       // INVBB: the same
inline constexpr int kUnavailable = 141;       // the library: a request the engine does not offer
inline constexpr int kNoLine = 142;            // the library's general problem: neither line given
inline constexpr int kGeneralValue =
    143;  // the same: a value not finite, a scale or horizon not positive
inline constexpr int kGeneralRange = 144;  // its solve: the probability is not attained
inline constexpr int kCancelled = 145;     // the library: the caller's progress function stopped it
inline constexpr int kCurveInput = 151;    // the curve problem: a boundary or value not valid
inline constexpr int kCurveTolerance = 152;  // the same: the error estimate stays above rtol
inline constexpr int kCurveRange = 153;      // its solve: the level is not bracketed
inline constexpr int kFirstPassage = 161;    // the first passage: a model or problem not valid
inline constexpr int kException = 199;       // the Python module: an element's computation threw

struct ErrorEntry {
  int number;
  const char* meaning;
  // The meaning where the double-precision engine gives the number for a
  // cause of its own (its search has no fixed interval); nullptr: `meaning`.
  const char* precise_meaning = nullptr;
};

// Every error number, in increasing order, with its meaning.
extern const ErrorEntry kErrorTable[23];

// The meaning of an error number (as the double-precision engine gives it,
// with `precise`); nullptr for a number not in the table.
const char* error_meaning(int number, bool precise = false) noexcept;

}  // namespace bcross
