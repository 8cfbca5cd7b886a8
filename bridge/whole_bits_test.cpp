// The series of the whole interval keeps every REAL result bit for bit while
// its exponentials take the double route: pinned as recorded when every term
// was formed at extended precision (linear/reference/record_series_bits.cpp).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "bridge/bridge.h"

namespace bcross {
namespace {

struct WholeBits {
  REAL C;
  std::uint32_t P;
};
#include "bridge/reference/whole_bits.inc"

TEST(WholeIntervalBits, AsRecorded) {
  for (const auto& c : kWholeBits) {
    REAL P = 0.0f;
    BBAS01(c.C, P);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(P), c.P) << "BBAS01(" << c.C << ")";
  }
}

}  // namespace
}  // namespace bcross
