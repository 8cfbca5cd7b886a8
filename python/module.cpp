// The Python module bcross: the probabilities and solves of <bcross/bcross.h>
// over numpy arrays that broadcast as ufunc arguments do. The loops run in C++
// with the GIL released; large arrays are split over threads, each taking the
// next block of elements, so that a few costly elements do not hold back the
// rest. Results and errors are exactly those of the C++ interface.
#include <bcross/bcross.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace {

using Array = py::array_t<double, py::array::forcecast>;

constexpr bcross::Kind kKinds[] = {bcross::Kind::wiener, bcross::Kind::wiener2,
                                   bcross::Kind::line,   bcross::Kind::line2,
                                   bcross::Kind::bridge, bcross::Kind::bridge2};

bcross::Kind kind_argument(const std::string& name) {
  bcross::Kind kind;
  if (bcross::parse_kind(name, kind)) return kind;
  std::string names;
  for (bcross::Kind k : kKinds)
    names += (names.empty() ? "" : ", ") + std::string(bcross::kind_name(k));
  throw py::value_error("unknown kind '" + name + "': one of " + names);
}

bool is_line(bcross::Kind kind) {
  return kind == bcross::Kind::line || kind == bcross::Kind::line2;
}

// errors="raise" stops at the first failure; errors="nan" gives NaN for it.
bool raise_argument(const std::string& errors) {
  if (errors == "nan") return false;
  if (errors == "raise") return true;
  throw py::value_error("errors must be \"nan\" or \"raise\", not '" + errors + "'");
}

// The cores this process may run on.
int available_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int threads_argument(const std::optional<int>& threads) {
  if (!threads) return available_cores();
  if (*threads < 1) throw py::value_error("threads must be at least 1 (or None for every core)");
  return *threads;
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

  double operator[](std::size_t i) const { return *reinterpret_cast<const double*>(data_[i]); }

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
// starts one more thread for every kWorth of remaining work, up to `threads`.
using Clock = std::chrono::steady_clock;
constexpr auto kProbe = std::chrono::microseconds(20);
constexpr auto kBlock = std::chrono::microseconds(50);
constexpr auto kWorth = std::chrono::microseconds(100);
constexpr std::size_t kMaxBlock = 4096;
constexpr auto kSignals = std::chrono::milliseconds(50);

// Evaluates `element` (a function of a Cursor giving a bcross::Result) for
// every element into `out`, NaN for a failed one. Returns the position of the
// first failure that must be raised: with `raise`, the failure of lowest
// position; always, an element the engine does not offer (kNotAvailable),
// since no element of such a request can succeed. Every element before that
// position has been evaluated; elements after it may not have been.
template <std::size_t N, class Element>
std::optional<std::size_t> evaluate(const Broadcast<N>& b, double* out, bool raise, int threads,
                                    const Element& element) {
  const std::size_t n = b.size;
  std::atomic<std::size_t> first{n};  // the lowest position of a failure to raise
  std::atomic<bool> stop{false};
  std::exception_ptr thrown;
  std::atomic_flag thrown_set = ATOMIC_FLAG_INIT;

  // Evaluates one element; false when the loop may end here.
  auto one = [&](std::size_t i, const Cursor<N>& cursor) {
    const bcross::Result r = element(cursor);
    if (r.ok()) {
      out[i] = r.value;
      return true;
    }
    out[i] = std::numeric_limits<double>::quiet_NaN();
    if (!raise && r.error != bcross::kNotAvailable) return true;
    std::size_t known = first.load();
    while (i < known && !first.compare_exchange_weak(known, i)) {
    }
    return false;
  };

  py::gil_scoped_release release;

  // The probe, on this thread.
  std::size_t probed = 0;
  const Clock::time_point start = Clock::now();
  Clock::duration spent{};
  if (n > 0) {
    Cursor<N> cursor(b, 0);
    do {
      const bool go = one(probed, cursor);
      ++probed;
      spent = Clock::now() - start;
      if (!go) return probed - 1;
      cursor.next();
    } while (probed < n && spent < kProbe);
  }
  if (probed == n) return std::nullopt;

  const double per_element = std::chrono::duration<double>(spent).count() / double(probed);
  const double remaining = double(n - probed);
  const auto block = static_cast<std::size_t>(std::clamp(
      std::chrono::duration<double>(kBlock).count() / per_element, 1.0, double(kMaxBlock)));
  const double worth = per_element * remaining / std::chrono::duration<double>(kWorth).count();
  const auto helpers = static_cast<std::size_t>(std::min(
      {double(threads - 1), std::floor(worth), std::ceil(remaining / double(block)) - 1.0}));

  std::atomic<std::size_t> next{probed};
  // The calling thread also looks for a signal (Ctrl-C) every kSignals or so,
  // so that a long call can be interrupted.
  bool interrupted = false;
  Clock::time_point checked = Clock::now();
  auto work = [&](bool caller) {
    try {
      while (!stop.load(std::memory_order_relaxed)) {
        const std::size_t begin = next.fetch_add(block);
        if (begin >= n) return;
        const std::size_t end = std::min(n, begin + block);
        Cursor<N> cursor(b, begin);
        for (std::size_t i = begin; i < end; ++i, cursor.next()) {
          if (i > first.load(std::memory_order_relaxed) || !one(i, cursor)) return;
          if (caller && i % 64 == 0 && Clock::now() - checked > kSignals) {
            checked = Clock::now();
            py::gil_scoped_acquire acquire;
            if (PyErr_CheckSignals() != 0) {
              interrupted = true;
              stop = true;
              return;
            }
          }
        }
      }
    } catch (...) {
      stop = true;
      if (!thrown_set.test_and_set()) thrown = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  try {
    for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(work, false);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those started and this one share the work.
  }
  work(true);
  for (std::thread& t : pool) t.join();
  if (interrupted) {
    py::gil_scoped_acquire acquire;
    throw py::error_already_set();  // the exception the signal's handler raised
  }
  if (thrown) std::rethrow_exception(thrown);
  const std::size_t position = first.load();
  if (position == n) return std::nullopt;
  return position;
}

// ---------------------------------------------------------------------------
// ComputationError.

PyObject* computation_error = nullptr;

[[noreturn]] void raise_failure(const std::vector<py::ssize_t>& shape, std::size_t position,
                                int error) {
  std::string text = std::to_string(error) + ": " + std::string(bcross::error_message(error));
  py::object index = py::none();
  if (!shape.empty()) {
    py::tuple multi(shape.size());
    std::size_t rest = position;
    for (std::size_t d = shape.size(); d-- > 0;) {
      const auto n = static_cast<std::size_t>(shape[d]);
      multi[d] = py::int_(rest % n);
      rest /= n;
    }
    index = multi;
    text += " (at index " + py::str(multi).cast<std::string>() + ")";
  }
  py::object instance = py::reinterpret_borrow<py::object>(computation_error)(text);
  instance.attr("code") = error;
  instance.attr("message") = std::string(bcross::error_message(error));
  instance.attr("index") = index;
  PyErr_SetObject(computation_error, instance.ptr());
  throw py::error_already_set();
}

// Runs the loop and shapes its answer: a float for scalar inputs, otherwise
// an array of the broadcast shape.
template <std::size_t N, class Element>
py::object run(const Broadcast<N>& b, bool raise, int threads, const Element& element) {
  py::array_t<double> out(b.shape);
  double* data = out.mutable_data();
  // The error number of the element that failed: evaluated again (a request
  // is deterministic), which keeps the loop free of per-failure bookkeeping.
  if (const std::optional<std::size_t> failed = evaluate(b, data, raise, threads, element)) {
    Cursor<N> cursor(b, *failed);
    raise_failure(b.shape, *failed, element(cursor).error);
  }
  if (b.scalar()) return py::float_(data[0]);
  return out;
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

bcross::Options engine_options(bool precise) {
  bcross::Options options;
  options.engine = precise ? bcross::Engine::precise : bcross::Engine::single;
  return options;
}

// ---------------------------------------------------------------------------
// The two functions.

py::object prob(const std::string& kind_name, const py::object& A, const py::object& B,
                const py::object& C, const py::object& D, bool precise, bool crossing,
                const std::string& errors, const std::optional<int>& threads) {
  const bcross::Kind kind = kind_argument(kind_name);
  const bool raise = raise_argument(errors);
  const int count = threads_argument(threads);
  const Broadcast<4> b({as_array(A, "A"), as_array(B, "B"), as_array(C, "C"), as_array(D, "D")});
  const bcross::Options options = engine_options(precise);
  return run(b, raise, count, [&](const Cursor<4>& x) {
    bcross::Result r = bcross::probability(kind, {x[0], x[1], x[2], x[3]}, options);
    if (crossing) r.value = r.complement;
    return r;
  });
}

py::object solve(const std::string& kind_name, const std::string& unknown_name, const py::object& P,
                 const py::object& Q, const py::object& A, const py::object& B, const py::object& C,
                 const py::object& D, bool precise, const std::string& errors,
                 const std::optional<int>& threads) {
  const bcross::Kind kind = kind_argument(kind_name);
  const bool raise = raise_argument(errors);
  const int count = threads_argument(threads);
  static constexpr char kNames[] = "ABCD";
  const std::string_view offered = is_line(kind) ? "CABD" : "CAB";
  if (unknown_name.size() != 1 || offered.find(unknown_name[0]) == std::string_view::npos)
    throw py::value_error(
        "unknown must be one of " +
        std::string(is_line(kind) ? "\"C\", \"A\", \"B\" or \"D\"" : "\"C\", \"A\" or \"B\"") +
        " for " + kind_name + ", not '" + unknown_name + "'");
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
  const Broadcast<5> b(std::move(arrays));
  return run(b, raise, count, [&](const Cursor<5>& x) {
    return bcross::solve(kind, which, x[4], {x[0], x[1], x[2], x[3]}, options);
  });
}

#include "general.inc"

}  // namespace

PYBIND11_MODULE(_bcross, m) {
  m.doc() = "Boundary-crossing probabilities of the Wiener process and the Brownian bridge.";
  computation_error = PyErr_NewExceptionWithDoc(
      "bcross.ComputationError",
      "A probability or a solve failed.\n\n"
      "Attributes: code (the error number, e.g. 101), message (its meaning) and index\n"
      "(the index of the failed element in the broadcast result, None for scalars).",
      PyExc_ArithmeticError, nullptr);
  if (!computation_error) throw py::error_already_set();
  m.add_object("ComputationError", py::handle(computation_error));
  py::list kinds;
  for (bcross::Kind k : kKinds) kinds.append(std::string(bcross::kind_name(k)));
  m.attr("kinds") = py::tuple(kinds);
  m.attr("__version__") = BCROSS_VERSION;

  m.def("prob", &prob, py::arg("kind"), py::arg("A"), py::arg("B"), py::arg("C"),
        py::arg("D") = 0.0, py::kw_only(), py::arg("precise") = false, py::arg("crossing") = false,
        py::arg("errors") = "nan", py::arg("threads") = py::none(),
        "The loop of bcross.prob (which see)");

  m.def("solve", &solve, py::arg("kind"), py::arg("unknown"), py::kw_only(),
        py::arg("P") = py::none(), py::arg("Q") = py::none(), py::arg("A") = py::none(),
        py::arg("B") = py::none(), py::arg("C") = py::none(), py::arg("D") = py::none(),
        py::arg("precise") = false, py::arg("errors") = "nan", py::arg("threads") = py::none(),
        "The loop of bcross.solve (which see)");
  add_general(m);
}
