// The band series keep every REAL result bit for bit, NaN signs and reports
// included, while the exponentials of their terms take the double route and
// the constant band stops at the first index whose terms are all 0. The
// results are pinned as recorded when every term was formed at extended
// precision and every index summed (reference/record_series_bits.cpp).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "linear/linear.h"
#include "testing/capture.h"

namespace bcross {
namespace {

struct WienerBits {
  REAL CL, DL, CU, DU, TEND;
  std::uint32_t P;
};
struct BandBits {
  REAL A, B, C, D;
  std::uint32_t P;
};
#include "linear/reference/band_bits.inc"

std::uint32_t bits(REAL x) { return std::bit_cast<std::uint32_t>(x); }

// Constant, widening, narrowing and crossing bands (the crossing ones flood
// the error stream with reports and give NaN).
TEST(SeriesBits, WienerAsRecorded) {
  testing_support::CapturedStreams captured;
  for (const auto& c : kWienerBits) {
    REAL P = 0.0f;
    WIENER(c.CL, c.DL, c.CU, c.DU, c.TEND, P);
    EXPECT_EQ(bits(P), c.P) << "WIENER(" << c.CL << ", " << c.DL << ", " << c.CU << ", " << c.DU
                            << ", " << c.TEND << ")";
  }
}

TEST(SeriesBits, LateBandAsRecorded) {
  for (const auto& c : kBandBits) {
    REAL P = 0.0f;
    GWPSAB(c.A, c.B, c.C, c.D, P);
    EXPECT_EQ(bits(P), c.P) << "GWPSAB(" << c.A << ", " << c.B << ", " << c.C << ", " << c.D << ")";
  }
}

// A band that is 0 wide against sqrt(TEND) sums all 100 indices of a constant
// band without the early end (its terms never vanish): the index-101 test
// still decides, as recorded for the plain series (P = 0).
TEST(SeriesBits, NarrowConstantBandStillReachesTheLimit) {
  REAL P = -1.0f;
  WIENER(-0.001f, 0.0f, 0.001f, 0.0f, 1.0f, P);
  EXPECT_EQ(bits(P), bits(0.0f));
}

// An infinite upper level: every exponent is NaN and every second argument of
// PHI too. Each term reports its exponential first, then PHI's, as the
// extended evaluation of the term does; the double route is never taken.
TEST(SeriesBits, ReportsOfATermComeInTheOrderOfItsEvaluation) {
  testing_support::CapturedStreams captured;
  REAL P = 0.0f;
  WIENER(-1.0f, 0.0f, std::numeric_limits<REAL>::infinity(), 0.0f, 1.0f, P);
  const std::string exp_report = "\r\nError in EXP       Error number 1008\r\n";
  const std::string from_wiener = "Called at WIENER   + 0x00006\r\n";
  const std::string from_phi = "Called at PHI      + 0x00005\r\n";
  EXPECT_EQ(
      captured.error.substr(0, 2 * exp_report.size() + 2 * from_wiener.size() + from_phi.size()),
      exp_report + from_wiener + exp_report + from_phi + from_wiener);
}

}  // namespace
}  // namespace bcross
