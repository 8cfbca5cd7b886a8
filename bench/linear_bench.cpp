// The line and band routines: GWPSAB with D = 0 is the costliest computation of
// the system (87 integrand values at most, each summing 100 image indices of
// eight normal distribution values), and falling lines and narrowing bands,
// whose far terms are formed from combined exponents.
#include <benchmark/benchmark.h>

#include "linear/linear.h"

namespace {

using bcross::REAL;

// A, B, C, D of each case.
void LateBand(benchmark::State& state, REAL A, REAL B, REAL C, REAL D) {
  REAL P = 0.0f;
  for (auto _ : state) {
    bcross::GWPSAB(A, B, C, D, P);
    benchmark::DoNotOptimize(P);
  }
}
BENCHMARK_CAPTURE(LateBand, GWPSAB_constant, 1.0f, 2.0f, 1.0f, 0.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LateBand, GWPSAB_widening, 1.0f, 2.0f, 1.0f, 0.5f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LateBand, GWPSAB_narrowing, 1.0f, 2.0f, 1.0f, -0.2f)
    ->Unit(benchmark::kMicrosecond);
// Windows shorter than A/100, split at the boundary layer below the limit.
BENCHMARK_CAPTURE(LateBand, GWPSAB_short, 1.0f, 1.0001f, 1.0f, 0.5f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LateBand, GWPSAB_short_constant, 1.0f, 1.0001f, 1.0f, 0.0f)
    ->Unit(benchmark::kMicrosecond);

void LateLine(benchmark::State& state, REAL A, REAL B, REAL C, REAL D) {
  REAL P = 0.0f;
  for (auto _ : state) {
    bcross::GWPAB(A, B, C, D, P);
    benchmark::DoNotOptimize(P);
  }
}
BENCHMARK_CAPTURE(LateLine, GWPAB_rising, 1.0f, 2.0f, 1.0f, 0.5f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LateLine, GWPAB_falling, 1.0f, 2.0f, 1.0f, -2.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LateLine, GWPAB_short, 1.0f, 1.0001f, 1.0f, 0.5f)->Unit(benchmark::kMicrosecond);

void Line(benchmark::State& state, REAL B, REAL C, REAL D) {
  REAL P = 0.0f;
  for (auto _ : state) {
    bcross::GWP0B(B, C, D, P);
    benchmark::DoNotOptimize(P);
  }
}
BENCHMARK_CAPTURE(Line, GWP0B_rising, 1.0f, 1.0f, 0.5f);
BENCHMARK_CAPTURE(Line, GWP0B_falling_direct, 1.0f, 1.0f, -0.01f);
BENCHMARK_CAPTURE(Line, GWP0B_falling_exact, 1.0f, 6.0f, -6.0f);

void Band(benchmark::State& state, REAL B, REAL C, REAL D) {
  REAL P = 0.0f;
  for (auto _ : state) {
    bcross::GWPS0B(B, C, D, P);
    benchmark::DoNotOptimize(P);
  }
}
BENCHMARK_CAPTURE(Band, GWPS0B_constant, 1.0f, 1.0f, 0.0f);
BENCHMARK_CAPTURE(Band, GWPS0B_narrowing, 1.0f, 1.0f, -0.5f);

}  // namespace
