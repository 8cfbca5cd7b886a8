// The bridge between two simulated points over one time step against
// constant barriers (the barrier correction of a Monte Carlo path), through
// the general entry, beside a plain double evaluation of the one-barrier
// closed form exp(-2 (c - x)(c - y)/(s^2 T)) over the same inputs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "precise/general.h"

namespace {

struct Step {
  double x, y;
};

// Path values between the barriers -0.5 and 0.5 with s = 0.2, T = 1/252.
const std::vector<Step>& steps() {
  static const std::vector<Step> s = [] {
    std::mt19937_64 g(7);
    std::uniform_real_distribution<double> u(-0.45, 0.45), dy(-0.03, 0.03);
    std::vector<Step> v(4096);
    for (Step& st : v) {
      st.x = u(g);
      st.y = st.x + dy(g);
    }
    return v;
  }();
  return s;
}

constexpr double kScale = 0.2, kStep = 1.0 / 252.0, kLow = -0.5, kHigh = 0.5;

void Plain(benchmark::State& state) {
  const auto& s = steps();
  for (auto _ : state)
    for (const Step& st : s)
      benchmark::DoNotOptimize(
          std::exp(-2.0 * (kHigh - st.x) * (kHigh - st.y) / (kScale * kScale * kStep)));
  state.SetItemsProcessed(state.iterations() * s.size());
}
BENCHMARK(Plain);

void General(benchmark::State& state, bool lower) {
  const auto& s = steps();
  const bcross::BrownianProcess base{.pinned = true, .scale = kScale, .horizon = kStep};
  const std::optional<bcross::StraightLine> low =
      lower ? std::optional<bcross::StraightLine>(bcross::StraightLine{kLow, 0.0}) : std::nullopt;
  const std::optional<bcross::StraightLine> high = bcross::StraightLine{kHigh, 0.0};
  for (auto _ : state) {
    for (const Step& st : s) {
      bcross::BrownianProcess p = base;
      p.start = st.x;
      p.end = st.y;
      benchmark::DoNotOptimize(bcross::general(p, low, high, 0.0, kStep));
    }
  }
  state.SetItemsProcessed(state.iterations() * s.size());
}
BENCHMARK_CAPTURE(General, one_barrier, false);
BENCHMARK_CAPTURE(General, two_barriers, true);

}  // namespace
