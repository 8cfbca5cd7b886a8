// Invariants of the double-precision engine through the public interface,
// shared by the fuzz target fuzz/fuzz_engine_invariants.cpp, the fixed-seed
// grid of tests/invariants and the search for slow requests in bench/.
//
// Each check states a property every correct engine has, with a tolerance
// above the engine's own accuracy (1E-12 relative for P and Q, to the
// rounding of the probability for a solve) and above that of the single
// engine where it is the yardstick (about 1E-6 absolute), so that a finding
// is a fault and not noise. The comparisons of two probabilities (lines,
// monotone, paths) also allow the conditioning of the request: how far P and
// Q move when the lines move by four roundings of their distance from the
// mean path over the window (a steep line far from time 0 is known only to
// the rounding of c + d t):
//   answer    no exception; error 0: P and Q finite, in [0, 1], and
//             |min(P,Q) - (1 - max(P,Q))| <= 1E-14 min(P,Q) + 4 eps; an error:
//             a known error number with P = Q = 0
//   143       never for finite inputs with a positive scale and horizon
//   lines     max(Q_upper, Q_lower) <= Q_both <= Q_upper + Q_lower (each line
//             alone), to 1E-10 relative; so Q1 <= Q2 <= 2 Q1 for a band and
//             its upper line
//   monotone  P does not fall (Q does not rise) when the band widens or the
//             window shrinks; the drift or start pushes the motion away from
//             its single line
//   paths     a kind and the same problem as a general one agree to 1E-10
//             relative in P and in Q
//   single    at inputs representable in float, within 1E-5 of the single
//             engine where that one answers without error or report
//   failure   no quadrature failure (121 to 124) where the single engine
//             answers a P in [1E-3, 1 - 1E-3] without error or report
//   solve     an answered solve is finite, inside the unknown's range, and
//             its probability is the target to 1E-9 relative (the solver's
//             own tolerance in log P), or within the change of the
//             probability over 16 units in the last place of the value found
//             or over one (the conditioning)
//   attained  a solve whose target is the probability at the drawn value of
//             the unknown does not say the target is not attained
#pragma once

#include "api/bcross.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace bcross {

// A violated invariant: which, a bcross-calc command line that shows it, and
// the numbers.
struct Finding {
  std::string invariant;
  std::string command;
  std::string detail;
  double A = 0.0, B = 0.0;  // the window of a lines, attained or single finding (known classes)
  double level = 0.0;       // the line's level at A of a single finding
};

// Random numbers for the draws below: a fixed-seed generator for the grid and
// the search, the fuzzer's bytes for the fuzz target (zeros once they end).
class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t next() = 0;
  double uniform();                      // [0, 1)
  double uniform(double lo, double hi);  // [lo, hi)
  int pick(int n);                       // 0 .. n-1
  bool chance(double p);
  double log_uniform(double lo_exp10, double hi_exp10);  // 10^U(lo, hi)
};

class RandomSource final : public Source {
 public:
  explicit RandomSource(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t next() override { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

class ByteSource final : public Source {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t next() override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

struct KindRequest {
  Kind kind = Kind::wiener;
  Parameters p;
};

struct KindSolve {
  Kind kind = Kind::wiener;
  Unknown unknown = Unknown::C;
  double target = 0.5;
  bool crossing = false;
  Parameters p;
  bool attained = false;  // the target is the probability at p (drawn so)
};

struct GeneralSolve {
  GeneralUnknown unknown = GeneralUnknown::upper_c;
  double target = 0.5;
  bool crossing = false;
  GeneralProblem g;
  bool attained = false;  // the target is the probability at g (drawn so)
};

// Draws over the regions the engine distinguishes: windows from time 0 and
// late ones (down to a few ulps long), levels from deep inside the band to
// far in the tails, slopes that narrow the band to nothing inside the window,
// and the extremes of magnitude.
KindRequest draw_kind(Source& s);
KindRequest draw_kind(Source& s, Kind kind);
GeneralProblem draw_general(Source& s);
GeneralProblem draw_general(Source& s, bool pinned, bool two_lines);
KindSolve draw_kind_solve(Source& s);
GeneralSolve draw_general_solve(Source& s);
GeneralSolve draw_general_solve(Source& s, bool pinned);

// Command lines that reproduce a request.
std::string command(const KindRequest& r, bool crossing = false);
std::string command(const GeneralProblem& g, bool crossing = false);
std::string command(const KindSolve& r);
std::string command(const GeneralSolve& r);

// The checks: each appends what it finds to `out`. check_kind and
// check_general run every invariant of a probability that applies.
void check_kind(const KindRequest& r, std::vector<Finding>& out);
void check_general(const GeneralProblem& g, std::vector<Finding>& out);
void check_solve(const KindSolve& r, std::vector<Finding>& out);
void check_solve(const GeneralSolve& r, std::vector<Finding>& out);

// The answer invariant, the 143 invariant and, for two lines, the lines
// invariant alone: the grid's pass.
void check_lines(const KindRequest& r, std::vector<Finding>& out);
void check_lines(const GeneralProblem& g, std::vector<Finding>& out);

// The grid: `problems` two-line problems (a third the band of line2, the
// rest the motion and the bridge between two lines, half each) and `solves`
// general solves, drawn from `seed`; what they find.
std::vector<Finding> run_grid(std::uint64_t seed, int problems, int solves);

std::string describe(const Finding& f);

// The classes of findings known and open (findings.md of 2026-12-21, second
// session, 09:40 and later), each printed by the grid and the fuzz target,
// which fail on every other finding: the class's description, or nullptr.
//   - a band against its lines over a late window shorter than 1E-9 of its
//     start: the bridge's window mapped to the time of W reaches the band as
//     two rounded times, whose difference loses the digits of the length
//     (the one-line path gets the length apart), and steep lines over such
//     windows (the band's owner);
//   - a solve of one of the six kinds with an input below the normal range
//     (line2 for C or D over a window [1.9E-322, 1.4E-312]: the value found
//     gives P 3E-8 off its target), where the kinds' late forms divide by
//     the window's subnormal times; their probabilities there are held, and
//     the general problem's solves take such inputs;
//   - the single engine against the double-precision one where the single
//     engine is itself off by more than 1E-5 (it is pinned bit for bit), in
//     two regions, each shown against exact values (mpmath, beside the
//     table of tests/invariants/single_engine.py):
//       over a late window shorter than a tenth of its start, where its
//       quadrature resolves the boundary layer below the level only to
//       about 1E-5 (numeric/late_window.h): wiener over [266.093, 268.891]
//       below 0.3199 0.475146 (exact 0.4752647044054546), over [1.12325,
//       1.13734] below 1.99169 0.96288 (exact 0.9629249188745864), bridge2
//       over [0.808021, 0.808021 + 2.4E-7] within 6.5E-4 5.20943E-4 (exact
//       5.326951884650924E-4); the double-precision engine gives each;
//       below a level more than 1E30 standard deviations of W(A) under 0,
//       where its P grows with the level's size instead of being 0 (wiener
//       over [5.3, 3.4E38] below -1.1E37: 0.190858, P <= Phi(-4.8E36)).
const char* known_open(const Finding& f);

// The double-precision engine, with P (or Q for crossing) as a solve's target.
Options precise_options(bool crossing = false);

// "every value must be finite ...": for invalid values only.
inline constexpr int kGeneralValueError = 143;

}  // namespace bcross
