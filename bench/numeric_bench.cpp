// PHI and QNG, the innermost routines of every probability.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "numeric/numeric.h"

namespace {

using bcross::INTEGER;
using bcross::IntegrandBlock;
using bcross::REAL;
using bcross::XREAL;

// 1024 arguments spread over [-9, 5], where the integrands call PHI.
const std::vector<REAL>& phi_arguments() {
  static const std::vector<REAL> xs = [] {
    std::vector<REAL> v;
    for (int i = 0; i < 1024; ++i) v.push_back(REAL(-9.0f + 14.0f * XREAL(i) / 1024));
    return v;
  }();
  return xs;
}

template <REAL (*Phi)(const REAL&)>
void BM_Phi(benchmark::State& state) {
  const std::vector<REAL>& xs = phi_arguments();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Phi(xs[i]));
    i = (i + 1) & 1023;
  }
}
BENCHMARK(BM_Phi<bcross::PHI>)->Name("PHI");
BENCHMARK(BM_Phi<bcross::phi_stepwise>)->Name("PHI_stepwise");

// Four arguments at once; the time per argument is a quarter of the figure.
void BM_PhiLanes(benchmark::State& state) {
  const std::vector<REAL>& xs = phi_arguments();
  std::size_t i = 0;
  REAL RESULT[4];
  for (auto _ : state) {
    bcross::phi_lanes(&xs[i], RESULT);
    benchmark::DoNotOptimize(RESULT);
    i = (i + 4) & 1023;
  }
}
BENCHMARK(BM_PhiLanes)->Name("PHI_four_lanes");

// The standard normal density: smooth, accepted after 43 points on [-4, 4].
REAL density(const REAL& X, const IntegrandBlock&) {
  return REAL(std::exp(-XREAL(X) * X / 2) / 2.5066283L);
}

void BM_QngSmooth(benchmark::State& state) {
  const IntegrandBlock block{};
  REAL RESULT, ABSERR;
  INTEGER NEVAL = 0, IER;
  for (auto _ : state) {
    bcross::QNG(density, block, -4.0f, 4.0f, 5.0E-6f, 5.0E-6f, RESULT, ABSERR, NEVAL, IER);
    benchmark::DoNotOptimize(RESULT);
  }
  state.counters["neval"] = NEVAL;
}
BENCHMARK(BM_QngSmooth)->Name("QNG_normal_density");

}  // namespace
