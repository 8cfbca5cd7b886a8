#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "numeric/numeric.h"
#include "numeric/reference/phi_cases.h"
#include "testing/capture.h"

namespace bcross {
namespace {

std::uint32_t bits(REAL x) { return std::bit_cast<std::uint32_t>(x); }

TEST(Phi, MatchesTheHighPrecisionEmulationOfItsRoundingPoints) {
  for (const auto& c : phi_reference::kCases) {
    EXPECT_EQ(bits(PHI(c.x)), bits(c.phi)) << "x = " << c.x;
    EXPECT_EQ(bits(phi_stepwise(c.x)), bits(c.phi)) << "x = " << c.x;
  }
}

TEST(Phi, StatedValues) {
  EXPECT_EQ(PHI(0.0f), std::nextafter(0.5f, 0.0f));  // 0.49999997
  EXPECT_EQ(PHI(-0.0f), PHI(0.0f));
  EXPECT_NEAR(PHI(1.0f), 0.8413447f, 1.0E-7f);
  EXPECT_NEAR(PHI(-1.0f), 0.1586553f, 1.0E-7f);
  EXPECT_NEAR(PHI(-5.0f), 2.871E-7f, 0.001E-7f);
  EXPECT_NEAR(PHI(-8.0f), 6.28E-16f, 0.01E-16f);
}

TEST(Phi, SymmetricToWithinTheFormulaError) {
  for (REAL x = 0.0f; x < 6.0f; x += 0.0625f) {
    EXPECT_NEAR(XREAL(PHI(x)) + PHI(-x), 1.0L, 1.0E-7L) << "x = " << x;
  }
}

// The lower tail is q quantised to 2^-64 by the extended v = 1 - q: it keeps
// its relative accuracy far below the REAL spacing near 1 and becomes 0 only
// once q < 2^-65, between -9.157 and -9.156.
TEST(Phi, LowerTailKeepsItsExtendedQuantum) {
  const REAL quantum = std::ldexp(1.0f, -64);
  for (REAL x : {-6.0f, -7.5f, -8.5f, -9.0f, -9.1f}) {
    const REAL p = PHI(x);
    EXPECT_GT(p, 0.0f);
    const REAL multiple = p / quantum;
    EXPECT_EQ(multiple, std::trunc(multiple)) << "x = " << x;
  }
  EXPECT_EQ(PHI(-9.156f), quantum);
  EXPECT_EQ(PHI(-9.157f), 0.0f);
  EXPECT_EQ(PHI(-10.0f), 0.0f);
}

TEST(Phi, UpperValuesReachOneAtTheRealSpacing) {
  EXPECT_LT(PHI(5.42f), 1.0f);
  EXPECT_EQ(PHI(5.421f), 1.0f);
  EXPECT_EQ(PHI(7.0f), 1.0f);
}

// The saturated tails begin exactly at the two constants: PHI is 0 at
// kPhiLastZero and 1 at kPhiFirstOne, and neither one REAL further in (that
// nothing beyond them differs is the exhaustive sweep's part).
TEST(Phi, SaturatedTailsBeginAtTheirConstants) {
  for (auto phi : {PHI, phi_stepwise}) {
    EXPECT_EQ(bits(phi(kPhiLastZero)), bits(0.0f));
    EXPECT_GT(phi(std::nextafter(kPhiLastZero, 0.0f)), 0.0f);
    EXPECT_EQ(bits(phi(kPhiFirstOne)), bits(1.0f));
    EXPECT_LT(phi(std::nextafter(kPhiFirstOne, 0.0f)), 1.0f);
  }
}

TEST(Phi, GuardAndInfinities) {
  // Beyond a*a/2 >= L the tail is 0 without the polynomial; the values agree
  // with those just inside, which are 0 and 1 already.
  for (REAL a : {13.0534f, 13.0535f, 20.0f, 1.0E30f, std::numeric_limits<REAL>::max()}) {
    EXPECT_EQ(PHI(a), 1.0f);
    EXPECT_EQ(PHI(-a), 0.0f);
  }
  EXPECT_EQ(PHI(std::numeric_limits<REAL>::infinity()), 1.0f);
  EXPECT_EQ(PHI(-std::numeric_limits<REAL>::infinity()), 0.0f);
}

// A sample of every REAL: the fast route (the exponential in double
// precision, the extended one only near a rounding midpoint) gives the same
// REAL as the step-by-step evaluation. The exhaustive sweep is bench/phi_sweep.
TEST(Phi, FastRouteIsBitIdenticalOnASample) {
  long compared = 0;
  for (std::uint64_t u = 0; u <= 0xFFFFFFFFu; u += 4093) {
    const REAL x = std::bit_cast<REAL>(static_cast<std::uint32_t>(u));
    if (std::isnan(x)) continue;
    ASSERT_EQ(bits(PHI(x)), bits(phi_stepwise(x))) << "bit pattern " << std::hex << u;
    ++compared;
  }
  EXPECT_GT(compared, 1000000);
}

// Four arguments side by side give what PHI gives for each, every lane on its
// own: a sample of every REAL in each lane position, the lanes mixing the
// tails, NaN, infinities and the arguments that need the extended route.
class PhiLanes : public testing::TestWithParam<void (*)(const REAL*, REAL*)> {
 protected:
  void SetUp() override {
    if (GetParam() == detail::phi_lanes_avx2 && !detail::has_avx2()) GTEST_SKIP() << "no AVX2";
  }
};
INSTANTIATE_TEST_SUITE_P(Forms, PhiLanes,
                         testing::Values(phi_lanes, detail::phi_lanes_sse2,
                                         detail::phi_lanes_avx2));

TEST_P(PhiLanes, BitIdenticalToPhiOnASample) {
  const auto lanes = GetParam();
  const REAL specials[] = {std::numeric_limits<REAL>::quiet_NaN(),
                           -std::numeric_limits<REAL>::infinity(),
                           kPhiLastZero,
                           kPhiFirstOne,
                           std::bit_cast<REAL>(0x397FFFC1u),
                           std::bit_cast<REAL>(0x3E25FE7Eu),
                           -0.0f,
                           0.0f};
  std::uint32_t k = 0;
  for (std::uint64_t u = 0; u <= 0xFFFFFFFFu; u += 4093, ++k) {
    REAL X[4] = {std::bit_cast<REAL>(static_cast<std::uint32_t>(u)), specials[k % 8],
                 std::bit_cast<REAL>(static_cast<std::uint32_t>(u * 2654435761u)), -X[0]};
    std::swap(X[0], X[k % 4]);
    REAL RESULT[4];
    lanes(X, RESULT);
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(bits(RESULT[i]), bits(PHI(X[i]))) << "x = " << X[i] << " in lane " << i;
    }
  }
}

// Arguments at which a step of the double route lies near a REAL midpoint, so
// that the extended evaluation decides (found by instrumenting the fallback):
// the exponential near 1 and the polynomial.
TEST(Phi, FastRouteFallsBackNearRoundingMidpoints) {
  for (std::uint32_t u : {0x397FFFC1u, 0x397FFFC3u, 0x37EC5B95u, 0x38B9E7ADu, 0x3E25FE7Eu}) {
    const REAL x = std::bit_cast<REAL>(u);
    EXPECT_EQ(bits(PHI(x)), bits(phi_stepwise(x))) << "x = " << x;
    EXPECT_EQ(bits(PHI(-x)), bits(phi_stepwise(-x))) << "x = " << -x;
  }
}

// Not a number has no tail: its exponential fails with the report of the
// console layer, from PHI's step 5, and the result is not a number.
TEST(Phi, NotANumberReportsItsExponential) {
  testing_support::CapturedStreams captured;
  const REAL nan = std::numeric_limits<REAL>::quiet_NaN();
  EXPECT_TRUE(std::isnan(PHI(nan)));
  const std::string fast_report = captured.error;
  captured.error.clear();
  EXPECT_TRUE(std::isnan(phi_stepwise(nan)));
  EXPECT_EQ(fast_report,
            "\r\nError in EXP       Error number 1008\r\nCalled at PHI      + 0x00005\r\n");
  EXPECT_EQ(captured.error, fast_report);
  EXPECT_EQ(captured.output, "");
}

// The density factor of the late-window integrands takes the same double route
// as PHI; a sample of exponents over [0, L] and of factors G of every size.
TEST(DensityFactor, DoubleRouteIsBitIdenticalOnASample) {
  const std::uint32_t top = std::bit_cast<std::uint32_t>(exponent_limit());
  const REAL factors[] = {1.0f,     0.99999994f, 0.57798f, 0.3333333f, 1.0E-7f, -5.9604645E-8f,
                          1.0E-30f, 0.0f,        -0.0f,    -0.75f,     7.0f};
  for (std::uint32_t u = 0; u <= top; u += 1021) {
    const REAL E = std::bit_cast<REAL>(u);
    for (REAL G : factors) {
      ASSERT_EQ(bits(density_factor(E, G)), bits(density_factor_stepwise(E, G)))
          << "E = " << E << ", G = " << G;
    }
  }
  const REAL L = exponent_limit();
  EXPECT_EQ(bits(density_factor(L, 1.0f)), bits(density_factor_stepwise(L, 1.0f)));
  const REAL nan = std::numeric_limits<REAL>::quiet_NaN();
  EXPECT_EQ(bits(density_factor(1.0f, nan)), bits(density_factor_stepwise(1.0f, nan)));
  for (REAL G : {std::numeric_limits<REAL>::infinity(), -std::numeric_limits<REAL>::infinity()}) {
    EXPECT_EQ(bits(density_factor(1.0f, G)), bits(density_factor_stepwise(1.0f, G)));
  }
  testing_support::CapturedStreams captured;
  EXPECT_TRUE(std::isnan(density_factor(nan, 1.0f)));
  EXPECT_EQ(captured.error, "\r\nError in EXP       Error number 1008\r\n");
  EXPECT_EQ(density_factor(0.0f, 1.0f), REAL(1.0L / std::sqrt(XREAL(REAL(2.0f * 3.1415927f)))));
}

// S + exp(-E)*(U - V) as a series adds it: a sample of exponents over
// [0, L] (both ends included) with sums and differences of every size and both
// signs of the term.
TEST(ExponentialTermSum, DoubleRouteIsBitIdenticalOnASample) {
  const std::uint32_t top = std::bit_cast<std::uint32_t>(exponent_limit());
  const REAL sums[] = {0.0f, -0.0f, 0.5f, -0.3f, 1.0E-10f, 0.99999994f, -1.0E-30f};
  const REAL pairs[][2] = {{0.9f, 0.1f},     {1.0f, 0.0f},        {0.5f, 0.49999997f},
                           {1.0E-20f, 0.0f}, {0.0f, 1.0E-19f},    {-1.0f, 0.0f},
                           {0.3f, 0.3f},     {0.999999f, 2.0E-9f}};
  for (std::uint32_t u = 0; u <= top + 1; u += (u == top ? 1 : 65521)) {
    const REAL E = std::bit_cast<REAL>(std::min(u, top));
    for (REAL S : sums) {
      for (const auto& [U, V] : pairs) {
        for (bool NEGATE : {false, true}) {
          ASSERT_EQ(bits(exponential_term_sum(S, E, U, V, NEGATE)),
                    bits(exponential_term_sum_stepwise(S, E, U, V, NEGATE)))
              << "S = " << S << ", E = " << E << ", U = " << U << ", V = " << V
              << (NEGATE ? ", negated" : "");
        }
      }
    }
  }
}

// Sums on a REAL midpoint, where only the extended evaluation can decide
// (ties to even), and exponents outside [0, L], which the extended route takes
// with its report where the exponential fails.
TEST(ExponentialTermSum, MidpointsAndExponentsOutsideTheDoubleRoute) {
  struct Case {
    REAL S, E, U, V;
    REAL expected;
  };
  const Case cases[] = {
      {1.0f, 0.0f, 0x1p-24f, 0.0f, 1.0f},             // 1 + half a unit: to even, down
      {1.0f, 0.0f, 0x3p-24f, 0.0f, 1.0f + 0x1p-22f},  // 1 + 1.5 units: to even, up
      {0.5f, -0.0f, -0x1p-26f, 0.0f, 0.5f},           // half a unit below 0.5: to even, up
      {0.25f, -1.0f, 0.5f, 0.0f, REAL(0.25L + std::exp(1.0L) / 2)},
      {0.25f, 86.0f, 1.0f, 0.0f, REAL(0.25L + std::exp(-86.0L))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bits(exponential_term_sum(c.S, c.E, c.U, c.V)), bits(c.expected)) << "E = " << c.E;
    EXPECT_EQ(bits(exponential_term_sum_stepwise(c.S, c.E, c.U, c.V)), bits(c.expected));
  }
  testing_support::CapturedStreams captured;
  EXPECT_EQ(exponential_term_sum(0.0f, -100.0f, 1.0f, 0.0f), std::numeric_limits<REAL>::infinity());
  EXPECT_TRUE(
      std::isnan(exponential_term_sum(0.0f, std::numeric_limits<REAL>::quiet_NaN(), 1.0f, 0.0f)));
  const std::string report = "\r\nError in EXP       Error number 1008\r\n";
  EXPECT_EQ(captured.error, report + report);
}

// G*exp(-E)/sqrt(2*pi) with one rounding, for the band integrand.
TEST(WeightedDensity, DoubleRouteIsBitIdenticalOnASample) {
  const std::uint32_t top = std::bit_cast<std::uint32_t>(exponent_limit());
  const REAL factors[] = {1.0f, 0.99999994f, 0.57798f, 1.0E-7f, -5.9604645E-8f, 0.0f, -0.0f, 7.0f};
  for (std::uint32_t u = 0; u <= top; u += 4099) {
    const REAL E = std::bit_cast<REAL>(u);
    for (REAL G : factors) {
      ASSERT_EQ(bits(weighted_density(E, G)), bits(weighted_density_stepwise(E, G)))
          << "E = " << E << ", G = " << G;
    }
  }
  testing_support::CapturedStreams captured;
  const REAL nan = std::numeric_limits<REAL>::quiet_NaN();
  EXPECT_TRUE(std::isnan(weighted_density(nan, 1.0f)));
  EXPECT_EQ(captured.error, "\r\nError in EXP       Error number 1008\r\n");
  EXPECT_EQ(bits(weighted_density(1.0f, nan)), bits(weighted_density_stepwise(1.0f, nan)));
}

TEST(RangeLimits, FlowQmacoAndTheExponentLimit) {
  REAL XMIN = 0.0f, XMAX = 0.0f;
  FLOW(XMIN, XMAX);
  EXPECT_EQ(XMIN, 1.0E-37f);
  EXPECT_EQ(XMAX, 1.0E+38f);
  REAL EPMACH = 0.0f, UFLOW = 0.0f, OFLOW = 0.0f;
  QMACO(EPMACH, UFLOW, OFLOW);
  EXPECT_EQ(EPMACH, 1.0E-7f);
  EXPECT_EQ(UFLOW, XMIN);
  EXPECT_EQ(OFLOW, XMAX);
  EXPECT_EQ(exponent_limit(), 85.19565f);
  EXPECT_EQ(exponent_limit(), REAL(-std::log(XREAL(XMIN))));
}

}  // namespace
}  // namespace bcross
