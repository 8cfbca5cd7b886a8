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
#include <optional>
#include <string_view>
#include <vector>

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
// precise: the double-precision engine.
// The single engine needs the x87 extended format: a build for another
// processor (arm64, say) has only the precise one, and a request to the
// single engine gives error kNotAvailable there (engine_available tells).
enum class Engine { single, precise };

// Whether this build of the library has `engine`.
bool engine_available(Engine engine);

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
// No call throws: every failure is an error number. With the precise engine
// a NaN parameter is error 143, and an answer whose P and Q disagree (they
// are computed apart) is the kind's failure number, 121 to 124.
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
// kNotAvailable. On an error, value is 0. A precise solve either gives back
// its target at the value found or fails: 131/132 where no value attains
// it, 133/134 where the root finder cannot reproduce it (P jumps across it,
// or the evaluations ran out), or the error of a failed evaluation.
Result solve(Kind kind, Unknown unknown, double target, const Parameters& parameters,
             const Options& options = {});

// The kinds' names ("wiener", "wiener2", "line", "line2", "bridge",
// "bridge2"); parse_kind returns false for an unknown name.
std::string_view kind_name(Kind kind);
bool parse_kind(std::string_view name, Kind& kind);

// An error number outside the engines' own: the request asks for something
// this engine does not offer (e.g. a crossing target with the single engine).
inline constexpr int kNotAvailable = 141;

// ---------------------------------------------------------------------------
// The general problem: a Brownian motion with drift and scale, or a Brownian
// bridge pinned at both ends, between two optional straight lines over a
// window A <= t <= B (double precision only: Options::engine must be
// Engine::precise, otherwise error kNotAvailable).
//
//   bcross::GeneralProblem g{.pinned = true, .scale = 0.2, .start = 0.0, .end = 0.01,
//                            .horizon = 0.01, .A = 0.0, .B = 0.01, .upper = bcross::Line{0.15,
//                            0.0}};
//   bcross::Result r = bcross::probability(g, {.engine = bcross::Engine::precise});
//   // r.complement: the probability that the barrier was touched between the two points

// The line c + d*t.
struct Line {
  double c = 0.0, d = 0.0;
};

struct GeneralProblem {
  // false: X(t) = start + drift*t + scale*W(t), A <= B (B may be +infinity).
  // true: the bridge from start at 0 to end at horizon, of scale `scale`
  // (drift unused), 0 <= A <= B <= horizon.
  bool pinned = false;
  double drift = 0.0, scale = 1.0, start = 0.0, end = 0.0, horizon = 1.0;
  double A = 0.0, B = 0.0;
  // lower(t) < X(t) < upper(t); at least one of them.
  std::optional<Line> lower = std::nullopt, upper = std::nullopt;
};

// P{ lower(t) < X(t) < upper(t) for every A <= t <= B } as value, its
// complement computed directly as complement, each to about 1E-12 relative.
// Errors: kWienerWindow (motion) or kPinnedWindow (bridge) for the window,
// kNoLine, kGeneralValue (a value not finite, scale or horizon not positive);
// 123 (one line) or 124 (two lines) where the computation fails (its two
// sides disagree, or a quadrature stops short).
Result probability(const GeneralProblem& problem, const Options& options);

// What a general solve finds: an intercept or slope of a line (that line must
// be given; its value there is ignored), an end of the window, or the drift
// (motion only).
enum class GeneralUnknown { lower_c, lower_d, upper_c, upper_d, A, B, drift };

// The value of `unknown` at which P (or Q with options.crossing_target) is
// `target`, bracketed automatically from the other parameters and refined to
// the rounding of the probability. Errors as probability(); kGeneralRange
// where the target is not attained; 133 (motion) or 134 (bridge) where it
// cannot be reproduced; kNotAvailable for the drift between two lines (P is
// not monotone in it there) or for the drift of the bridge; the error of a
// failed evaluation.
Result solve(GeneralUnknown unknown, double target, const GeneralProblem& problem,
             const Options& options);

// The unknowns' names as bcross-calc writes them ("lower-c", "lower-d",
// "upper-c", "upper-d", "A", "B", "drift"); parse returns false otherwise.
std::string_view unknown_name(GeneralUnknown unknown);
bool parse_unknown(std::string_view name, GeneralUnknown& unknown);

// ---------------------------------------------------------------------------
// Curved boundaries (double precision; Options::engine is not read): the
// motion X(t) = start + drift*t + scale*W(t) between an optional lower and an
// optional upper boundary over A <= t <= B, each boundary either the
// piecewise-linear boundary through knots or a function of t. P and Q come
// each with an estimate of its absolute error, to the relative tolerance
// rtol where it is met (1E-9 is reachable for a smooth boundary over a
// moderate horizon; where not, error kCurveTolerance with the estimates
// reached).
//
//   bcross::CurveProblem c{.B = 2, .upper = bcross::CurvedBoundary{
//                              .f = [](double t) { return 1.0 + 0.5 * std::sqrt(t + 1.0); }}};
//   bcross::CurveEstimate r = bcross::probability(c);  // r.complement: the crossing

struct CurvedBoundary {
  std::vector<double> t, b;         // knots (t_i, b_i), strictly increasing t covering [A, B]
  std::function<double(double)> f;  // or a function of t, used where set
};

struct CurveProblem {
  double drift = 0.0, scale = 1.0, start = 0.0;
  double A = 0.0, B = 1.0;  // 0 <= A < B, finite
  std::optional<CurvedBoundary> lower = std::nullopt, upper = std::nullopt;
  double rtol = 1E-9;  // in [1E-12, 0.1]
};

struct CurveEstimate {
  double value = 0.0, complement = 0.0;              // P and Q = 1 - P, each computed directly
  double value_error = 0.0, complement_error = 0.0;  // estimates of their absolute errors
  int error = 0;  // 0, kCurveInput (the problem is not valid) or kCurveTolerance
  bool ok() const { return error == 0; }
};

CurveEstimate probability(const CurveProblem& problem);

// The scalar parameter theta in [lo, hi] at which family(theta) has P =
// target (Q with options.crossing_target), for a family of problems whose
// probability changes sides of the target between lo and hi; Result::value
// is theta. Errors: kCurveRange where the target is not bracketed (or not in
// (0, 1)), the probability's errors otherwise.
Result solve(const std::function<CurveProblem(double)>& family, double target, double lo, double hi,
             const Options& options);

}  // namespace bcross
