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
// bridge2 over [0, 0.5] at C = 1: the lines -+(1 + s) over [0, 1]
BENCHMARK_CAPTURE(TwoLines, bridge2_0_0_5, -1.0, -1.0, 1.0, 1.0, 0.0, 1.0);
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
// from a tiny start over a long window: the eigenfunctions at every node of
// the quadrature over W(A) (nearly parallel lines), or the images (wider ones)
BENCHMARK_CAPTURE(TwoLines, tiny_start_long_eigen, -1.0, -0.1, 1.0, 0.1, 1E-6, 1E4)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, tiny_start_long_images, -1.0, -0.5, 1.0, 0.5, 1E-6, 1E4)
    ->Unit(benchmark::kMicrosecond);
// requests that were slow or wrong: converging late bands (an image paired
// with its reflection where their parts cancel), a window of 1E-300 with
// slopes of 1E299, integrands at their rounding floor (far tails, the
// eigenfunctions' Gaussian weight), a late window to infinity of extreme scale
BENCHMARK_CAPTURE(TwoLines, converging_late, -7.0, 6.5, 7.0, -6.5, 0.5, 1.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, converging_late_far, -20.645, 9.7722, 20.645, -9.7722, 1.0, 2.07746)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, converging_late_wide, -759.8904847546389, 9.042975690769273,
                  759.8904847546389, -9.042975690769273, 29.553091293898994, 81.96676325859772)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, window_of_1e_300, -5.0, 1E299, 5.0, -1E299, 1E-300, 2E-300)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, falling_far_tail, 18609.425883300519, -23.105703578299316,
                  18916.476105834674, -23.484372160509022, 805.47655490908664, 806.72543018920453)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, steep_lower_narrow, -0.16262753115018172, -6.3394378590262956,
                  -0.0027785751955264337, 0.0017711662378028109, 0.012718278251044015,
                  7104.2751543353934)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, late_tail_of_1e_234, -0.15539548681652546, -17.595786573307965,
                  -0.039250726403848656, -1.1185853625046198, 0.0029923488300006794,
                  835.19847858572166)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TwoLines, late_to_infinity_extreme, -1.8569495169321009E186,
                  -2.4389710996353722E-90, 1.8569495169321009E186, 2.4389710996353722E-90,
                  4.5690567719673914E-123, kInf)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
