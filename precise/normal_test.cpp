#include "precise/normal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "precise/reference/normal_cases.h"

namespace bcross {
namespace {

template <class F, std::size_t N>
void expect_table(const char* name, F f, const normal_reference::NormalCase (&table)[N],
                  double tolerance) {
  for (const auto& c : table)
    EXPECT_NEAR(f(c.x) / c.exact, 1.0, tolerance) << name << "(" << c.x << ")";
}

// L just below 3 is the direct difference, which loses up to a factor 12.
TEST(Normal, AgainstExactValues) {
  expect_table("Phi", Phi, normal_reference::kPhiCases, 4E-16);
  expect_table("R", mills, normal_reference::kMillsCases, 4E-16);
  expect_table("L", mills_defect, normal_reference::kMillsDefectCases, 4E-15);
}

TEST(Normal, ExtremeArguments) {
  EXPECT_EQ(Phi(-40.0), 0.0);  // below the smallest subnormal
  EXPECT_EQ(Phi(40.0), 1.0);
  EXPECT_EQ(gauss(1E200), 0.0);
  EXPECT_EQ(mills_defect(INFINITY), 0.0);
  EXPECT_TRUE(std::isnan(mills_defect(NAN)));
  EXPECT_TRUE(std::isnan(Phi(NAN)));
}

}  // namespace
}  // namespace bcross
