// The first passage in the library: the diffusion model and the general
// problem checked and handed to precise/first_passage.h; the data's
// log-likelihood and the sampling, each over fixed blocks of trials on
// threads.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>

#include "api/bcross.h"
#include "core/errors.h"
#include "precise/first_passage.h"
#include "precise/precise.h"
#include "precise/solve.h"

namespace bcross {
namespace {

// Checks a decision model or a problem with straight lines, converts it to the engine's types and
// returns the engine's values, with failures as error numbers. Single values pass through
// model_value, gradient_value or problem_value, which check before they convert, so the engine
// meets only accepted parameters. Log-likelihood and sampling cut the trials into blocks that
// threads claim from a shared counter, and their results depend on a trial's index, not on the
// thread that ran it. Engine error numbers from quantiles and draws are passed on unchanged, hence
// the equality asserted here.
static_assert(kFirstPassageValue == kFirstPassage);

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Exit exit_of(Boundary b) { return b == Boundary::lower ? Exit::lower : Exit::upper; }

DecisionModel engine_model(const DecisionParameters& m) {
  return {.a = m.a, .v = m.v, .w = m.w, .t0 = m.t0, .sv = m.sv, .s = m.s, .sw = m.sw, .st0 = m.st0};
}

// The finiteness test is needed beside the ranges, since an infinite a would pass a > 0. draw
// spreads w over w - sw/2 to w + sw/2, and that whole interval must lie strictly inside (0, 1): w
// = 0.1 with sw = 0.2 reaches 0 and is refused.
bool valid(const DecisionParameters& m) {
  const bool finite = std::isfinite(m.a) && std::isfinite(m.v) && std::isfinite(m.w) &&
                      std::isfinite(m.t0) && std::isfinite(m.sv) && std::isfinite(m.sw) &&
                      std::isfinite(m.st0) && std::isfinite(m.s);
  return finite && m.a > 0.0 && m.s > 0.0 && m.t0 >= 0.0 && m.sv >= 0.0 && m.sw >= 0.0 &&
         m.st0 >= 0.0 && m.w - 0.5 * m.sw > 0.0 && m.w + 0.5 * m.sw < 1.0;
}

FirstPassageValue failed(int error) { return {kNaN, kNaN, error}; }

// f's value behind the wall that no exception passes (one from below, a
// std::bad_alloc say, becomes the request's failure number).
template <class F>
FirstPassageValue shielded(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return failed(kFirstPassageValue);
  }
}

// Only a NaN time is refused; times before t0 and infinite ones go to the engine, which has values
// for them. f receives the converted model and returns an Estimate, whose error becomes the
// result's error estimate.
template <class F>
FirstPassageValue model_value(const DecisionParameters& m, double t, F&& f) {
  if (!valid(m) || std::isnan(t)) return failed(kFirstPassageValue);
  return shielded([&] {
    const Estimate e = f(engine_model(m));
    return FirstPassageValue{e.value, e.error, 0};
  });
}

// The general problem as the engine's first passage, or the error number
// that refuses it.
int check(const GeneralProblem& g) {
  // The order decides which number is returned when several rules are broken: a pinned problem
  // without lines gives kNotAvailable, not kNoLine.
  if (g.pinned) return kNotAvailable;
  if (!g.lower && !g.upper) return kNoLine;
  // An absent line counts as finite, so a one-sided problem passes.
  auto finite = [](const std::optional<Line>& l) {
    return !l || (std::isfinite(l->c) && std::isfinite(l->d));
  };
  if (!finite(g.lower) || !finite(g.upper) || !std::isfinite(g.drift) || !std::isfinite(g.scale) ||
      !(g.scale > 0.0) || !std::isfinite(g.start))
    return kGeneralValue;
  // The start must lie strictly between the lines at time 0: start = 1 under an upper line with c
  // = 1 is refused. The values are known to be finite by now, so the comparisons are meaningful.
  if ((g.lower && !(g.start > g.lower->c)) || (g.upper && !(g.start < g.upper->c)))
    return kFirstPassageValue;
  return 0;
}

// To be called only after check has returned 0.
FirstPassage engine_problem(const GeneralProblem& g) {
  auto line = [](const std::optional<Line>& l) -> std::optional<StraightLine> {
    if (!l) return std::nullopt;
    return StraightLine{l->c, l->d};
  };
  return FirstPassage(BrownianProcess{.drift = g.drift, .scale = g.scale, .start = g.start},
                      line(g.lower), line(g.upper));
}

// f returns a bare number here, so the error estimate is reported as 0, unlike in model_value. The
// problem is checked before the time, and its error number wins when both are bad.
template <class F>
FirstPassageValue problem_value(const GeneralProblem& g, double t, F&& f) {
  if (const int error = check(g)) return failed(error);
  if (std::isnan(t)) return failed(kFirstPassageValue);
  return shielded([&] { return FirstPassageValue{f(engine_problem(g)), 0.0, 0}; });
}

// ---------------------------------------------------------------------------
// Blocks of trials on threads.

constexpr std::size_t kTrialBlock = 1024;

// Calls work(begin, end, block) for the blocks of kTrialBlock trials of
// [0, n) on up to `threads` threads (0: every core); the first exception
// thrown is rethrown here, after every thread has ended. The calling thread
// tells `progress` after each of its blocks how many blocks are done, and
// at the end all of them if it has not yet; where it says stop, no block
// starts after it and the result is false.
template <class Work>
bool over_blocks(std::size_t n, int threads, const Progress& progress, const Work& work) {
  // Rounded up, so the last block may be short: n = 5000 gives 6023 / 1024 = 5 blocks, the last
  // one holding trials 4096 to 4999. n = 0 gives no blocks and work is never called.
  const std::size_t blocks = (n + kTrialBlock - 1) / kTrialBlock;
  std::size_t count = threads > 0 ? std::size_t(threads) : std::thread::hardware_concurrency();
  // hardware_concurrency may return 0, which becomes one thread, and more threads than blocks
  // would have nothing to do. The inner max keeps the upper limit at 1 or more when there are no
  // blocks, as clamp requires.
  count = std::clamp<std::size_t>(count, 1, std::max<std::size_t>(blocks, 1));
  // next is the first block not yet claimed, done the number finished; they differ while blocks
  // are in work.
  std::atomic<std::size_t> next{0}, done{0};
  // This flag and `reported` are touched by the calling thread alone, so they need no lock.
  bool cancelled = false;  // by the calling thread's progress
  std::size_t reported = 0;
  auto report = [&](std::size_t finished) {
    reported = finished;
    // Capped at INT_MAX because progress takes an int.
    if (!progress(int(std::min<std::size_t>(finished, INT_MAX)))) cancelled = true;
  };
  std::exception_ptr thrown;
  std::mutex guard;
  auto run = [&](bool caller) {
    try {
      // fetch_add gives each index to one thread only. Indices past the end just stop the loop, so
      // it does no harm that the counter runs beyond `blocks`.
      for (std::size_t b; (b = next.fetch_add(1)) < blocks;) {
        work(b * kTrialBlock, std::min(n, (b + 1) * kTrialBlock), b);
        // Counts the blocks of all threads, so the numbers the caller is told rise but may skip
        // some.
        const std::size_t finished = done.fetch_add(1) + 1;
        if (caller && progress) {
          report(finished);
          // Moves the counter to the end: helpers finish the block in hand and claim no other.
          if (cancelled) next = blocks;
        }
      }
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it is stored. Two
      // threads can fail together; the lock keeps the first and drops the rest.
      std::lock_guard lock(guard);
      if (!thrown) thrown = std::current_exception();
      next = blocks;
    }
  };
  std::vector<std::thread> helpers;
  // Starts at 1 because the calling thread is itself one of the `count` workers. It alone calls
  // progress, so the caller's function need not be thread-safe.
  for (std::size_t i = 1; i < count; ++i) helpers.emplace_back(run, false);
  run(true);
  // Must come before `thrown` is read and before the function returns, because the helpers use
  // this function's locals by reference.
  for (std::thread& h : helpers) h.join();
  if (thrown) std::rethrow_exception(thrown);
  // the end, where the helpers did the last blocks (or every one)
  if (progress && !cancelled && reported < blocks) report(blocks);
  return !cancelled;
}

// splitmix64: the uniforms of one trial from (seed, trial).
class Uniforms {
 public:
  // The multiplier is odd, so for one seed different trials get different states modulo 2^64.
  // Trial 0 starts from the seed itself; one output is discarded before the first uniform is
  // handed out.
  Uniforms(std::uint64_t seed, std::uint64_t trial)
      : state_(seed ^ (trial * 0xD1B54A32D192ED03ull)) {
    next_bits();
  }
  // In (0, 1): the 53 bits plus one half, never 0 or 1.
  double next() { return (double(next_bits() >> 11) + 0.5) * 0x1p-53; }
  // Takes two uniforms and returns one normal; the sine partner is not kept. next() is at least
  // 2^-54, so the logarithm is finite and the result stays within about 8.65 in size.
  double normal() {  // Box-Muller
    const double r = std::sqrt(-2.0 * std::log(next()));
    return r * std::cos(2.0 * std::numbers::pi * next());
  }

 private:
  // The state moves by a fixed odd step and wraps modulo 2^64, and the output is a mix of it, so a
  // stream is determined by its starting state alone.
  std::uint64_t next_bits() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t state_;
};

struct Trial {
  double t;
  Boundary response;
  int error;
};

// One trial: drift, start and non-decision time, then the boundary by its
// probability at those, then the passage time by the conditional F = level.
Trial draw(const DecisionParameters& m, Uniforms& u) {
  // The uniforms are used in a fixed order: two for the drift, one for w, one for t0, the rest for
  // the passage. They are taken even where sv, sw or st0 is 0, so switching a spread on does not
  // shift the later draws.
  const double v = m.v + m.sv * u.normal();
  const double w = m.w + m.sw * (u.next() - 0.5);
  const double t0 = m.t0 + m.st0 * u.next();
  // Built anew for each trial, because v and w change from trial to trial.
  const PassageDraw d =
      PassageSampler(FirstPassage::decision(m.a, v, w, m.s))([&] { return u.next(); });
  return {t0 + d.t, d.side == Exit::lower ? Boundary::lower : Boundary::upper, d.error};
}

// The trials [0, n) of `draw(uniforms, i)` on threads, each trial's uniforms
// from (seed, i); the last error any trial met.
template <class Draw>
int draw_trials(std::size_t n, std::uint64_t seed, int threads, const Progress& progress,
                const Draw& draw) {
  // Atomic because any thread may store to it. A failed trial does not stop the others.
  std::atomic<int> error{0};
  const bool whole =
      over_blocks(n, threads, progress, [&](std::size_t begin, std::size_t end, std::size_t) {
        for (std::size_t i = begin; i < end; ++i) {
          // A fresh generator per trial, not per thread or block, is what makes a sample the same
          // for any number of threads.
          Uniforms u(seed, i);
          if (const int e = draw(u, i)) error = e;
        }
      });
  // Cancellation takes precedence over an error met by a trial.
  return whole ? int(error) : kCancelled;
}

}  // namespace

FirstPassageValue density(const DecisionParameters& model, Boundary response, double t) {
  return model_value(model, t, [&](const DecisionModel& m) {
    if (model.sw == 0.0 && model.st0 == 0.0)  // a closed form: no estimate to carry
      return Estimate{decision_density(m, exit_of(response), t), 0.0};
    return decision_density_estimate(m, exit_of(response), t);
  });
}

FirstPassageValue log_density(const DecisionParameters& model, Boundary response, double t) {
  return model_value(model, t, [&](const DecisionModel& m) {
    if (model.sw == 0.0 && model.st0 == 0.0)
      return Estimate{decision_log_density(m, exit_of(response), t), 0.0};
    // A density of 0 gives minus infinity with an error of 0, where the plain quotient would be
    // 0/0. A density of 2E-3 with error 2E-15 gives an error of 1E-12 in the log.
    const Estimate e = decision_density_estimate(m, exit_of(response), t);
    // the absolute error of the log is the relative one of the density
    return Estimate{std::log(e.value), e.value > 0.0 ? e.error / e.value : 0.0};
  });
}

FirstPassageValue distribution(const DecisionParameters& model, Boundary response, double t) {
  return model_value(model, t, [&](const DecisionModel& m) {
    return decision_distribution(m, exit_of(response), t);
  });
}

// The part of this side's probability still to come after t, so at t = 0 it is the side's total
// share, not 1.
FirstPassageValue survival(const DecisionParameters& model, Boundary response, double t) {
  return model_value(
      model, t, [&](const DecisionModel& m) { return decision_survival(m, exit_of(response), t); });
}

namespace {

// Shared by both gradients; `engine` selects which function is differentiated. It repeats the
// checks of model_value because its result is seven derivatives rather than one value.
LogDensityGradient gradient_value(const DecisionParameters& model, Boundary response, double t,
                                  DecisionGradient (*engine)(const DecisionModel&, Exit, double)) {
  // Starts as NaN with no error, so a failure needs to set only the number and no derivative looks
  // usable.
  LogDensityGradient g{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0};
  if (!valid(model) || std::isnan(t)) {
    g.error = kFirstPassageValue;
    return g;
  }
  try {
    const DecisionGradient e = engine(engine_model(model), exit_of(response), t);
    g = {e.a, e.v, e.w, e.t0, e.sv, e.sw, e.st0, 0};
  } catch (...) {
    g.error = kFirstPassageValue;
  }
  return g;
}

}  // namespace

LogDensityGradient log_density_gradient(const DecisionParameters& model, Boundary response,
                                        double t) {
  return gradient_value(model, response, t, decision_log_density_gradient);
}

LogDensityGradient distribution_gradient(const DecisionParameters& model, Boundary response,
                                         double t) {
  return gradient_value(model, response, t, decision_distribution_gradient);
}

LogLikelihood log_likelihood(const DecisionParameters& model, std::span<const double> times,
                             std::span<const Boundary> responses, bool gradient, int threads,
                             const Options& options) {
  LogLikelihood result;
  // Sets the error in the result and in its gradient, so either can be tested alone.
  auto fail = [&](int error) {
    result.value = kNaN;
    result.gradient = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, error};
    result.error = error;
    return result;
  };
  // No data at all is accepted: there are no blocks and the sum is 0.
  if (!valid(model) || times.size() != responses.size()) return fail(kFirstPassageValue);
  // One NaN would spoil the whole sum, so the times are searched before any thread starts.
  if (std::any_of(times.begin(), times.end(), [](double t) { return std::isnan(t); }))
    return fail(kFirstPassageValue);
  const DecisionModel m = engine_model(model);
  const std::size_t n = times.size();
  struct Sums {
    double value = 0.0, a = 0.0, v = 0.0, w = 0.0, t0 = 0.0, sv = 0.0, sw = 0.0, st0 = 0.0;
  };
  // One slot per block, written only by the thread that claimed the block, so no lock is needed.
  std::vector<Sums> blocks((n + kTrialBlock - 1) / kTrialBlock);
  try {
    const bool whole = over_blocks(
        n, threads, options.progress, [&](std::size_t begin, std::size_t end, std::size_t block) {
          Sums s;
          for (std::size_t i = begin; i < end; ++i) {
            const Exit exit = exit_of(responses[i]);
            // A time of density 0 adds minus infinity; the total is then minus infinity and not an
            // error.
            s.value += decision_log_density(m, exit, times[i]);
            if (!gradient) continue;
            const DecisionGradient d = decision_log_density_gradient(m, exit, times[i]);
            s.a += d.a, s.v += d.v, s.w += d.w, s.t0 += d.t0, s.sv += d.sv, s.sw += d.sw;
            s.st0 += d.st0;
          }
          blocks[block] = s;
        });
    if (!whole) return fail(kCancelled);
  } catch (...) {
    return fail(kFirstPassageValue);
  }
  Sums total;
  // Added in block order after the threads have ended. Floating-point sums depend on their order,
  // so adding blocks as they finish would make the last bits vary with the thread count.
  for (const Sums& s : blocks) {
    total.value += s.value;
    total.a += s.a, total.v += s.v, total.w += s.w, total.t0 += s.t0, total.sv += s.sv;
    total.sw += s.sw, total.st0 += s.st0;
  }
  result.value = total.value;
  // A gradient that was not asked for is NaN with error 0, which tells it from a failed one.
  if (gradient)
    result.gradient = {total.a, total.v, total.w, total.t0, total.sv, total.sw, total.st0, 0};
  else
    result.gradient = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0};
  return result;
}

DecisionSample sample(const DecisionParameters& model, std::size_t n, std::uint64_t seed,
                      int threads, const Options& options) {
  DecisionSample s;
  if (!valid(model)) {
    s.error = kFirstPassageValue;
    return s;
  }
  try {
    // Sized before the threads start: each trial writes only its own element, and nothing may
    // reallocate meanwhile.
    s.times.resize(n);
    s.responses.resize(n);
    s.error = draw_trials(n, seed, threads, options.progress, [&](Uniforms& u, std::size_t i) {
      const Trial trial = draw(model, u);
      s.times[i] = trial.t;
      s.responses[i] = trial.response;
      return trial.error;
    });
  } catch (...) {
    s.error = kFirstPassageValue;
  }
  // After an error or a cancellation some elements were never drawn, so no partial sample is
  // returned.
  if (s.error) {
    s.times.clear();
    s.responses.clear();
  }
  return s;
}

FirstPassageValue density(const GeneralProblem& problem, Boundary side, double t) {
  return problem_value(problem, t,
                       [&](const FirstPassage& fp) { return fp.density(exit_of(side), t); });
}

FirstPassageValue log_density(const GeneralProblem& problem, Boundary side, double t) {
  return problem_value(problem, t,
                       [&](const FirstPassage& fp) { return fp.log_density(exit_of(side), t); });
}

FirstPassageValue distribution(const GeneralProblem& problem, Boundary side, double t) {
  return problem_value(problem, t,
                       [&](const FirstPassage& fp) { return fp.distribution(exit_of(side), t).F; });
}

FirstPassageValue survival(const GeneralProblem& problem, Boundary side, double t) {
  return problem_value(problem, t,
                       [&](const FirstPassage& fp) { return fp.distribution(exit_of(side), t).S; });
}

// Does not go through problem_value, because the engine's solution brings its own error number,
// for instance for a p above the side's total probability.
FirstPassageValue quantile(const GeneralProblem& problem, Boundary side, double p) {
  if (const int error = check(problem)) return failed(error);
  return shielded([&] {
    const Solution s = engine_problem(problem).quantile(exit_of(side), p);
    return s.ok() ? FirstPassageValue{s.value, 0.0, 0} : failed(s.error);
  });
}

PassageSample sample(const GeneralProblem& problem, std::size_t n, std::uint64_t seed, int threads,
                     const Options& options) {
  PassageSample s;
  s.error = check(problem);
  if (s.error) return s;
  try {
    // One sampler serves all threads, as the problem is the same for each trial; what varies is
    // the trial's uniforms.
    const PassageSampler sampler(engine_problem(problem));
    s.times.resize(n);
    s.sides.resize(n);
    s.error = draw_trials(n, seed, threads, options.progress, [&](Uniforms& u, std::size_t i) {
      const PassageDraw d = sampler([&] { return u.next(); });
      s.times[i] = d.t;
      // A path that never meets a line has no side, and its element stays as resize made it.
      if (d.side) s.sides[i] = *d.side == Exit::lower ? Boundary::lower : Boundary::upper;
      return d.error;
    });
  } catch (...) {
    s.error = kFirstPassageValue;
  }
  if (s.error) {
    s.times.clear();
    s.sides.clear();
  }
  return s;
}

}  // namespace bcross
