// Curved boundaries (precise/curve.h): a piecewise-linear boundary of 100
// knots, a smooth boundary given as a function to 1E-6, 1E-9 and 1E-12 (the
// last also with its derivative), and a narrowing band.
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

// The tolerance 10^-range; with the derivative given where the second argument is 1.
void SmoothFunction(benchmark::State& state) {
  const double rtol = std::pow(10.0, -double(state.range(0)));
  bcross::CurveBoundary upper{{}, {}, smooth};
  if (state.range(1)) upper.df = [](double t) { return 0.3 + 0.6 * std::cos(3.0 * t); };
  for (auto _ : state) benchmark::DoNotOptimize(bcross::curve({}, std::nullopt, upper, 1.0, rtol));
}
BENCHMARK(SmoothFunction)
    ->Args({6, 0})
    ->Args({9, 0})
    ->Args({12, 0})
    ->Args({12, 1})
    ->Unit(benchmark::kMillisecond);

// A band narrowing to a quarter of its width, P = 0.0017: the equations
// cannot give P to 1E-9 beside Q's absolute accuracy, the knot recursion at
// 16 steps does.
void NarrowingBand(benchmark::State& state) {
  const double rtol = std::pow(10.0, -double(state.range(0)));
  const bcross::CurveBoundary upper{{}, {}, [](double t) { return 1.0 - 0.3 * t; }};
  const bcross::CurveBoundary lower{{}, {}, [](double t) { return -1.0 + 0.3 * t; }};
  for (auto _ : state) benchmark::DoNotOptimize(bcross::curve({}, lower, upper, 2.0, rtol));
}
BENCHMARK(NarrowingBand)->Arg(9)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace
