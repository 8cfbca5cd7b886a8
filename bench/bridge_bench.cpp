// The bridge on a window inside (0, 1): one quadrature of the band (two-sided)
// or of the line (one-sided) with slope C; and the series of the whole interval.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bridge/bridge.h"

namespace {

using bcross::REAL;

void Inside(benchmark::State& state, void (*routine)(const REAL&, const REAL&, const REAL&, REAL&),
            REAL A, REAL B, REAL C) {
  REAL P = 0.0f;
  for (auto _ : state) {
    routine(A, B, C, P);
    benchmark::DoNotOptimize(P);
  }
}
BENCHMARK_CAPTURE(Inside, BBASAB, bcross::BBASAB, 0.2f, 0.6f, 1.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Inside, BBASAB_narrow, bcross::BBASAB, 0.2f, 0.6f, 0.3f)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Inside, BBAB, bcross::BBAB, 0.2f, 0.6f, 1.0f)->Unit(benchmark::kMicrosecond);
// Windows shorter than A/100, split at the boundary layer below the limit.
BENCHMARK_CAPTURE(Inside, BBASAB_short, bcross::BBASAB, 0.5f, 0.500025f, 1.0f)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Inside, BBAB_short, bcross::BBAB, 0.5f, 0.500025f, 1.0f)
    ->Unit(benchmark::kMicrosecond);

void Whole(benchmark::State& state, REAL C) {
  REAL P = 0.0f;
  for (auto _ : state) {
    bcross::BBAS01(C, P);
    benchmark::DoNotOptimize(P);
  }
}
BENCHMARK_CAPTURE(Whole, BBAS01, 0.5f);
BENCHMARK_CAPTURE(Whole, BBAS01_one, 1.0f);

// The yardstick of BBAS01: the same series in plain double arithmetic
// (std::exp, no REAL roundings), stopped at the same exponent limit.
double plain_series(double C) {
  const double Q = 2 * C * C;
  double sign = 1, sum = 0;
  for (int K = 1; K <= 100; ++K) {
    const double E = K * K * Q;
    if (E >= 85.19565) break;
    sign = -sign;
    sum += sign * std::exp(-E);
  }
  return 1 + 2 * sum;
}

void WholePlainDouble(benchmark::State& state, double C) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(C);
    benchmark::DoNotOptimize(plain_series(C));
  }
}
BENCHMARK_CAPTURE(WholePlainDouble, series, 0.5);
BENCHMARK_CAPTURE(WholePlainDouble, series_one, 1.0);

}  // namespace
