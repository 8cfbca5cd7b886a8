// two_lines per region: bands from time 0 by either series, the two-sided
// bridge over [0, 1] (the diverging lines to infinity; compare
// bench/precise_two_lines_kolmogorov.py), and late windows by quadrature.
#include <benchmark/benchmark.h>

#include <limits>

#include "precise/two_lines.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

void TwoLines(benchmark::State& state, double c1, double d1, double c2, double d2, double A,
              double B) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(c1);
    const bcross::Split s = bcross::two_lines(c1, d1, c2, d2, A, B);
    benchmark::DoNotOptimize(s);
  }
}
// from time 0
BENCHMARK_CAPTURE(TwoLines, level_images, -1.0, 0.0, 1.0, 0.0, 0.0, 1.0);
BENCHMARK_CAPTURE(TwoLines, level_eigen, -0.4, 0.0, 0.4, 0.0, 0.0, 1.0);
BENCHMARK_CAPTURE(TwoLines, band_images, -1.0, -0.5, 1.0, 0.5, 0.0, 1.0);
BENCHMARK_CAPTURE(TwoLines, band_eigen, -0.3, -0.5, 0.3, 0.5, 0.0, 1.0);
BENCHMARK_CAPTURE(TwoLines, lines_images, -0.5, -0.2, 1.5, 0.3, 0.0, 1.0);
BENCHMARK_CAPTURE(TwoLines, lines_eigen, -0.2, 0.3, 0.8, -0.3, 0.0, 1.5);
BENCHMARK_CAPTURE(TwoLines, lines_next_to_one, -1E-4, 0.0, 3.0, 0.5, 0.0, 1.0);
BENCHMARK_CAPTURE(TwoLines, lines_to_infinity, -0.5, -0.2, 1.5, 0.3, 0.0, kInf);
// the two-sided bridge over [0, 1] at C: the lines -+(C + C t) to infinity
BENCHMARK_CAPTURE(TwoLines, bridge_0_4, -0.4, -0.4, 0.4, 0.4, 0.0, kInf);
BENCHMARK_CAPTURE(TwoLines, bridge_0_8, -0.8, -0.8, 0.8, 0.8, 0.0, kInf);
BENCHMARK_CAPTURE(TwoLines, bridge_1_5, -1.5, -1.5, 1.5, 1.5, 0.0, kInf);
// late windows
BENCHMARK_CAPTURE(TwoLines, late_level, -1.0, 0.0, 1.0, 0.0, 1.0, 2.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, late_lines, -2.0, -0.1, 1.5, 0.3, 1.0, 1.5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, late_narrow, -0.1, 0.0, 0.1, 0.0, 1.0, 2.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, late_short, -1.0, 0.0, 1.0, 0.0, 1.0, 1.000001)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, late_long, -3.0, 0.0, 3.0, 0.0, 1.0, 100.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, late_to_infinity, -1.0, -1.0, 1.0, 1.0, 1.0, kInf)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, late_far_tail, -30.0, 0.0, 30.0, 0.0, 1.0, 2.0)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
