// The costliest solves: every bisection step one quadrature. The progress
// goes to a sink that only counts the steps.
#include <benchmark/benchmark.h>

#include "core/core.h"
#include "inverse/inverse.h"

namespace bcross {
namespace {

struct Count {
  long records = 0;
};

bool count_step(void* c, INTEGER) {
  ++static_cast<Count*>(c)->records;
  return true;
}

// Runs one solve per iteration and reports the bisection steps of one solve.
template <class Solve>
void run(benchmark::State& state, Solve solve) {
  Count count;
  const ProgressSink steps{count_step, &count};
  const SinkScope sinks(nullptr, &steps);
  INTEGER IER = 0;
  for (auto _ : state) {
    solve(IER);
    benchmark::DoNotOptimize(IER);
  }
  if (IER != 0) state.SkipWithError("the solve failed");
  state.counters["steps"] = double(count.records) / double(state.iterations());
}

// The given probability of a case, in thousandths.
REAL given(const benchmark::State& state) { return REAL(state.range(0)) / 1000.0f; }

// The slope of the band -(1 + D*t) < W(t) < 1 + D*t on [0.5, 1.5]: every
// step one GWPSAB. P = 0.225 at D = 0, 0.578 at 0.5, 0.814 at 1; the
// smaller the slope, the more images each WIENER sums.
void band_slope_late_window(benchmark::State& state) {
  const REAL P = given(state);
  run(state, [&P](INTEGER& IER) {
    REAL A = 0.5f, B = 1.5f, C = 1.0f, D = 0.0f;
    INVWW(A, B, C, D, P, 10, IER);
    benchmark::DoNotOptimize(D);
  });
}
BENCHMARK(band_slope_late_window)->Arg(230)->Arg(600)->Arg(900)->Unit(benchmark::kMillisecond);

// The end B of the window [0.5, B] for -1.5 < W(t) < 1.5: every step one
// WPASAB.
void two_sided_end_late_window(benchmark::State& state) {
  const REAL P = given(state);
  run(state, [&P](INTEGER& IER) {
    REAL A = 0.5f, B = 0.0f, C = 1.5f, D = 0.0f;
    INVWW(A, B, C, D, P, 6, IER);
    benchmark::DoNotOptimize(B);
  });
}
BENCHMARK(two_sided_end_late_window)->Arg(100)->Arg(500)->Arg(900)->Unit(benchmark::kMillisecond);

// The start A of the window [A, 0.7] for the bridge inside (-0.8, 0.8): every
// step inside (0, 1) one GWPSAB.
// P = 0.504 at A = 0, 0.678 at 0.5, 0.919 at A = B.
void bridge_two_sided_start(benchmark::State& state) {
  const REAL P = given(state);
  run(state, [&P](INTEGER& IER) {
    REAL A = 0.0f, B = 0.7f, C = 0.8f;
    INVBB(A, B, C, P, 5, IER);
    benchmark::DoNotOptimize(A);
  });
}
BENCHMARK(bridge_two_sided_start)->Arg(510)->Arg(600)->Arg(900)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bcross
