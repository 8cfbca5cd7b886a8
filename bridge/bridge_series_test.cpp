// The two-sided bridge where its series are truncated too early: BBAS over
// every kind of window, levels from 0.001 to 10, against exact values
// (bridge/reference/make_bridge_cases.py), and bit for bit where the plain
// sums have converged.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "bridge/bridge.h"
#include "bridge/reference/bridge_cases.h"

namespace bcross {
namespace {

// Every row ends with its expected IER (the status column: 0, or a quadrature
// failure, 124, which is no probability); every probability lies within 1E-5
// of the exact value and no further than 1E-6 outside [0, 1].
TEST(BridgeSeries, AgreesWithExactValues) {
  for (const auto& c : bridge_reference::kCases) {
    SCOPED_TRACE(testing::Message()
                 << "BBAS(" << c.x[0] << ", " << c.x[1] << ", " << c.x[2] << ")");
    REAL P = -1.0f;
    INTEGER IER = -1;
    BBAS(c.x[0], c.x[1], c.x[2], P, IER);
    ASSERT_EQ(IER, c.status);
    if (c.status != 0) continue;
    EXPECT_NEAR(P, c.exact, 1E-5);
    EXPECT_GE(P, -1E-6);
    EXPECT_LE(P, 1.0 + 1E-6);
  }
}

// Below C of about 0.03 the 100 terms of the whole-interval series leave out
// terms that still count; the values of the plain series quoted are replaced by the exact
// probability, 0 in REAL (about 1E-1300 for C = 0.02).
TEST(BridgeSeries, TruncatedSumsGiveTheExactValue) {
  struct Case {
    REAL A, B, C;  // the plain series' value on the right
  };
  for (const Case& c : {Case{0.0f, 1.0f, 0.02f},         // 3.1E-4
                        Case{0.0f, 1.0f, 0.001f},        // 0.98
                        Case{0.0f, 0.9999f, 0.005f},     // 0.231, through GWPS0B
                        Case{0.0001f, 1.0f, 0.005f}}) {  // the same window reversed
    REAL P = -1.0f;
    INTEGER IER = -1;
    BBAS(c.A, c.B, c.C, P, IER);
    EXPECT_EQ(IER, 0);
    EXPECT_EQ(P, 0.0f) << c.A << " " << c.B << " " << c.C;
  }
}

// Results of the plain series, recorded before the truncated sums were
// completed. C = 0.05 and 0.03 run all 100 terms of the whole-interval series,
// but what they leave out is below the rounding of the sum: unchanged. Sums
// whose rounding left them below 0 (-4.8E-7 and less) are clamped to 0.
TEST(BridgeSeries, ConvergedSumsAreUnchanged) {
  struct Pinned {
    REAL A, B, C;
    std::uint32_t bits;
  };
  for (const Pinned& c :
       {Pinned{0.0f, 1.0f, 1.0f, 0x3f3ae14e}, Pinned{0.0f, 1.0f, 0.5f, 0x3d13ae30},
        Pinned{0.0f, 1.0f, 2.0f, 0x3f7fd408}, Pinned{0.0f, 1.0f, 0.1f, 0x34000000},
        Pinned{0.0f, 1.0f, 0.05f, 0x34000000}, Pinned{0.0f, 1.0f, 0.03f, 0},
        Pinned{0.0f, 0.5f, 1.0f, 0x3f51b655}, Pinned{0.0f, 0.9f, 0.05f, 0},
        Pinned{0.3f, 1.0f, 0.2f, 0}, Pinned{0.3f, 0.9f, 0.5f, 0x3d95467d},
        Pinned{0.5f, 0.99f, 0.1f, 0x31b67553}, Pinned{0.01f, 0.5f, 0.05f, 0}}) {
    REAL P = -1.0f;
    INTEGER IER = -1;
    BBAS(c.A, c.B, c.C, P, IER);
    EXPECT_EQ(IER, 0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(P), c.bits) << c.A << " " << c.B << " " << c.C;
  }
}

}  // namespace
}  // namespace bcross
