// The two-sided series with constant levels where their term limit ends them
// too early: WWAS (through WPAS0B and WPASAB) and WIEN1 against exact values
// (wiener/reference/make_series_cases.py) over narrow and wide bands, short and
// long windows, C from 0.001 to 1000, and bit for bit where the plain sums
// have converged.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "wiener/reference/series_cases.h"
#include "wiener/wiener.h"

namespace bcross {
namespace {

using series_reference::Case;

// Every row ends with its expected IER (the status column: 0, or a quadrature
// failure, 122, which is no probability); every probability lies within 1E-5
// of the exact value and no further than 1E-6 outside [0, 1].
TEST(SeriesCompletion, WwasAgreesWithExactValues) {
  for (const Case& c : series_reference::kWwasCases) {
    SCOPED_TRACE(testing::Message()
                 << "WWAS(" << c.x[0] << ", " << c.x[1] << ", " << c.x[2] << ")");
    REAL P = -1.0f;
    INTEGER IER = -1;
    WWAS(c.x[0], c.x[1], c.x[2], P, IER);
    ASSERT_EQ(IER, c.status);
    if (c.status != 0) continue;
    EXPECT_NEAR(P, c.exact, 1E-5);
    EXPECT_GE(P, -1E-6);
    EXPECT_LE(P, 1.0 + 1E-6);
  }
}

// The factor of the late-window integrand. Where its plain sum has converged
// it keeps the sum's rounding, which reaches about 1.1E-6 (below 0 for bands
// whose probability is 0); the integral of WWAS stays inside the range above.
TEST(SeriesCompletion, Wien1AgreesWithExactValues) {
  for (const Case& c : series_reference::kWien1Cases) {
    REAL PW = -1.0f;
    WIEN1(c.x[0], c.x[1], c.x[2], PW);
    EXPECT_NEAR(PW, c.exact, 1E-5) << "WIEN1(" << c.x[0] << ", " << c.x[1] << ", " << c.x[2] << ")";
    EXPECT_GE(PW, -2E-6);
    EXPECT_LE(PW, 1.0 + 2E-6);
  }
}

// Both sides of the switch of WPAS0B, C/sqrt(B) about 64: below it the 101
// terms leave out less than the rounding of the sum, and the plain sum stands.
TEST(SeriesCompletion, WideBandFromTimeZero) {
  REAL P;
  WPAS0B(1.0f, 64.0f, P);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(P), 0x3f800000u);  // the plain sum, 1 by rounding
  WPAS0B(1.0f, 50.0f, P);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(P), 0x3f7fffffu);  // the plain sum, just below 1
  WPAS0B(1.0f, 70.0f, P);                                   // the truncated series: 1.0000001
  EXPECT_EQ(P, 1.0f);
  WPAS0B(0.001f, 1000.0f, P);  // 1.00315 truncated
  EXPECT_EQ(P, 1.0f);
}

// Results of the plain series, recorded before the truncated sums were
// completed. They include sums that run to the term limit and still converge
// (C = 30 and 50 with B = 1; WIEN1 with a band of 0.06*sqrt(T)).
TEST(SeriesCompletion, ConvergedSumsAreUnchanged) {
  struct Pinned {
    REAL x[3];
    std::uint32_t bits;
  };
  constexpr Pinned kWwas[] = {
      {{0.0f, 1.0f, 1.0f}, 0x3ebdd68a},  {{0.0f, 1.0f, 2.0f}, 0x3f68b430},
      {{0.0f, 1.0f, 0.3f}, 0x35be543f},  {{0.0f, 4.0f, 2.0f}, 0x3ebdd68a},
      {{0.0f, 1.0f, 30.0f}, 0x3f800000}, {{0.0f, 100.0f, 500.0f}, 0x3f7fffff},
      {{0.0f, 0.01f, 3.0f}, 0x3f800000}, {{1.0f, 2.0f, 1.0f}, 0x3e3054e1},
      {{1.0f, 2.0f, 0.6f}, 0x3c47bf76},  {{0.01f, 1.0f, 1.0f}, 0x3ebdd692},
      {{1.0f, 5.0f, 0.2f}, 0x32b2fb6f},  {{1.0f, 2.0f, 0.05f}, 0x30ec4b3d},
      {{1.0f, 2.0f, 0.03f}, 0x310fc98d}, {{4.0f, 5.0f, 3.0f}, 0x3f354df4},
  };
  for (const Pinned& c : kWwas) {
    REAL P = -1.0f;
    INTEGER IER = -1;
    WWAS(c.x[0], c.x[1], c.x[2], P, IER);
    EXPECT_EQ(IER, 0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(P), c.bits)
        << "WWAS " << c.x[0] << " " << c.x[1] << " " << c.x[2];
  }
  constexpr Pinned kWien1[] = {
      {{-1.0f, 1.0f, 1.0f}, 0x3ebdd695},   {{-1.0f, 2.0f, 1.0f}, 0x3f232309},
      {{-0.5f, 0.7f, 1.0f}, 0x3d23a569},   {{-1.0f, 0.0f, 1.0f}, 0x332987f0},
      {{-0.03f, 0.03f, 1.0f}, 0x34838660}, {{-0.001f, 0.059f, 1.0f}, 0xb4e7a862},
      {{-0.3f, 0.2f, 0.5f}, 0x38832e08},
  };
  for (const Pinned& c : kWien1) {
    REAL PW = -1.0f;
    WIEN1(c.x[0], c.x[1], c.x[2], PW);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(PW), c.bits)
        << "WIEN1 " << c.x[0] << " " << c.x[1] << " " << c.x[2];
  }
}

}  // namespace
}  // namespace bcross
