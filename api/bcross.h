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
//   if (r.ok()) use(r.value);  // 0.57797979...
//   else complain(bcross::error_message(r.error));
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

// The kinds, parameters and unknowns (Kind, Parameters, Unknown, the table of
// kinds) and the error numbers with their meanings (kWienerWindow, ...,
// kErrorTable).
#include "api/vocabulary.h"
#include "core/errors.h"

namespace bcross {

// precise (the default): the double-precision engine, IEEE double only, every
// kind over every window to a relative error below 1E-12 in both P and
// Q = 1 - P (each computed directly, down to 1E-300); its solves take any
// parameter, P or Q, without a fixed search interval.
// single: the engine of the bcross dialogs, for whoever needs their numbers
// bit for bit. Its arithmetic is single precision with extended
// intermediates; the inputs are rounded to float first, and the result is
// that single-precision value widened to double, what the dialogs print with
// six decimals. In the tails its values can be wrong in every digit while
// the error number says success.
// The single engine needs the x87 extended format: a build for another
// processor (arm64, say) has only the precise one, and a request to the
// single engine gives error kNotAvailable there (engine_available tells).
enum class Engine { single, precise };

// Whether this build of the library has `engine`.
bool engine_available(Engine engine);

// The caller's progress function: called once per step of a long
// computation with the step's number (1, 2, ...); returning false cancels
// the computation, which then ends at once with error kCancelled (no value;
// the steps after it are not taken). A function returning void (the older
// form, std::function<void(int)> included) never cancels.
class Progress;
template <class F>
concept ProgressFunction =
    std::invocable<F&, int> && !std::same_as<std::remove_cvref_t<F>, Progress>;

class Progress {
 public:
  Progress() = default;
  Progress(std::nullptr_t) {}
  template <ProgressFunction F>
  Progress(F f) {
    if constexpr (std::is_constructible_v<bool, const F&>)
      if (!static_cast<bool>(f)) return;  // an empty std::function: no progress
    if constexpr (std::is_void_v<std::invoke_result_t<F&, int>>)
      function_ = [f = std::move(f)](int step) mutable {
        f(step);
        return true;
      };
    else
      function_ = [f = std::move(f)](int step) mutable { return static_cast<bool>(f(step)); };
  }
  explicit operator bool() const { return static_cast<bool>(function_); }
  // False where the caller cancels; true without a function.
  bool operator()(int step) const { return !function_ || function_(step); }

 private:
  std::function<bool(int)> function_;
};

struct Options {
  Engine engine = Engine::precise;
  // The steps of a solve: the single engine's bisection steps, the
  // double-precision engine's evaluations of the probability (of the six
  // kinds, the general problem and a curve family), numbered from 1; the
  // time steps of a curved boundary's probability; the blocks of trials of
  // log_likelihood and sample. The other probabilities of either engine are
  // one short evaluation each and are not reported.
  // Empty: no progress.
  Progress progress;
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
// satisfy 0 <= A <= B"; a generic text for a number not in the table. With an
// engine: as that engine gives the number (the double-precision engine's 131
// and 132 describe its own search).
std::string_view error_message(int error);
std::string_view error_message(int error, Engine engine);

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
// where one is meaningful), and narrows it by TOMS 748 to 1E-12 relative in P
// or Q; the single engine by bisection of a fixed search interval:
// C and D in [0, 8], A in [0, B], B in [A, 64] (wiener), [A, 128] (wiener2)
// or [A, 1] (bridge, bridge2). The value of `unknown` in `parameters` is
// ignored. The unknowns each engine offers are those of the kind's row in
// kKindTable (single_unknowns, precise_unknowns); any other gives error
// kNotAvailable. On an error, value is 0. A precise solve either gives back
// its target at the value found or fails: 131/132 where no value attains
// it, 133/134 where the root finder cannot reproduce it (P jumps across it,
// or the evaluations ran out), or the error of a failed evaluation.
Result solve(Kind kind, Unknown unknown, double target, const Parameters& parameters,
             const Options& options = {});

// The kinds' names (kKindTable); parse_kind returns false for a name that is
// not one of the six (the general problem's brownian and pinned included).
std::string_view kind_name(Kind kind);
bool parse_kind(std::string_view name, Kind& kind);

// The request asks for something this engine does not offer (e.g. a crossing
// target with the single engine): kUnavailable of the error table.
inline constexpr int kNotAvailable = kUnavailable;

// ---------------------------------------------------------------------------
// The general problem: a Brownian motion with drift and scale, or a Brownian
// bridge pinned at both ends, between two optional straight lines over a
// window A <= t <= B (double precision only: with Options::engine
// Engine::single, error kNotAvailable).
//
//   bcross::GeneralProblem g{.pinned = true, .scale = 0.2, .start = 0.0, .end = 0.01,
//                            .horizon = 0.01, .A = 0.0, .B = 0.01, .upper = bcross::Line{0.15,
//                            0.0}};
//   bcross::Result r = bcross::probability(g, {});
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
// the rounding of the probability by TOMS 748. Errors as probability(); kGeneralRange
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
  std::vector<double> t, b;               // knots (t_i, b_i), strictly increasing t covering [A, B]
  std::function<double(double)> f;        // or a function of t, used where set
  std::function<double(double)> df = {};  // f's derivative (optional; differenced where absent)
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
  int error = 0;  // 0, kCurveInput (the problem is not valid), kCurveTolerance or kCancelled
  bool ok() const { return error == 0; }
};

// options.progress, where given, hears of every time step of the recursions
// (numbered over the call) and may cancel: error kCancelled, P and Q NaN.
// Options::engine is not read.
CurveEstimate probability(const CurveProblem& problem, const Options& options = {});

// The first passage per side from time 0 (problem.A must be 0; problem.B is
// not read): the defective density of the first crossing through `side` at
// t, and F(t) = P{tau <= t, through side}, each with its error estimate, to
// problem.rtol (Boundary is the first passage's, below).
enum class Boundary;
struct FirstPassageValue;
FirstPassageValue density(const CurveProblem& problem, Boundary side, double t);
FirstPassageValue distribution(const CurveProblem& problem, Boundary side, double t);

// The times, sorted, at which probability(problem) asks a boundary function
// first (where many values cost little more than one, as for a vectorised
// Python callable, tabulate them there; other times are asked singly).
std::vector<double> sample_times(const CurveProblem& problem);

// The scalar parameter theta in [lo, hi] at which family(theta) has P =
// target (Q with options.crossing_target), for a family of problems whose
// probability changes sides of the target between lo and hi; Result::value
// is theta. Errors: kCurveRange where the target is not bracketed (or not in
// (0, 1)), the probability's errors otherwise.
Result solve(const std::function<CurveProblem(double)>& family, double target, double lo, double hi,
             const Options& options);

// ---------------------------------------------------------------------------
// First passage (double precision; Options::engine is not read): the time
// tau at which the motion first leaves the band between its lines (or
// crosses its one line), and which line it leaves by. Per boundary: the
// defective density f(t) (its integral over t > 0 is the probability of
// leaving by that boundary), its log, the distribution function
// F(t) = P{tau <= t, by the boundary} and S(t) = P{t < tau < infinity, by
// the boundary}, each computed in its own right, to about 1E-13 relative.
//
//   bcross::DecisionParameters m{.a = 1.2, .v = 0.8, .w = 0.45, .t0 = 0.25};
//   bcross::FirstPassageValue f = bcross::density(m, bcross::Boundary::upper, 0.7);
//
// Errors (no call throws): kFirstPassageValue for a model or problem out of
// range; kNotAvailable for a pinned problem; for the general problem kNoLine
// and kGeneralValue as probability().
// On an error the value is NaN.

enum class Boundary { lower, upper };

struct FirstPassageValue {
  double value = 0.0;
  double error_estimate = 0.0;  // of the quadratures that made the value; 0 for a series
  int error = 0;
  bool ok() const { return error == 0; }
};

// The diffusion model of decisions: the motion starts at w*a between the
// lower boundary 0 and the upper boundary a, drifts at v with scale s; the
// response is the boundary hit, the response time the passage time plus the
// non-decision time. Between trials the drift may vary as N(v, sv^2), the
// start uniformly over w +- sw/2 and the non-decision time uniformly over
// [t0, t0 + st0]. sv is in closed form; sw and st0 by adaptive
// Gauss-Kronrod quadrature (the error estimate says how well it did).
struct DecisionParameters {
  double a = 1.0, v = 0.0, w = 0.5, t0 = 0.0;
  double sv = 0.0, sw = 0.0, st0 = 0.0;
  double s = 1.0;
};

FirstPassageValue density(const DecisionParameters& model, Boundary response, double t);
FirstPassageValue log_density(const DecisionParameters& model, Boundary response, double t);
FirstPassageValue distribution(const DecisionParameters& model, Boundary response, double t);
FirstPassageValue survival(const DecisionParameters& model, Boundary response, double t);

// The gradient of log_density in a, v, w, t0, sv, sw and st0: analytic
// without sw and st0 (to about 1E-14), by differentiating under the
// integrals with them (to about 1E-12; quadratures, as the density); t <= t0
// (a density of 0) gives NaN components without an error. Where sw or st0 is
// 0 its component is the limit at 0 (sw's 0, st0's half of t0's).
struct LogDensityGradient {
  double a = 0.0, v = 0.0, w = 0.0, t0 = 0.0, sv = 0.0, sw = 0.0, st0 = 0.0;
  int error = 0;
  bool ok() const { return error == 0; }
};
LogDensityGradient log_density_gradient(const DecisionParameters& model, Boundary response,
                                        double t);

// The gradient of distribution(model, response, t) (of F, not its log): F's
// derivatives under the integral F = int_0^(t - t0) f, then averaged over sw
// and st0 as the density's; quadratures (with both sw and st0, seconds).
LogDensityGradient distribution_gradient(const DecisionParameters& model, Boundary response,
                                         double t);

// The log-likelihood sum_i log f(times[i], responses[i]) of a data set for one
// model, with its gradient (gradient = false: value only). The data are split into fixed blocks of
// 1024 trials summed on up to `threads` threads (0: every core), the blocks' sums then added in
// their order: the result is the same for any number of threads. A trial at or before t0 (density
// 0) makes the value -infinity and the gradient NaN; a NaN time, or the two spans of different
// lengths, is kFirstPassageValue.
struct LogLikelihood {
  double value = 0.0;
  LogDensityGradient gradient;  // gradient.error is the call's error
  int error = 0;
  bool ok() const { return error == 0; }
};
// options.progress: see sample.
LogLikelihood log_likelihood(const DecisionParameters& model, std::span<const double> times,
                             std::span<const Boundary> responses, bool gradient = true,
                             int threads = 0, const Options& options = {});

// n trials drawn from the model, exactly: each trial draws its drift
// (Box-Muller), start and non-decision time, then its response with the
// probability of leaving by each boundary at that drift and start (closed
// form), then its passage time by inverting that boundary's conditional
// distribution function F(t)/F(infinity) at a uniform level (the engine's
// root finder, on the log of the smaller of F and S, to about 1E-13
// relative). Uniforms from splitmix64 seeded by (seed, trial number), so the
// trials are the same for any number of threads.
struct DecisionSample {
  std::vector<double> times;
  std::vector<Boundary> responses;
  int error = 0;
  bool ok() const { return error == 0; }
};
// options.progress, where given, is called by the calling thread after each
// of its blocks of 1024 trials with the number of blocks done by then (by
// every thread: rising, not always by one; at the end the number of blocks,
// if not yet); false cancels the call, no block starting after it: error
// kCancelled, no times (log_likelihood: NaN).
DecisionSample sample(const DecisionParameters& model, std::size_t n, std::uint64_t seed,
                      int threads = 0, const Options& options = {});

// The general problem's motion (not pinned; A and B are not read) from time
// 0 between its lines, the start strictly between them; a line absent is no
// boundary on that side.
FirstPassageValue density(const GeneralProblem& problem, Boundary side, double t);
FirstPassageValue log_density(const GeneralProblem& problem, Boundary side, double t);
FirstPassageValue distribution(const GeneralProblem& problem, Boundary side, double t);
FirstPassageValue survival(const GeneralProblem& problem, Boundary side, double t);

// The time at which distribution(problem, side, t) reaches p: 0 for p = 0,
// +infinity for p = the side's total F(infinity), by the double-precision
// engine's root finder (about 1E-13 relative); kFirstPassageValue where p is
// NaN or outside [0, total]. With sloped lines each step costs quadratures
// (milliseconds).
FirstPassageValue quantile(const GeneralProblem& problem, Boundary side, double p);

// n passages drawn exactly: constant levels or one line by the side's
// probability, then the time by inverting that side's conditional
// distribution function; converging lines by a random drift of the
// time-changed motion; diverging lines by rejection from the time-changed
// band (or by inversion where that would be slow). A motion that never
// leaves has the time +infinity and no side. Seeded per trial as sample():
// the same draws for any number of threads; Options::progress as there.
struct PassageSample {
  std::vector<double> times;
  std::vector<std::optional<Boundary>> sides;
  int error = 0;
  bool ok() const { return error == 0; }
};
PassageSample sample(const GeneralProblem& problem, std::size_t n, std::uint64_t seed,
                     int threads = 0, const Options& options = {});

// The first passage's error number (kFirstPassage): the model or problem out of range
// (a, s not positive, w not in (0, 1) or w +- sw/2 outside it, t0, sv, sw,
// st0 negative, a value not finite, a NaN time; the start not strictly
// between the lines).
inline constexpr int kFirstPassageValue = kFirstPassage;

}  // namespace bcross
