// The Python module bcross: the probabilities and solves of <bcross/bcross.h>
// over numpy arrays that broadcast as ufunc arguments do. The loops run in C++
// with the GIL released; large arrays are split over threads, each taking the
// next block of elements, so that a few costly elements do not hold back the
// rest. Results and errors are exactly those of the C++ interface.
#include <bcross/bcross.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

using Array = py::array_t<double, py::array::forcecast>;

// The kinds of prob and solve: the rows of the table of kinds that are not
// the general problem (general() and general_solve() take that one).
std::vector<std::string> kind_names() {
  std::vector<std::string> names;
  for (const bcross::KindEntry& entry : bcross::kKindTable)
    if (!entry.general) names.emplace_back(entry.name);
  return names;
}

bcross::Kind kind_argument(const std::string& name) {
  bcross::Kind kind;
  if (bcross::parse_kind(name, kind)) return kind;
  std::string names;
  for (const std::string& k : kind_names()) names += (names.empty() ? "" : ", ") + k;
  throw py::value_error("unknown kind '" + name + "': one of " + names);
}

bool is_line(bcross::Kind kind) { return bcross::kind_entry(kind).slope; }

// The names of a comma list of the table ("C,A,B"), each as a Python string
// literal, as a sentence: "C", "A" or "B".
std::string spoken(std::string_view list) {
  std::vector<std::string> names;
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    names.push_back('"' + std::string(list.substr(start, comma - start)) + '"');
    start = comma + 1;
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

// What a call writes and how it runs (the arguments every loop takes after
// its own): out and codes (see run), stop at the first failure, threads,
// and progress: None, or a callable of (elements done, elements in all)
// called a few times a second during a long call (see evaluate).
struct Call {
  py::object out, codes;
  bool stop;
  int threads;
  py::object progress;
};

Call make_call(const py::object& out, const py::object& codes, bool stop,
               const std::optional<int>& threads, const py::object& progress);

int threads_argument(const std::optional<int>& threads) {
  if (!threads) return bcross::available_cores();
  if (*threads < 1) throw py::value_error("threads must be at least 1 (or None for every core)");
  return *threads;
}

Call make_call(const py::object& out, const py::object& codes, bool stop,
               const std::optional<int>& threads, const py::object& progress) {
  return {out, codes, stop, threads_argument(threads), progress};
}

// ---------------------------------------------------------------------------
// Broadcasting: the inputs' shapes aligned at their last axis; an axis of
// length 1 (or a missing one) repeats its element along the result's axis.

template <std::size_t N>
struct Broadcast {
  std::array<Array, N> inputs;
  std::vector<py::ssize_t> shape;                   // of the result
  std::array<std::vector<py::ssize_t>, N> strides;  // in bytes, 0 where repeated
  std::size_t size = 1;

  explicit Broadcast(std::array<Array, N> arrays) : inputs(std::move(arrays)) {
    py::ssize_t ndim = 0;
    for (const Array& a : inputs) ndim = std::max(ndim, a.ndim());
    shape.assign(static_cast<std::size_t>(ndim), 1);
    for (const Array& a : inputs) {
      const py::ssize_t offset = ndim - a.ndim();
      for (py::ssize_t d = 0; d < a.ndim(); ++d) {
        py::ssize_t& n = shape[static_cast<std::size_t>(offset + d)];
        const py::ssize_t m = a.shape(d);
        if (m == n || m == 1) continue;
        if (n != 1)
          throw py::value_error("operands could not be broadcast together with shapes " + shapes());
        n = m;
      }
    }
    for (std::size_t i = 0; i < N; ++i) {
      const Array& a = inputs[i];
      const py::ssize_t offset = ndim - a.ndim();
      strides[i].assign(static_cast<std::size_t>(ndim), 0);
      for (py::ssize_t d = 0; d < a.ndim(); ++d)
        if (a.shape(d) != 1) strides[i][static_cast<std::size_t>(offset + d)] = a.strides(d);
    }
    for (py::ssize_t n : shape) size *= static_cast<std::size_t>(n);
  }

  std::string shapes() const {
    std::string text;
    for (const Array& a : inputs) {
      text += text.empty() ? "(" : " (";
      for (py::ssize_t d = 0; d < a.ndim(); ++d)
        text += std::to_string(a.shape(d)) + (a.ndim() == 1 || d + 1 < a.ndim() ? "," : "");
      text += ")";
    }
    return text;
  }

  bool scalar() const { return shape.empty(); }
};

// Walks the inputs' elements in the result's C order from a flat position.
template <std::size_t N>
class Cursor {
 public:
  Cursor(const Broadcast<N>& b, std::size_t position) : b_(b), index_(b.shape.size(), 0) {
    for (std::size_t i = 0; i < N; ++i)
      data_[i] = reinterpret_cast<const char*>(b.inputs[i].data());
    for (std::size_t d = b.shape.size(); d-- > 0;) {
      const auto n = static_cast<std::size_t>(b.shape[d]);
      index_[d] = static_cast<py::ssize_t>(position % n);
      position /= n;
      for (std::size_t i = 0; i < N; ++i) data_[i] += index_[d] * b.strides[i][d];
    }
  }

  // numpy arrays need not be aligned (a view into a byte buffer, a packed
  // record): each element is copied out, which is one load either way.
  double operator[](std::size_t i) const {
    double x;
    std::memcpy(&x, data_[i], sizeof x);
    return x;
  }

  void next() {
    for (std::size_t d = b_.shape.size(); d-- > 0;) {
      for (std::size_t i = 0; i < N; ++i) data_[i] += b_.strides[i][d];
      if (++index_[d] < b_.shape[d]) return;
      for (std::size_t i = 0; i < N; ++i) data_[i] -= index_[d] * b_.strides[i][d];
      index_[d] = 0;
    }
  }

 private:
  const Broadcast<N>& b_;
  std::vector<py::ssize_t> index_;
  std::array<const char*, N> data_{};
};

// ---------------------------------------------------------------------------
// The loop over the elements.

// An element costs from about 100 nanoseconds (a window from time 0) to about
// a millisecond (a narrow band on a late window), so the split is measured,
// not fixed: the calling thread first evaluates elements alone for kProbe of
// time; from their cost it sizes the blocks that threads take (about kBlock
// of work each, so that a few costly elements do not hold back the rest) and
// wakes one more thread of the pool for every kWorth of remaining work, up to
// `threads`. kWorth is many times a wake-up of a pooled thread, so a short
// array stays on the calling thread and a helper always has work enough to
// pay for itself.
using Clock = std::chrono::steady_clock;
constexpr auto kProbe = std::chrono::microseconds(20);
constexpr auto kBlock = std::chrono::microseconds(50);
constexpr auto kWorth = std::chrono::microseconds(100);
constexpr std::size_t kMaxBlock = 4096;
// How often the main thread looks for a signal (Ctrl-C) during a long call,
// and how often at most a progress function hears of one.
constexpr auto kSignals = std::chrono::milliseconds(50);
constexpr auto kReport = std::chrono::milliseconds(100);

// An element whose computation threw instead of returning an error number
// (the library's functions do not throw; this keeps such a fault to its
// element) fails with bcross::kException.
using bcross::kException;

// The failures of a call: how many, and the first in the result's C order
// (its error number, and the exception's text for kException).
struct Failures {
  std::size_t count = 0;
  std::size_t first = 0;
  int error = 0;
  std::string text;

  void add(std::size_t position, int code, const char* what) {
    if (count++ == 0 || position < first) {
      first = position;
      error = code;
      text = what ? what : "";
    }
  }
  void merge(const Failures& other) {
    if (other.count == 0) return;
    const std::size_t before = count;
    add(other.first, other.error, other.text.c_str());
    count = before + other.count;
  }
};

// Where a call writes: the values (C order, the broadcast shape) and,
// optionally, the error number of every element (0 for success).
struct Outputs {
  double* values;
  std::int32_t* codes;
};

PyObject* computation_error = nullptr;  // bcross.ComputationError, raised by __init__.py
unsigned long main_thread = 0;          // Python's main thread, which alone handles signals

// Evaluates `element` (a function of a Cursor giving a bcross::Result) for
// every element into `out`, NaN for a failed one. With `stop`, the call ends
// at the failure of lowest position; it always ends at an element the engine
// does not offer (kNotAvailable), since no element of such a request can
// succeed. Every element before that position is evaluated; those after it
// may not be. Ctrl-C raises KeyboardInterrupt (as error_already_set).
// `progress` (None or a callable) is called by the calling thread with
// (elements done, elements in all) between its blocks, at most every
// kReport; an exception it raises ends the call as Ctrl-C does.
template <std::size_t N, class Element>
class Loop {
 public:
  Loop(const Broadcast<N>& b, Outputs out, bool stop, int threads, const py::object& progress,
       const Element& element)
      : b_(b),
        out_(out),
        stop_(stop),
        threads_(threads),
        progress_(progress),
        element_(element),
        n_(b.size),
        limit_(b.size) {}

  Failures run() {
    watch_signals_ = PyThread_get_thread_ident() == main_thread;
    py::gil_scoped_release release;
    // The probe, on this thread.
    const Clock::time_point start = Clock::now();
    reported_ = start;
    std::size_t probed = 0;
    if (n_ > 0) {
      Cursor<N> cursor(b_, 0);
      const auto [end, go] = span(0, cursor, failures_, [&](std::size_t i) {
        return i < n_ && (i == 0 || Clock::now() - start < kProbe);
      });
      if (!go) return failures_;
      probed = end;
    }
    if (probed == n_) return failures_;
    plan(probed, Clock::now() - start);
    next_ = probed;
    done_ = probed;
    caller_ = std::this_thread::get_id();
    reporting_ = !progress_.is_none();
    {
      std::optional<bcross::Pool::Watch> watch;
      if (watch_signals_) watch.emplace(bcross::Pool::instance(), due_, kSignals);
      const std::function<void()> work = [this] { this->work(); };
      bcross::Pool::instance().run(helpers_, work);
    }
    if (interrupted_) {
      py::gil_scoped_acquire acquire;
      throw py::error_already_set();  // the exception the signal's handler raised
    }
    return failures_;
  }

 private:
  // Records the failure of element i; false when the loop may end here.
  bool fail(std::size_t i, int error, const char* what, Failures& mine) {
    if (out_.codes) out_.codes[i] = error;
    out_.values[i] = std::numeric_limits<double>::quiet_NaN();
    mine.add(i, error, what);
    if (!stop_ && error != bcross::kNotAvailable) return true;
    std::size_t known = limit_.load();
    while (i < known && !limit_.compare_exchange_weak(known, i)) {
    }
    return false;
  }

  // Element i at the cursor, written out; false when the loop may end here.
  bool step(std::size_t i, const Cursor<N>& cursor, Failures& mine) {
    const bcross::Result r = element_(cursor);
    if (!r.ok()) return fail(i, r.error, nullptr, mine);
    out_.values[i] = r.value;
    if (out_.codes) out_.codes[i] = 0;
    return true;
  }

  // Evaluates elements from i on while more(i) holds; an exception thrown by
  // an element is that element's failure (kException), and the span goes on
  // after it. The handler stands outside the loop over the elements, where it
  // costs them nothing. Returns the position after the last element
  // evaluated, and false when the loop may end there.
  template <class More>
  std::pair<std::size_t, bool> span(std::size_t i, Cursor<N>& cursor, Failures& mine,
                                    const More& more) {
    for (;;) {
      try {
        while (more(i)) {
          const bool go = step(i, cursor, mine);
          ++i;
          cursor.next();
          if (!go) return {i, false};
        }
        return {i, true};
      } catch (const std::exception& e) {
        const bool go = fail(i, kException, e.what(), mine);  // read while it lives
        ++i;
        cursor.next();
        if (!go) return {i, false};
      }
    }
  }

  // The blocks' size and the helpers to wake, from the probe's cost.
  void plan(std::size_t probed, Clock::duration spent) {
    const double per_element = std::chrono::duration<double>(spent).count() / double(probed);
    const double remaining = double(n_ - probed);
    block_ = static_cast<std::size_t>(std::clamp(
        std::chrono::duration<double>(kBlock).count() / per_element, 1.0, double(kMaxBlock)));
    const double worth = per_element * remaining / std::chrono::duration<double>(kWorth).count();
    helpers_ = static_cast<std::size_t>(
        std::max(0.0, std::min({double(threads_ - 1), std::floor(worth),
                                std::ceil(remaining / double(block_)) - 1.0})));
  }

  // The next block [begin, end): guided, at most kBlock of work and no more
  // than a share of what is left, so that the threads end together. False
  // when none is left.
  bool claim(std::size_t& begin, std::size_t& end) {
    begin = next_.load(std::memory_order_relaxed);
    std::size_t size = 0;
    do {
      if (begin >= n_) return false;
      size = std::clamp<std::size_t>((n_ - begin) / (2 * (helpers_ + 1)), 1, block_);
    } while (!next_.compare_exchange_weak(begin, begin + size, std::memory_order_relaxed));
    end = begin + size;
    return true;
  }

  // Whether element i of a block ending at `end` is to be evaluated; the
  // watcher (the calling thread of Python's main thread) handles a signal
  // that has come.
  bool more(std::size_t i, std::size_t end, bool watcher) {
    if (i >= end || i > limit_.load(std::memory_order_relaxed)) return false;
    if (!watcher || !due_.load(std::memory_order_relaxed)) return true;
    due_.store(false, std::memory_order_relaxed);
    py::gil_scoped_acquire acquire;
    if (PyErr_CheckSignals() == 0) return true;
    interrupted_ = true;
    limit_ = 0;
    return false;
  }

  // The caller's report after one of its blocks; false where the progress
  // function raised (the exception is kept for the caller to raise).
  bool report() {
    if (Clock::now() - reported_ < kReport) return true;
    py::gil_scoped_acquire acquire;
    try {
      progress_(done_.load(std::memory_order_relaxed), n_);
    } catch (py::error_already_set& e) {
      e.restore();
      interrupted_ = true;
      limit_ = 0;
      return false;
    }
    reported_ = Clock::now();
    return true;
  }

  // One thread's share: blocks until none is left or the loop may end.
  void work() {
    const bool on_caller = std::this_thread::get_id() == caller_;
    const bool watcher = watch_signals_ && on_caller;
    Failures mine;
    std::size_t begin = 0, end = 0;
    while (claim(begin, end)) {
      Cursor<N> cursor(b_, begin);
      const auto [stopped, go] =
          span(begin, cursor, mine, [&](std::size_t i) { return more(i, end, watcher); });
      if (reporting_) {
        done_.fetch_add(stopped - begin, std::memory_order_relaxed);
        if (on_caller && !report()) break;
      }
      if (!go || stopped < end) break;
    }
    std::lock_guard lock(merge_);
    failures_.merge(mine);
  }

  const Broadcast<N>& b_;
  const Outputs out_;
  const bool stop_;
  const int threads_;
  const py::object& progress_;
  const Element& element_;
  const std::size_t n_;
  std::atomic<std::size_t> limit_;  // no element after this one is needed
  std::mutex merge_;
  Failures failures_;
  bool watch_signals_ = false;
  std::size_t block_ = 1, helpers_ = 0;
  std::atomic<std::size_t> next_{0}, done_{0};
  std::atomic<bool> due_{false};
  bool interrupted_ = false;
  bool reporting_ = false;
  std::thread::id caller_;
  Clock::time_point reported_;
};

template <std::size_t N, class Element>
Failures evaluate(const Broadcast<N>& b, Outputs out, bool stop, int threads,
                  const py::object& progress, const Element& element) {
  return Loop<N, Element>(b, out, stop, threads, progress, element).run();
}

// Runs the loop into `out` (None: a new array of the broadcast shape, or a
// float for scalar inputs) and `codes` (None, or an int32 array of that
// shape for the error numbers) and returns (values, failures, first,
// error, text): how many elements failed and the first of them, in the
// result's C order, with its error number and meaning (as `engine` gives
// it: each engine's 131 and 132 describe its own search). The wrapper in
// __init__.py raises or warns from that.
template <std::size_t N, class Element>
py::tuple run(const Broadcast<N>& b, const Call& call, const Element& element,
              bcross::Engine engine = bcross::Engine::precise) {
  const py::object& out = call.out;
  const py::object& codes = call.codes;
  auto checked = [&](const py::object& given, const char* name, auto type) {
    using T = decltype(type);
    if (given.is_none()) return py::array_t<T>(b.shape);
    auto a = py::array_t<T>::ensure(given);
    const bool fits = a && a.writeable() && py::dtype::of<T>().is(a.dtype()) &&
                      (a.flags() & py::array::c_style) &&
                      (a.flags() & py::detail::npy_api::NPY_ARRAY_ALIGNED_) &&
                      std::equal(b.shape.begin(), b.shape.end(), a.shape(), a.shape() + a.ndim()) &&
                      a.ndim() == py::ssize_t(b.shape.size());
    if (!fits)
      throw py::value_error(
          std::string(name) +
          " must be a writable, aligned, C-contiguous array of the broadcast shape");
    return a;
  };
  py::array_t<double> values = checked(out, "out", double{});
  std::optional<py::array_t<std::int32_t>> errors;
  if (!codes.is_none()) errors = checked(codes, "codes", std::int32_t{});
  const Failures f = evaluate(b, {values.mutable_data(), errors ? errors->mutable_data() : nullptr},
                              call.stop, call.threads, call.progress, element);
  py::object result = values;
  if (out.is_none() && b.scalar()) result = py::float_(values.data()[0]);
  std::string text;
  if (f.count)
    text = f.error == kException ? "an exception: " + f.text
                                 : std::string(bcross::error_message(f.error, engine));
  return py::make_tuple(result, f.count, f.first, f.error, text);
}

// A parameter as an array of doubles. Real numbers only, as numpy holds them
// (booleans, integers, floats, or objects that convert to float): a complex
// value would lose its imaginary part, and numpy would parse strings.
Array as_array(const py::object& value, const char* name) {
  if (value.is_none()) throw py::type_error(std::string(name) + " is missing");
  const py::array raw = py::array::ensure(value);
  const std::string_view real_kinds = "biufO";
  if (raw && real_kinds.find(raw.dtype().kind()) != std::string_view::npos) {
    if (Array array = Array::ensure(raw)) return array;
  }
  throw py::type_error(std::string(name) + " must be a real number or an array of them");
}

// A target P or Q outside [0, 1] is a usage error (ValueError), as in the
// calculator; a NaN is left to its element (it fails as the engine says).
void check_target(const Array& target, const char* name) {
  const Broadcast<1> b({target});
  Cursor<1> x(b, 0);
  for (std::size_t i = 0; i < b.size; ++i, x.next())
    if (x[0] < 0.0 || x[0] > 1.0) {
      std::string value = py::str(py::float_(x[0]));
      throw py::value_error(std::string(name) + " must lie in [0, 1], not " + value);
    }
}

bcross::Options engine_options(bool precise) {
  bcross::Options options;
  options.engine = precise ? bcross::Engine::precise : bcross::Engine::single;
  return options;
}

// ---------------------------------------------------------------------------
// The two functions.

py::tuple prob(const std::string& kind_name, const py::object& A, const py::object& B,
               const py::object& C, const py::object& D, bool precise, bool crossing,
               const Call& call) {
  const bcross::Kind kind = kind_argument(kind_name);
  const Broadcast<4> b({as_array(A, "A"), as_array(B, "B"), as_array(C, "C"), as_array(D, "D")});
  const bcross::Options options = engine_options(precise);
  return run(
      b, call,
      [&](const Cursor<4>& x) {
        bcross::Result r = bcross::probability(kind, {x[0], x[1], x[2], x[3]}, options);
        if (crossing) r.value = r.complement;
        return r;
      },
      options.engine);
}

py::tuple solve(const std::string& kind_name, const std::string& unknown_name, const py::object& P,
                const py::object& Q, const py::object& A, const py::object& B, const py::object& C,
                const py::object& D, bool precise, const Call& call) {
  const bcross::Kind kind = kind_argument(kind_name);
  static constexpr char kNames[] = "ABCD";
  // Every unknown of either engine (the double-precision one offers them
  // all); one the engine asked does not offer fails with kNotAvailable.
  const std::string_view offered = bcross::unknowns(bcross::kind_entry(kind), true);
  if (unknown_name.size() != 1 || !bcross::list_holds(offered, unknown_name))
    throw py::value_error("unknown must be one of " + spoken(offered) + " for " + kind_name +
                          ", not '" + unknown_name + "'");
  // An unknown the single engine does not solve for is a usage error, as in
  // the calculator (a build without that engine answers kNotAvailable).
  const std::string_view single = bcross::unknowns(bcross::kind_entry(kind), false);
  if (!precise && bcross::engine_available(bcross::Engine::single) &&
      !bcross::list_holds(single, unknown_name))
    throw py::value_error(kind_name + " cannot be solved for \"" + unknown_name +
                          "\" by the single-precision engine (only for " + spoken(single) + ")");
  const char unknown = unknown_name[0];
  const bcross::Unknown which = unknown == 'C'   ? bcross::Unknown::C
                                : unknown == 'A' ? bcross::Unknown::A
                                : unknown == 'B' ? bcross::Unknown::B
                                                 : bcross::Unknown::D;
  if (P.is_none() == Q.is_none()) throw py::type_error("give exactly one of P and Q");
  bcross::Options options = engine_options(precise);
  options.crossing_target = !Q.is_none();

  // The parameter solved for is not given; a constant level takes no D; a
  // line's D defaults to 0 as in prob.
  const py::object* given[4] = {&A, &B, &C, &D};
  const py::object zero = py::float_(0.0);
  std::array<Array, 5> arrays;
  for (int i = 0; i < 4; ++i) {
    const char name[2] = {kNames[i], 0};
    const bool used = kNames[i] != unknown && (kNames[i] != 'D' || is_line(kind));
    if (kNames[i] == unknown && !given[i]->is_none())
      throw py::type_error(std::string(name) + " is the unknown: leave it out");
    const py::object& value = (i == 3 && given[i]->is_none()) || !used ? zero : *given[i];
    arrays[static_cast<std::size_t>(i)] = as_array(value, name);
  }
  arrays[4] = as_array(P.is_none() ? Q : P, P.is_none() ? "Q" : "P");
  check_target(arrays[4], P.is_none() ? "Q" : "P");
  const Broadcast<5> b(std::move(arrays));
  return run(
      b, call,
      [&](const Cursor<5>& x) {
        return bcross::solve(kind, which, x[4], {x[0], x[1], x[2], x[3]}, options);
      },
      options.engine);
}

#include "curve.inc"
#include "ddm.inc"
#include "general.inc"

// The members of bcross.Error, the error numbers of core/errors.h by name (a
// test holds them to the table of errors: every number once).
constexpr std::pair<const char*, int> kErrorNames[] = {
    {"WIENER_WINDOW", bcross::kWienerWindow},
    {"BRIDGE_WINDOW", bcross::kBridgeWindow},
    {"PINNED_WINDOW", bcross::kPinnedWindow},
    {"WIENER_PROBLEM", bcross::kWienerProblem},
    {"BRIDGE_PROBLEM", bcross::kBridgeProblem},
    {"LEVEL_QUADRATURE", bcross::kLevelQuadrature},
    {"LEVEL_QUADRATURE2", bcross::kLevelQuadrature2},
    {"LINE_QUADRATURE", bcross::kLineQuadrature},
    {"LINE_QUADRATURE2", bcross::kLineQuadrature2},
    {"WIENER_RANGE", bcross::kWienerRange},
    {"BRIDGE_RANGE", bcross::kBridgeRange},
    {"WIENER_STALL", bcross::kWienerStall},
    {"BRIDGE_STALL", bcross::kBridgeStall},
    {"NOT_AVAILABLE", bcross::kNotAvailable},
    {"NO_LINE", bcross::kNoLine},
    {"GENERAL_VALUE", bcross::kGeneralValue},
    {"GENERAL_RANGE", bcross::kGeneralRange},
    {"CANCELLED", bcross::kCancelled},
    {"CURVE_INPUT", bcross::kCurveInput},
    {"CURVE_TOLERANCE", bcross::kCurveTolerance},
    {"CURVE_RANGE", bcross::kCurveRange},
    {"FIRST_PASSAGE", bcross::kFirstPassage},
    {"EXCEPTION", bcross::kException},
};

}  // namespace

PYBIND11_MODULE(_bcross, m) {
  m.doc() = "Boundary-crossing probabilities of the Wiener process and the Brownian bridge.";
  static const std::string error_doc =
      "A probability or a solve failed.\n\n"
      "Attributes: code (the error number, e.g. " +
      std::to_string(bcross::kWienerWindow) +
      "), message (its meaning) and index\n"
      "(the index of the failed element in the broadcast result, None for scalars).";
  computation_error = PyErr_NewExceptionWithDoc("bcross.ComputationError", error_doc.c_str(),
                                                PyExc_ArithmeticError, nullptr);
  if (!computation_error) throw py::error_already_set();
  m.add_object("ComputationError", py::handle(computation_error));
  py::list kinds;
  for (const std::string& k : kind_names()) kinds.append(k);
  m.attr("kinds") = py::tuple(kinds);
  m.attr("not_available") = bcross::kNotAvailable;
  py::list error_names;
  for (const auto& [name, number] : kErrorNames) error_names.append(py::make_tuple(name, number));
  m.attr("error_names") = error_names;
  py::dict meanings;
  for (const bcross::ErrorEntry& e : bcross::kErrorTable) meanings[py::int_(e.number)] = e.meaning;
  m.attr("error_meanings") = meanings;
  m.attr("__version__") = BCROSS_VERSION;
  m.attr("exception_error") = kException;
  main_thread =
      py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();

  // The loops, called by the functions of __init__.py with every argument
  // given, those of the loop (Call) last.
  m.def(
      "prob",
      [](const std::string& kind, const py::object& A, const py::object& B, const py::object& C,
         const py::object& D, bool precise, bool crossing, const py::object& out,
         const py::object& codes, bool stop, const std::optional<int>& threads,
         const py::object& progress) {
        return prob(kind, A, B, C, D, precise, crossing,
                    make_call(out, codes, stop, threads, progress));
      },
      "The loop of bcross.prob (which see)");
  m.def(
      "solve",
      [](const std::string& kind, const std::string& unknown, const py::object& P,
         const py::object& Q, const py::object& A, const py::object& B, const py::object& C,
         const py::object& D, bool precise, const py::object& out, const py::object& codes,
         bool stop, const std::optional<int>& threads, const py::object& progress) {
        return solve(kind, unknown, P, Q, A, B, C, D, precise,
                     make_call(out, codes, stop, threads, progress));
      },
      "The loop of bcross.solve (which see)");
  add_general(m);
  add_curve(m);
  add_ddm(m);
}
