// The diffusion model's density, its gradient, the density with a variable
// drift and the distribution function, per element over response times drawn
// from a typical fit (a = 1.2, v = 0.8, w = 0.45, t0 = 0.3; times 0.32 s to
// 2.5 s, both responses), one thread.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "precise/first_passage.h"

namespace {

using bcross::DecisionModel;
using bcross::Exit;

struct Trial {
  double t;
  Exit response;
};

const std::vector<Trial>& trials() {
  static const std::vector<Trial> v = [] {
    std::mt19937_64 g(11);
    std::uniform_real_distribution<double> u(0.32, 2.5);
    std::vector<Trial> out(4096);
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = {u(g), i % 3 == 0 ? Exit::lower : Exit::upper};
    return out;
  }();
  return v;
}

const DecisionModel kFixed{.a = 1.2, .v = 0.8, .w = 0.45, .t0 = 0.3};
const DecisionModel kDrift{.a = 1.2, .v = 0.8, .w = 0.45, .t0 = 0.3, .sv = 0.6};

template <class F>
void per_element(benchmark::State& state, F f) {
  const auto& v = trials();
  for (auto _ : state)
    for (const Trial& x : v) benchmark::DoNotOptimize(f(x));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.size()));
}

void Density(benchmark::State& state) {
  per_element(state, [](const Trial& x) { return decision_density(kFixed, x.response, x.t); });
}
void LogDensity(benchmark::State& state) {
  per_element(state, [](const Trial& x) { return decision_log_density(kFixed, x.response, x.t); });
}
void Gradient(benchmark::State& state) {
  per_element(state, [](const Trial& x) {
    return decision_log_density_gradient(kDrift, x.response, x.t).v;
  });
}
void DensityWithDriftVariability(benchmark::State& state) {
  per_element(state, [](const Trial& x) { return decision_density(kDrift, x.response, x.t); });
}
void Distribution(benchmark::State& state) {
  per_element(state, [](const Trial& x) {
    return bcross::FirstPassage::decision(1.2, 0.8, 0.45).distribution(x.response, x.t - 0.3).F;
  });
}

BENCHMARK(Density);
BENCHMARK(LogDensity);
BENCHMARK(Gradient);
BENCHMARK(DensityWithDriftVariability);
BENCHMARK(Distribution);

}  // namespace
