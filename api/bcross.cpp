// The library on the single-precision engine: the request's values rounded to
// REAL, the engine's sinks pointed at the caller's functions for the time of
// the call, and the entry routine or solver of the request. A build without
// that engine (BCROSS_SINGLE 0) answers its requests with kNotAvailable.
#include "api/bcross.h"

#include <cmath>

#include "api/failure.h"
#include "core/errors.h"
#include "precise/precise.h"
#include "precise/solve.h"
#if BCROSS_SINGLE
#include "bridge/bridge.h"
#include "core/core.h"
#include "inverse/inverse.h"
#include "linear/linear.h"
#include "wiener/wiener.h"
#endif

namespace bcross {

static_assert(kNotAvailable == kUnavailable);

namespace {

#if BCROSS_SINGLE
// The caller's functions as the engine's sinks, installed on the calling
// thread while the object lives.
class Delivery {
 public:
  explicit Delivery(const Options& options)
      : options_(options), scope_(&reports_, options.progress ? &progress_ : nullptr) {}
  int reports() const { return reports_seen_; }

 private:
  static void deliver_report(void* self, std::string_view text) {
    auto& d = *static_cast<Delivery*>(self);
    ++d.reports_seen_;
    if (d.options_.report) d.options_.report(text);
  }
  static bool deliver_progress(void* self, INTEGER iteration) {
    return static_cast<Delivery*>(self)->options_.progress(iteration);
  }

  const Options& options_;
  int reports_seen_ = 0;
  const ReportSink reports_{deliver_report, this};
  const ProgressSink progress_{deliver_progress, this};
  SinkScope scope_;
};

// The solvers' problem number: 1 to 3 (C, A, B) one-sided, 4 to 6 two-sided
// for both processes; 7, 8 (C, D) the line, 9, 10 the band. 0: not offered.
INTEGER problem(Kind kind, Unknown unknown) {
  switch (kind) {
    case Kind::wiener:
    case Kind::bridge:
    case Kind::wiener2:
    case Kind::bridge2: {
      const int first = kind == Kind::wiener || kind == Kind::bridge ? 1 : 4;
      switch (unknown) {
        case Unknown::C: return INTEGER(first);
        case Unknown::A: return INTEGER(first + 1);
        case Unknown::B: return INTEGER(first + 2);
        case Unknown::D: return 0;
      }
      return 0;
    }
    case Kind::line:
    case Kind::line2: {
      const int first = kind == Kind::line ? 7 : 9;
      switch (unknown) {
        case Unknown::C: return INTEGER(first);
        case Unknown::D: return INTEGER(first + 1);
        case Unknown::A:
        case Unknown::B: return 0;
      }
      return 0;
    }
  }
  return 0;
}

bool is_bridge(Kind kind) { return kind == Kind::bridge || kind == Kind::bridge2; }
#endif

using api_detail::failure;
using api_detail::without_exceptions;

// The kind's failure number (the quadrature of its class of problem), and
// the number of a solve that cannot reproduce its target.
int failure_of(Kind kind) {
  switch (kind) {
    case Kind::wiener: return kLevelQuadrature;
    case Kind::wiener2: return kLevelQuadrature2;
    case Kind::line:
    case Kind::bridge: return kLineQuadrature;
    case Kind::line2:
    case Kind::bridge2: return kLineQuadrature2;
  }
  return kNotAvailable;
}
int stall_of(Kind kind) {
  return kind == Kind::bridge || kind == Kind::bridge2 ? kBridgeStall : kWienerStall;
}

bool known_kind(Kind kind) {
  return static_cast<unsigned>(kind) <= static_cast<unsigned>(Kind::bridge2);
}

// The double-precision engine: its values as they are, Q beside P.
Result precise_result(Kind kind, const Parameters& parameters) {
  if (!known_kind(kind)) return failure(kNotAvailable);
  const Answer r = precise_probability(kind, parameters);
  if (r.error != 0) return failure(r.error);
  // checked has passed every answer, so a NaN with error 0 cannot come; it
  // stays out here all the same
  if (std::isnan(r.P) || std::isnan(r.Q)) return failure(failure_of(kind));
  Result result;
  result.value = r.P;
  result.complement = r.Q;
  return result;
}

Result precise_solution(Kind kind, Unknown unknown, double target, const Parameters& parameters,
                        const Options& options) {
  if (!known_kind(kind)) return failure(kNotAvailable);
  const Solution s = precise_solve(kind, unknown, options.crossing_target ? Target::Q : Target::P,
                                   target, parameters, api_detail::progress_of(options));
  if (s.error != 0) return failure(s.error);
  Result result;
  result.value = s.value;
  return result;
}

#if BCROSS_SINGLE
// The single-precision engine: the request's values rounded to REAL, the
// entry routine or solver with the caller's sinks.
Result single_probability(Kind kind, const Parameters& parameters, const Options& options) {
  const REAL A = REAL(parameters.A);
  const REAL B = REAL(parameters.B);
  const REAL C = REAL(parameters.C);
  const REAL D = REAL(parameters.D);
  REAL P = 0.0f;
  INTEGER IER = 0;
  Result result;
  {
    const Delivery delivery(options);
    switch (kind) {
      case Kind::wiener: WWPR(A, B, C, P, IER); break;
      case Kind::wiener2: WWAS(A, B, C, P, IER); break;
      case Kind::line: line_probability(false, A, B, C, D, P, IER); break;
      case Kind::line2: line_probability(true, A, B, C, D, P, IER); break;
      case Kind::bridge: BBPR(A, B, C, P, IER); break;
      case Kind::bridge2: BBAS(A, B, C, P, IER); break;
      default: IER = kNotAvailable; break;
    }
    result.reports = delivery.reports();
  }
  result.error = IER;
  if (IER == 0) {
    result.value = double(P);
    result.complement = 1.0 - double(P);
  }
  return result;
}

Result single_solve(Kind kind, Unknown unknown, double target, const Parameters& parameters,
                    const Options& options) {
  const INTEGER JOPT = problem(kind, unknown);
  if (JOPT == 0) return failure(kNotAvailable);
  REAL A = REAL(parameters.A);
  REAL B = REAL(parameters.B);
  REAL C = REAL(parameters.C);
  REAL D = REAL(parameters.D);
  const REAL P = REAL(target);
  INTEGER IER = 0;
  Result result;
  {
    const Delivery delivery(options);
    if (is_bridge(kind)) {
      INVBB(A, B, C, P, JOPT, IER);
    } else {
      INVWW(A, B, C, D, P, JOPT, IER);
    }
    result.reports = delivery.reports();
  }
  result.error = IER;
  if (IER == 0) {
    switch (unknown) {
      case Unknown::C: result.value = double(C); break;
      case Unknown::A: result.value = double(A); break;
      case Unknown::B: result.value = double(B); break;
      case Unknown::D: result.value = double(D); break;
    }
  }
  return result;
}

#else
Result single_probability(Kind, const Parameters&, const Options&) {
  return failure(kNotAvailable);
}
Result single_solve(Kind, Unknown, double, const Parameters&, const Options&) {
  return failure(kNotAvailable);
}
#endif

}  // namespace

std::string_view error_message(int error) {
  const char* meaning = error_meaning(error);
  return meaning ? meaning : "an error number bcross does not give";
}

bool known_error(int error) { return error_meaning(error) != nullptr; }

Result probability(Kind kind, const Parameters& parameters, const Options& options) {
  if (options.engine == Engine::precise)
    return without_exceptions([&] { return precise_result(kind, parameters); }, failure_of(kind));
  if (options.engine != Engine::single) return failure(kNotAvailable);
  return single_probability(kind, parameters, options);
}

Result solve(Kind kind, Unknown unknown, double target, const Parameters& parameters,
             const Options& options) {
  if (options.engine == Engine::precise)
    return without_exceptions(
        [&] { return precise_solution(kind, unknown, target, parameters, options); },
        stall_of(kind));
  if (options.engine != Engine::single || options.crossing_target) return failure(kNotAvailable);
  return single_solve(kind, unknown, target, parameters, options);
}

bool engine_available(Engine engine) {
  return engine == Engine::precise || (engine == Engine::single && BCROSS_SINGLE);
}

}  // namespace bcross
