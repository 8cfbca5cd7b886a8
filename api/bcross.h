// bcross: boundary-crossing probabilities of the standard Wiener process and
// the standard Brownian bridge, and the inverse problems.
//
// A request names one of six probabilities (Kind), each over a window
// A < t < B, and either asks for the probability (probability) or for the
// parameter at which the probability takes a given value (solve). Results are
// returned as values; nothing is written to any stream. Calls from different
// threads are independent of each other.
//
//   bcross::Result r = bcross::probability(bcross::Kind::wiener, {.A = 1, .B = 2, .C = 1});
//   if (r.ok()) use(r.value);  // 0.577980...
//   else complain(bcross::error_message(r.error));
#pragma once

#include <functional>
#include <string_view>

namespace bcross {

// The six probabilities, each for A < t < B:
//   wiener   P{ W(t) < C }                    wiener2  P{ -C < W(t) < C }
//   line     P{ W(t) < C + D*t }              line2    P{ -(C + D*t) < W(t) < C + D*t }
//   bridge   P{ B(t) < C }                    bridge2  P{ -C < B(t) < C }
// W is the standard Wiener process (W(0) = 0), B the standard Brownian bridge
// on [0, 1]; the bridge's window lies inside it (0 <= A <= B <= 1).
enum class Kind { wiener, wiener2, line, line2, bridge, bridge2 };

// single: the engine of the bcross dialogs. Its arithmetic is single
// precision with extended intermediates; the inputs are rounded to float
// first, and the result is that single-precision value widened to double, bit
// for bit what the dialogs print with six decimals.
// precise: the double-precision engine (error kNotAvailable where it is not
// built in).
enum class Engine { single, precise };

// The parameter a solve finds.
enum class Unknown { C, A, B, D };

struct Parameters {
  double A = 0.0, B = 0.0, C = 0.0, D = 0.0;  // D is read by line and line2 only
};

struct Options {
  Engine engine = Engine::single;
  // Called once per bisection step of a solve of the single engine, with the
  // step number (1, 2, ...). Empty: no progress.
  std::function<void(int iteration)> progress;
  // Called once per report of a failed elementary function (an exponential
  // out of range, say: the computation goes on with its default result), with
  // the report's whole text exactly as the bcross dialogs write it on their
  // error stream, line ends included. Empty: reports are only counted
  // (Result::reports).
  std::function<void(std::string_view report)> report;
  // solve only: the target is the crossing probability Q = 1 - P instead of
  // P (precise engine only; with the single engine: error kNotAvailable).
  bool crossing_target = false;
};

struct Result {
  double value = 0.0;       // probability(): P; solve(): the parameter found
  double complement = 0.0;  // probability(): Q = 1 - P (precise: computed directly;
                            // single: 1.0 - value); solve(): 0
  int error = 0;            // 0 success, otherwise an error number (error_message)
  int reports = 0;          // how many elementary-function reports the request produced
  bool ok() const { return error == 0; }
};

// What an error number means, e.g. error_message(101) == "the window must
// satisfy 0 <= A <= B"; a generic text for a number not in the table.
std::string_view error_message(int error);

// True for the error numbers the engines give (those error_message explains).
bool known_error(int error);

// The probability of one request. On an error, value and complement are 0.
Result probability(Kind kind, const Parameters& parameters, const Options& options = {});

// The parameter `unknown` at which the probability is `target` (P, or Q with
// options.crossing_target). The precise engine brackets the root from the
// monotonicity of the problem, without a fixed interval (a negative level
// where one is meaningful), and solves to 1E-12 relative in P or Q; the
// single engine by bisection of a fixed search interval:
// C and D in [0, 8], A in [0, B], B in [A, 64] (wiener), [A, 128] (wiener2)
// or [A, 1] (bridge, bridge2). The value of `unknown` in `parameters` is
// ignored. Problems the single engine does not offer (wiener, wiener2, bridge
// and bridge2 solved for D; line and line2 solved for A or B) give error
// kNotAvailable. On an error, value is 0.
Result solve(Kind kind, Unknown unknown, double target, const Parameters& parameters,
             const Options& options = {});

// The kinds' names ("wiener", "wiener2", "line", "line2", "bridge",
// "bridge2"); parse_kind returns false for an unknown name.
std::string_view kind_name(Kind kind);
bool parse_kind(std::string_view name, Kind& kind);

// An error number outside the engines' own: the request asks for something
// this engine does not offer (e.g. a crossing target with the single engine).
inline constexpr int kNotAvailable = 141;

}  // namespace bcross
