// The double-precision engine on the requests of the single-precision
// benchmarks beside it (same kinds, windows and levels), and on its own
// regions: far tails, short windows, solves.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "api/bcross.h"
#include "bridge/bridge.h"
#include "linear/linear.h"
#include "precise/precise.h"
#include "precise/solve.h"
#include "wiener/wiener.h"

namespace {

using bcross::Answer;
using bcross::Kind;
using bcross::Parameters;
using bcross::REAL;
using bcross::Solution;
using bcross::Target;
using bcross::Unknown;

void Precise(benchmark::State& state, Kind kind, Parameters p) {
  for (auto _ : state) {
    const Answer r = bcross::precise_probability(kind, p);
    benchmark::DoNotOptimize(r);
  }
}

void SingleFromStart(benchmark::State& state, REAL B, REAL C) {
  REAL P = 0.0f;
  for (auto _ : state) {
    bcross::WP0B(B, C, P);
    benchmark::DoNotOptimize(P);
  }
}

void SingleBridgeWhole(benchmark::State& state, REAL C) {
  REAL P = 0.0f;
  for (auto _ : state) {
    bcross::BB01(C, P);
    benchmark::DoNotOptimize(P);
  }
}

void Solve(benchmark::State& state, Kind kind, Unknown unknown, Target target, double level,
           Parameters p) {
  for (auto _ : state) {
    const Solution s = bcross::precise_solve(kind, unknown, target, level, p);
    benchmark::DoNotOptimize(s);
  }
}

// Closed forms from time 0 (single engine: WP0B, GWP0B, BB01).
BENCHMARK_CAPTURE(SingleFromStart, WP0B_1_1, 1.0f, 1.0f);
BENCHMARK_CAPTURE(Precise, wiener_0_1_1, Kind::wiener, {0, 1, 1, 0});
BENCHMARK_CAPTURE(Precise, wiener_0_1_tail_Q_1E - 200, Kind::wiener, {0, 1, 30.2, 0});
BENCHMARK_CAPTURE(Precise, line_0_1_1_rising, Kind::line, {0, 1, 1, 0.5});
BENCHMARK_CAPTURE(Precise, line_0_1_6_falling, Kind::line, {0, 1, 6, -6});
BENCHMARK_CAPTURE(Precise, line_0_1_small_P, Kind::line, {0, 1, 1E-3, 0.5});
BENCHMARK_CAPTURE(SingleBridgeWhole, BB01_1, 1.0f);
BENCHMARK_CAPTURE(Precise, bridge_0_1_1, Kind::bridge, {0, 1, 1, 0});
BENCHMARK_CAPTURE(Precise, bridge_0_0 .5_1, Kind::bridge, {0, 0.5, 1, 0});

// Late windows (single engine: WPAB_1_2_1, WPAB_1_2_0.05, GWPAB_rising,
// GWPAB_falling, BBAB in the benchmarks beside this one).
BENCHMARK_CAPTURE(Precise, wiener_1_2_1, Kind::wiener, {1, 2, 1, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener_1_2_0 .05, Kind::wiener, {1, 2, 0.05, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener_1_2_tail_P, Kind::wiener, {1, 2, -20, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener_short_1E - 8, Kind::wiener, {1, 1.00000001, 1, 0})
    ->Unit(benchmark::kMicrosecond);
// Upper tails of late windows (Q 1E-5 to 1E-44), by the sum of positive parts of Q.
BENCHMARK_CAPTURE(Precise, wiener_1_3_tail_Q, Kind::wiener, {1, 3, 8, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener_1_2_tail_Q_1E - 44, Kind::wiener, {1, 2, 14, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener_short_1E - 8_tail_Q, Kind::wiener, {1, 1.00000001, 6, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, line_1_2_rising_tail_Q, Kind::line, {1, 2, 6, 0.5})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, line_1_2_falling_tail_Q, Kind::line, {1, 2, 8, -2})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, bridge_0 .2_0.6_tail_Q, Kind::bridge, {0.2, 0.6, 3, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, line_1_2_1_rising, Kind::line, {1, 2, 1, 0.5})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, line_1_2_1_falling, Kind::line, {1, 2, 1, -2})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, bridge_0 .2_0.6_1, Kind::bridge, {0.2, 0.6, 1, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, bridge_0 .2_1_1, Kind::bridge, {0.2, 1, 1, 0})
    ->Unit(benchmark::kMicrosecond);
// Small P of late windows: a level below the start by its angle integral,
// lines by the parts of P in tail form; a line far below (h = -16) and a
// falling line over a long window whose parts cancel still integrate.
BENCHMARK_CAPTURE(Precise, wiener_1_2_small_P_3E - 4, Kind::wiener, {1, 2, -3, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener_1_1000_small_P, Kind::wiener, {1, 1000, -30, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener_1_10000_long_window_P, Kind::wiener, {1, 10000, 1, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, line_1_2_below_falling, Kind::line, {1, 2, -3, -1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, line_1_2_far_below_falling, Kind::line, {1, 2, -15.5, -0.5})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, line_4_2549_falling_small_P, Kind::line,
                  {3.9420312831275468, 2549.2827269088862, 13.768609362552732,
                   -0.05985962369872967})
    ->Unit(benchmark::kMicrosecond);

// Symmetric bands wide against a late window: twice the one-sided Q.
BENCHMARK_CAPTURE(Precise, wiener2_1_2_tail_Q, Kind::wiener2, {1, 2, 8, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener2_short_1E - 8, Kind::wiener2, {1, 1.00000001, 1, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, bridge2_0 .2_0.21_1, Kind::bridge2, {0.2, 0.21, 1, 0})
    ->Unit(benchmark::kMicrosecond);

// Late bands narrower than that: the start's and the end's sine moments
// (wiener2 [1, 2] at several C, line2 both ways, bridge2, a 1E-8 window, a
// far tail of P), and a converging band left to the quadrature.
BENCHMARK_CAPTURE(Precise, wiener2_1_2_0 .3, Kind::wiener2, {1, 2, 0.3, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener2_1_2_1, Kind::wiener2, {1, 2, 1, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener2_1_2_2, Kind::wiener2, {1, 2, 2, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener2_1_2_4, Kind::wiener2, {1, 2, 4, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener2_1_2_tail_P_1E - 216, Kind::wiener2, {1, 2, 0.05, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener2_1_100_20, Kind::wiener2, {1, 100, 20, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener2_narrow_1E - 8, Kind::wiener2, {1, 1.00000001, 1E-4, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, line2_1_2_1_rising, Kind::line2, {1, 2, 1, 0.5})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, line2_1_2_3_falling, Kind::line2, {1, 2, 3, -1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, line2_1_2_30_closing, Kind::line2, {1, 2, 30, -14})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, bridge2_0 .2_0.6_1, Kind::bridge2, {0.2, 0.6, 1, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, bridge2_0 .2_0.6_0.5, Kind::bridge2, {0.2, 0.6, 0.5, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, bridge2_narrow_1E - 8, Kind::bridge2, {0.5, 0.50000001, 5E-5, 0})
    ->Unit(benchmark::kMicrosecond);
// a converging band by the window reversed, a band whose crossings are of
// one line or the other, and bands wide against a 1E-8 window but narrow
// against W(A) (P from the band's mass at A and its edge layers)
BENCHMARK_CAPTURE(Precise, line2_converging_reversed, Kind::line2,
                  {0.84213185911271338, 27.914703361473457, 14.108414050280793,
                   -0.49914906770419137})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener2_crossings_apart, Kind::wiener2,
                  {0.73248708328306245, 8.1249890613278737, 9.1587572329215643, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, wiener2_short_1E - 8_narrow_in_W_A, Kind::wiener2,
                  {2, 2.00000002, 0.002, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Precise, line2_short_1E - 8_narrow_in_W_A, Kind::line2,
                  {1.292286857986332, 1.2922868716392086, 0.089931020922792315,
                   -0.059441193636804265})
    ->Unit(benchmark::kMicrosecond);

// The two-sided bridge over [0, 1] through the kind, per element of an array
// of levels (compare bench/precise_two_lines_kolmogorov.py).
void BridgeWholeSpan(benchmark::State& state, double C) {
  std::vector<double> levels(4096), out(4096);
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = C * (1.0 + 1E-6 * double(i));
  for (auto _ : state) {
    for (std::size_t i = 0; i < levels.size(); ++i)
      out[i] = bcross::precise_probability(Kind::bridge2, {0.0, 1.0, levels[i], 0.0}).Q;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(levels.size()));
}
BENCHMARK_CAPTURE(BridgeWholeSpan, 0 .4, 0.4)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BridgeWholeSpan, 0 .8, 0.8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BridgeWholeSpan, 1 .5, 1.5)->Unit(benchmark::kMicrosecond);

// Solves (single engine: the bisection benchmarks of inverse_bench.cpp).
BENCHMARK_CAPTURE(Solve, wiener_C_from_start, Kind::wiener, Unknown::C, Target::P, 0.99999,
                  {0, 1, 0, 0})
    ->Unit(benchmark::kMicrosecond);
// from time 0 at a closed-form inverse (the line's by Newton steps on its closed form)
BENCHMARK_CAPTURE(Solve, wiener2_C_from_start, Kind::wiener2, Unknown::C, Target::Q, 1E-6,
                  {0, 1, 0, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Solve, bridge_C_whole_span, Kind::bridge, Unknown::C, Target::Q, 1E-8,
                  {0, 1, 0, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Solve, bridge2_C_whole_span, Kind::bridge2, Unknown::C, Target::P, 0.5,
                  {0, 1, 0, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Solve, line_C_from_start, Kind::line, Unknown::C, Target::P, 0.3, {0, 1, 0, 0.5})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Solve, line_D_from_start, Kind::line, Unknown::D, Target::P, 0.3, {0, 1, 1, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Solve, wiener_C_late, Kind::wiener, Unknown::C, Target::P, 0.5, {1, 2, 0, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Solve, line_D_late, Kind::line, Unknown::D, Target::Q, 1E-6, {1, 2, 1, 0})
    ->Unit(benchmark::kMicrosecond);

// The slowest one-sided solves of a random search of 6,000: a level no B in
// the double range attains (the outward search runs to its end, about 510
// evaluations, and reports 131).
BENCHMARK_CAPTURE(Solve, wiener_B_not_attained, Kind::wiener, Unknown::B, Target::P,
                  3.774664557140665e-250, {2.9154669831574104e-05, 0, 0.64398319125936021, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Solve, line_B_tail, Kind::line, Unknown::B, Target::P, 5.6846595177683584e-175,
                  {0.0030657947101991908, 0, 3.0633904310831364, 0})
    ->Unit(benchmark::kMillisecond);

// The general problem's solve for B whose level lies beyond P at both ends
// of the range (once 34 s of a doubling search, now the two ends only).
void GeneralSolve(benchmark::State& state, bcross::GeneralUnknown unknown, double target,
                  bcross::GeneralProblem g) {
  bcross::Options o;
  o.engine = bcross::Engine::precise;
  for (auto _ : state) benchmark::DoNotOptimize(bcross::solve(unknown, target, g, o));
}
BENCHMARK_CAPTURE(
    GeneralSolve, B_not_attained, bcross::GeneralUnknown::B, 0.5,
    {.drift = 0.1, .A = 0.2, .lower = bcross::Line{0, 0.1}, .upper = bcross::Line{1, 0.2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GeneralSolve, upper_c_closed_form, bcross::GeneralUnknown::upper_c, 0.5,
                  {.A = 0, .B = 1, .upper = bcross::Line{0, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
