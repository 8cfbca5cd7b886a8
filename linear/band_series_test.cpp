// The band series where 100 terms are not enough: GWPS0B, WIENER and through
// it GWPSAB against exact values (linear/reference/make_band_cases.py) over
// narrow and wide bands, short and long windows, and bit for bit where the
// plain sum has converged.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "linear/linear.h"
#include "linear/reference/band_cases.h"

namespace bcross {
namespace {

constexpr double kAccuracy = 1E-5;
constexpr double kOutside = 1E-6;  // how far a probability may stray beyond [0, 1]

#define EXPECT_PROBABILITY(P, exact)  \
  do {                                \
    EXPECT_NEAR(P, exact, kAccuracy); \
    EXPECT_GE(P, -kOutside);          \
    EXPECT_LE(P, 1.0 + kOutside);     \
  } while (0)

TEST(BandSeries, FromTimeZeroAgreesWithExactValues) {
  for (const auto& c : band_reference::kGwps0bCases) {
    SCOPED_TRACE(testing::Message()
                 << "GWPS0B(" << c.x[0] << ", " << c.x[1] << ", " << c.x[2] << ")");
    REAL P = -1.0f;
    GWPS0B(c.x[0], c.x[1], c.x[2], P);
    EXPECT_PROBABILITY(P, c.exact);
  }
}

TEST(BandSeries, BetweenTwoLinesAgreesWithExactValues) {
  for (const auto& c : band_reference::kWienerCases) {
    SCOPED_TRACE(testing::Message() << "WIENER(" << c.x[0] << ", " << c.x[1] << ", " << c.x[2]
                                    << ", " << c.x[3] << ", " << c.x[4] << ")");
    REAL P = -1.0f;
    WIENER(c.x[0], c.x[1], c.x[2], c.x[3], c.x[4], P);
    EXPECT_PROBABILITY(P, c.exact);
  }
}

// Every row with its expected completion (the status column: 0, or 124, the
// quadrature failure GWPSAB carries in P, which is no probability).
TEST(BandSeries, LateWindowAgreesWithExactValues) {
  for (const auto& c : band_reference::kGwpsabCases) {
    SCOPED_TRACE(testing::Message() << "GWPSAB(" << c.x[0] << ", " << c.x[1] << ", " << c.x[2]
                                    << ", " << c.x[3] << ")");
    REAL P = -1.0f;
    GWPSAB(c.x[0], c.x[1], c.x[2], c.x[3], P);
    ASSERT_EQ(P >= 100.0f ? carried_error(P) : 0, c.status);
    if (c.status == 0) EXPECT_PROBABILITY(P, c.exact);
  }
}

// Where the plain truncation has not converged: the plain sums quoted on the
// right (far from the exact ones) become the exact value in REAL.
TEST(BandSeries, TruncatedSumsGiveTheExactValue) {
  REAL P = -1.0f;
  GWPS0B(1.0f, 0.01f, 0.0f, P);  // plain sum 0.00106; exactly about 1E-5358
  EXPECT_EQ(P, 0.0f);
  GWPS0B(100.0f, 0.001f, 0.1f, P);  // plain sum 0.0905
  EXPECT_EQ(P, 0.0f);
  GWPSAB(1.0f, 2.0f, 0.005f, 0.0f, P);  // plain sum 2.1E-6
  EXPECT_EQ(P, 0.0f);
  WIENER(-0.01f, 0.0f, 0.01f, 0.0f, 1.0f, P);  // plain sum 0.0455
  EXPECT_EQ(P, 0.0f);
}

// Results of the plain series, recorded before the truncated sums were
// completed: every sum that has converged (including D = 0, B = 1, C = 1 over
// its 100 terms, and bands narrow enough to need nearly all of them) stays bit
// for bit what it was.
struct Pinned {
  REAL x[5];
  std::uint32_t bits;
};

constexpr Pinned kGwps0bPinned[] = {
    {{1.0f, 1.0f, 0.0f}, 0x3ebdd695},  {{1.0f, 1.0f, 0.5f}, 0x3f23c84b},
    {{1.0f, 0.5f, 0.3f}, 0x3d9399b0},  {{1.0f, 0.1f, 0.0f}, 0x34180000},
    {{1.0f, 0.03f, 0.0f}, 0x345e0000}, {{100.0f, 1.0f, 0.001f}, 0x34f00000},
    {{1.0f, 1.0f, -0.5f}, 0x3da02b14}, {{1.0f, 0.5f, -0.3f}, 0x36670000},
    {{4.0f, 0.2f, 0.01f}, 0x34b00000},
};

constexpr Pinned kGwpsabPinned[] = {
    {{1.0f, 2.0f, 1.0f, 0.0f}, 0x3e3054e0},  {{1.0f, 2.0f, 1.0f, 0.5f}, 0x3f18afdc},
    {{1.0f, 2.0f, 0.5f, 0.0f}, 0x3b14e689},  {{0.5f, 1.0f, 0.4f, 0.3f}, 0x3ddc6f65},
    {{1.0f, 2.0f, 1.0f, -0.2f}, 0x3d041f8e}, {{1.0f, 2.0f, 0.05f, 0.0f}, 0x2fa9cc74},
};

constexpr Pinned kWienerPinned[] = {
    {{-1.0f, -0.5f, 1.0f, 0.5f, 1.0f}, 0x3f23c84b},
    {{-0.5f, -0.2f, 1.2f, 0.3f, 1.0f}, 0x3e9a3248},
    {{-0.05f, 0.0f, 0.05f, 0.0f, 1.0f}, 0x35060000},
    {{-1.3f, 0.0f, 0.7f, 0.0f, 2.0f}, 0x3dc508a6},
    {{-0.2f, -0.1f, 0.15f, 0.05f, 0.5f}, 0xb5140000},
};

TEST(BandSeries, ConvergedSumsAreUnchanged) {
  REAL P = 0.0f;
  for (const Pinned& c : kGwps0bPinned) {
    GWPS0B(c.x[0], c.x[1], c.x[2], P);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(P), c.bits)
        << "GWPS0B " << c.x[0] << " " << c.x[1] << " " << c.x[2];
  }
  for (const Pinned& c : kGwpsabPinned) {
    GWPSAB(c.x[0], c.x[1], c.x[2], c.x[3], P);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(P), c.bits)
        << "GWPSAB " << c.x[0] << " " << c.x[1] << " " << c.x[2] << " " << c.x[3];
  }
  for (const Pinned& c : kWienerPinned) {
    WIENER(c.x[0], c.x[1], c.x[2], c.x[3], c.x[4], P);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(P), c.bits)
        << "WIENER " << c.x[0] << " " << c.x[2] << " " << c.x[4];
  }
}

}  // namespace
}  // namespace bcross
