// Records the REAL results of the band series and of the bridge's alternating
// series as bit patterns, for the tables that pin them
// (linear/reference/band_bits.inc, bridge/reference/whole_bits.inc).
// Build it against the libraries whose results are to be kept, for example:
//   g++ -std=c++20 -O2 -ffp-contract=off -I. linear/reference/record_series_bits.cpp \
//     build/bridge/libbcross_bridge.a build/linear/libbcross_linear.a \
//     build/numeric/libbcross_numeric.a build/core/libbcross_core.a -o record
//   ./record band > linear/reference/band_bits.inc 2>/dev/null
//   ./record whole > bridge/reference/whole_bits.inc
// (the bands whose lines cross report their exponentials on standard error)
// The table was recorded with every exponential of the series taken at
// extended precision and WIENER summing every index up to its limit.
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "bridge/bridge.h"
#include "linear/linear.h"

namespace {

using bcross::REAL;

std::uint32_t bits(REAL x) { return std::bit_cast<std::uint32_t>(x); }

REAL uniform(std::mt19937& rng, double lo, double hi) {
  return static_cast<REAL>(std::uniform_real_distribution<double>(lo, hi)(rng));
}

void band(std::mt19937& rng) {
  std::printf("// WIENER: CL, DL, CU, DU, TEND, bits of P.\n");
  std::printf("constexpr WienerBits kWienerBits[] = {\n");
  for (int i = 0; i < 240; ++i) {
    const REAL CL = -uniform(rng, 0.005, 3.0);
    const REAL CU = uniform(rng, 0.005, 3.0);
    const REAL TEND = uniform(rng, 0.01, 6.0);
    REAL DL = 0.0f, DU = 0.0f;
    switch (i % 4) {
      case 0: break;              // a constant band, slopes +0
      case 1: DL = -0.0f; break;  // as WFUNC4 passes -D for D = 0
      case 2: DL = -uniform(rng, 0, 2); DU = uniform(rng, 0, 2); break;  // widening
      default: DL = uniform(rng, -1, 1); DU = uniform(rng, -1, 1); break;  // any, crossing too
    }
    REAL P = 0.0f;
    bcross::WIENER(CL, DL, CU, DU, TEND, P);
    std::printf("    {%af, %af, %af, %af, %af, 0x%08Xu},\n", CL, DL, CU, DU, TEND, bits(P));
  }
  std::printf("};\n\n// GWPSAB: A, B, C, D, bits of P.\nconstexpr BandBits kBandBits[] = {\n");
  for (int i = 0; i < 24; ++i) {
    const REAL A = uniform(rng, 0.05, 2.0);
    const REAL B = A + uniform(rng, 0.02, 3.0);
    const REAL C = uniform(rng, 0.2, 2.5);
    const REAL D = i % 3 == 0 ? 0.0f : uniform(rng, i % 3 == 1 ? 0.0 : -0.3, 1.5);
    REAL P = 0.0f;
    bcross::GWPSAB(A, B, C, D, P);
    std::printf("    {%af, %af, %af, %af, 0x%08Xu},\n", A, B, C, D, bits(P));
  }
  std::printf("};\n");
}

void whole(std::mt19937& rng) {
  std::printf("// BBAS01: C, bits of P.\nconstexpr WholeBits kWholeBits[] = {\n");
  for (int i = 0; i < 300; ++i) {
    const REAL C = static_cast<REAL>(std::exp(std::uniform_real_distribution<double>(-5, 2)(rng)));
    REAL P = 0.0f;
    bcross::BBAS01(C, P);
    std::printf("    {%af, 0x%08Xu},\n", C, bits(P));
  }
  std::printf("};\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string table = argc > 1 ? argv[1] : "";
  std::mt19937 rng(13);
  if (table == "band") {
    band(rng);
  } else if (table == "whole") {
    whole(rng);
  } else {
    std::fprintf(stderr, "usage: record band|whole\n");
    return 2;
  }
}
