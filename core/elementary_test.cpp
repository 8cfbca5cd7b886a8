// The elementary functions: their limits, their reports and the results they
// go on with.
#include "core/elementary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/constants.h"
#include "core/routine.h"
#include "testing/capture.h"

namespace bcross {
namespace {

// Each test gets a new fixture object, so reports captured by one test do not reach the next.
class Elementary : public ::testing::Test {
 protected:
  testing_support::CapturedStreams io_;
};

TEST_F(Elementary, ElementaryFunctionsAtTheirLimits) {
  const XREAL inf = std::numeric_limits<XREAL>::infinity();
  const XREAL limit = kExpLimit;
  EXPECT_EQ(EXP(0), 1.0L);
  // The argument is the last extended value below the limit, which shows that the comparison is
  // made in XREAL, without rounding x to REAL first.
  EXPECT_EQ(EXP(std::nextafter(limit, 0.0L)), std::exp(std::nextafter(limit, 0.0L)));
  EXPECT_EQ(io_.error, "");
  EXPECT_EQ(EXP(limit), inf);
  EXPECT_EQ(EXP(-limit), 0.0L);
  EXPECT_EQ(EXP(-inf), 0.0L);
  EXPECT_TRUE(std::isnan(EXP(std::numeric_limits<XREAL>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(LOG(0)));
  EXPECT_TRUE(std::isnan(LOG(-1)));
  EXPECT_TRUE(std::isnan(LOG(inf)));
  EXPECT_TRUE(std::isnan(SQRT(-1)));
  EXPECT_EQ(SQRT(inf), inf);
  // Each failing call must report exactly once: four from EXP, three from LOG and two from SQRT
  // make nine.
  std::size_t reports = 0;
  for (std::size_t at = io_.error.find("Error in"); at != std::string::npos;
       at = io_.error.find("Error in", at + 1))
    ++reports;
  EXPECT_EQ(reports, 9u);
  // Emptied so that the last check proves the calls below report nothing.
  io_.error.clear();
  EXPECT_EQ(SQRT(-0.0L), 0.0L);
  // -0 compares equal to 0, so the sign bit needs a test of its own.
  EXPECT_FALSE(std::signbit(SQRT(-0.0L)));
  EXPECT_EQ(LOG(1), 0.0L);
  EXPECT_EQ(io_.error, "");
}

// 88.72284 is the first REAL above the logarithm of the largest REAL.
TEST(ExpLimit, IsTheFirstRealAboveLnOfTheLargestReal) {
  const float limit = kExpLimit;
  // The pair of checks encloses the logarithm between two neighbouring REAL values; a constant one
  // step higher or lower fails one of them.
  EXPECT_GT(XREAL(limit), std::log(XREAL(std::numeric_limits<float>::max())));
  EXPECT_LT(XREAL(std::nextafter(limit, 0.0f)), std::log(XREAL(std::numeric_limits<float>::max())));
}

TEST_F(Elementary, PowerFailuresAndDefaults) {
  const XREAL inf = std::numeric_limits<XREAL>::infinity();
  const XREAL nan = std::numeric_limits<XREAL>::quiet_NaN();
  // The order of the checks in POWER decides several rows. An infinite x is handled before y = 0,
  // so inf**0 gives 0, while (-2)**0 gives 1 without a failure.
  struct Case {
    XREAL x, y, result;
    bool fails;
  } cases[] = {
      {2, 1.5L, std::pow(2.0L, 1.5L), false},
      {-2, 0, 1, false},
      {0, 2, 0, false},
      {inf, 2, inf, false},
      {inf, -2, 0, false},
      {inf, 0, 0, false},
      {0, 0, 1, true},
      {0, -1, 0, true},
      {2, inf, inf, true},
  };
  for (const auto& c : cases) {
    // Without this, the report of an earlier case would make a later one seem to fail.
    io_.error.clear();
    EXPECT_EQ(POWER(c.x, c.y), c.result) << c.x << "**" << c.y;
    EXPECT_EQ(!io_.error.empty(), c.fails) << c.x << "**" << c.y;
  }
  // NaN is unequal even to itself, so these results cannot stand in the table.
  EXPECT_TRUE(std::isnan(POWER(-2, 0.5L)));
  EXPECT_TRUE(std::isnan(POWER(nan, 1)));
  EXPECT_TRUE(std::isnan(POWER(2, nan)));
  // POWER is padded to 8 characters and two blanks follow, which makes five before "Error".
  EXPECT_NE(io_.error.find("Error in POWER     Error number 1230"), std::string::npos);
}

}  // namespace
}  // namespace bcross
