// Curved boundaries (precise/curve.h): a piecewise-linear boundary of 100
// knots, and a smooth boundary given as a function to 1E-9 and to 1E-6.
#include <benchmark/benchmark.h>

#include <cmath>

#include "precise/curve.h"

namespace {

double smooth(double t) { return 1.0 + 0.3 * t + 0.2 * std::sin(3.0 * t); }

void Knots100(benchmark::State& state) {
  bcross::CurveBoundary upper;
  for (int i = 0; i <= 100; ++i) {
    upper.t.push_back(i / 100.0);
    upper.b.push_back(smooth(i / 100.0));
  }
  for (auto _ : state) benchmark::DoNotOptimize(bcross::curve({}, std::nullopt, upper, 1.0, 1E-9));
}
BENCHMARK(Knots100)->Unit(benchmark::kMillisecond);

void SmoothFunction(benchmark::State& state) {
  const double rtol = state.range(0) == 9 ? 1E-9 : 1E-6;
  const bcross::CurveBoundary upper{{}, {}, smooth};
  for (auto _ : state) benchmark::DoNotOptimize(bcross::curve({}, std::nullopt, upper, 1.0, rtol));
}
BENCHMARK(SmoothFunction)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace
