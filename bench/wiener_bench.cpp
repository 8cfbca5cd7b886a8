// The late-window quadratures, one QNG call each: WPAB evaluates PHI once per
// point, WPASAB runs the image series of WIEN1 (two PHI per term).
#include <benchmark/benchmark.h>

#include "wiener/wiener.h"

namespace {

using bcross::REAL;
using LateWindow = void (*)(const REAL&, const REAL&, const REAL&, REAL&);

void BM_LateWindow(benchmark::State& state, LateWindow routine, REAL A, REAL B, REAL C) {
  REAL P = 0.0f;
  for (auto _ : state) {
    routine(A, B, C, P);
    benchmark::DoNotOptimize(P);
  }
}

BENCHMARK_CAPTURE(BM_LateWindow, WPAB_1_2_1, bcross::WPAB, 1.0f, 2.0f, 1.0f);
BENCHMARK_CAPTURE(BM_LateWindow, WPAB_1_2_0 .05, bcross::WPAB, 1.0f, 2.0f, 0.05f);
BENCHMARK_CAPTURE(BM_LateWindow, WPASAB_1_2_1, bcross::WPASAB, 1.0f, 2.0f, 1.0f);
BENCHMARK_CAPTURE(BM_LateWindow, WPASAB_1_2_0 .05, bcross::WPASAB, 1.0f, 2.0f, 0.05f);
// Windows shorter than A/100, split at the boundary layer below the limit.
BENCHMARK_CAPTURE(BM_LateWindow, WPAB_short_1em4, bcross::WPAB, 1.0f, 1.0001f, 1.0f);
BENCHMARK_CAPTURE(BM_LateWindow, WPAB_short_1em6, bcross::WPAB, 1.0f, 1.000001f, 1.0f);
BENCHMARK_CAPTURE(BM_LateWindow, WPASAB_short_1em4, bcross::WPASAB, 1.0f, 1.0001f, 1.0f);
BENCHMARK_CAPTURE(BM_LateWindow, WPASAB_short_1em6, bcross::WPASAB, 1.0f, 1.000001f, 1.0f);

}  // namespace
