// The solves of the double-precision engine: the value of one parameter at
// which a probability takes a given value, for the six kinds and for any
// probability monotone in one unknown (the general problem's solves, the
// first passage's sampling).
//
// ACCURACY
//   The level is met to 1E-12 relative (or to the change of one ulp of the
//   parameter), the parameter of the tables recovered to 9E-13 where the
//   problem is well conditioned (|d log x/d log P| < 100).
#pragma once

#include <functional>
#include <limits>

#include "precise/precise.h"

namespace bcross {

// INVERSES
//   precise_solve finds the value of `unknown` (the other parameters taken from
//   `parameters`) at which P, or Q with target == Target::Q, equals `level`.
//   Each kind is monotone in every parameter (P rises with C, D and A and
//   falls with B), so a bracket is found by stepping outward from a point of
//   the natural scale, widening the step, without a fixed search interval;
//   from time 0 the first point is the inverse of the kind's closed form
//   where it has one (wiener for C or B, the line for C or D, wiener2 for C
//   or B, the bridge over [0, B] and bridge2 over [0, 1] for C: exact, of a
//   series' leading terms, or by Newton steps on the closed form), the first
//   step that inverse's accuracy, so that the bracket is a few ulps wide at
//   once. TOMS 748 (Alefeld, Potra and Shi, 1995) narrows a wide bracket on
//   the log of the smaller of P and Q, which keeps relative accuracy in
//   either tail, and secant rounds close it to neighbouring doubles. A
//   negative level is found where it is meaningful (one-sided late windows).
//   The root is the nearer to the level of two neighbouring doubles unless
//   the probability is flat to double
//   precision there; where it is so steep that one ulp of the parameter moves
//   it past the level's tolerance, the nearer double is the answer too.
// ERRORS
//   131 (wiener kinds), 132 (bridge kinds): no value of the parameter attains
//   the level (including a level outside (0, 1), or NaN);
//   (131 and 132 also where the computed probability jumps across the level
//   by more than 1E-6 in log P between neighbouring values of the parameter:
//   a step of the problem itself, such as a window of no length);
//   133 (wiener kinds), 134 (bridge kinds): the level is not reproduced (the
//   root finder did not converge) or the evaluations ran past their budget
//   of kSolveBudget;
//   145: the caller's progress function cancelled the solve;
//   101, 102, 121 to 124, 141, 143: as for the probabilities (precise/precise.h), from the
//   parameters given or from an evaluation (a failed evaluation ends the
//   solve at once).
enum class Target { P, Q };

struct Solution {
  double value = 0.0;
  int error = 0;
  int evaluations = 0;
  bool ok() const { return error == 0; }
};

// progress: as MonotoneProblem::progress.
Solution precise_solve(Kind kind, Unknown unknown, Target target, double level,
                       const Parameters& parameters, std::function<bool(int)> progress = {});

// The root finder of precise_solve for any probability monotone in one unknown (the
// general problem's solves use it too). The level is met on the log of the
// smaller side, 1 - level for level > 1/2 and the other side.
struct SolveEnd {
  double x;        // the end of the unknown's range (may be infinite)
  bool evaluable;  // the probability can be evaluated at x
  double limit_P;  // otherwise the limit of P there; NaN if unknown
  // and of Q, where it is not 1 - P to the rounding (a limit of P near 1)
  double limit_Q = std::numeric_limits<double>::quiet_NaN();
};
struct MonotoneProblem {
  std::function<Answer(double)> probability;  // P and Q at a value of the unknown
  bool rising;                                // P rises with the unknown
  SolveEnd low, high;
  double start, scale;  // the first point of the bracket search and its first step
  int not_attained;     // the error number where no value attains the level
  int stalled;          // the error number where the level is not reproduced
  // Called before each evaluation with its number (1, 2, ...); false ends
  // the solve at once with kCancelled, that evaluation not made. Empty: not
  // called.
  std::function<bool(int evaluation)> progress = {};
  // start is an estimate of the root to about scale (a closed-form
  // inverse): towards a finite end too the search steps from it by scale,
  // growing, until the distance to the end shrinks faster.
  bool close_start = false;
};
// Evaluations a solve may spend. The bracket search widens (or, towards a
// finite end, shortens) its steps by factors 4, 16, 256, 65536 and then 1E16,
// so it reaches past the double range in some 25 evaluations; a bracket of
// many orders of magnitude is narrowed geometrically, one with a side exactly
// 0 at an end by halving among the doubles (at most 64); TOMS 748 has 12
// iterations, bisection closes what it leaves. Solves of 10,000 random
// requests of every kind and the general problem spend at most about 90. The
// slowest evaluation found (a band over a late window) takes about 0.5 ms, so
// this budget bounds a solve to about 100 ms on one core whatever the request,
// without a clock (the result does not depend on the machine's load); past it
// the solve reports `stalled`.
inline constexpr int kSolveBudget = 180;
Solution solve_monotone(const MonotoneProblem& problem, Target target, double level);

}  // namespace bcross
