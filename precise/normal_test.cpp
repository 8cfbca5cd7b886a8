#include "precise/normal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "precise/reference/normal_cases.h"
#include "precise/reference/two_lines_regressions.h"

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
  expect_table("log Phi", log_Phi, normal_reference::kLogPhiCases, 4E-16);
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
  EXPECT_EQ(log_Phi(-INFINITY), -INFINITY);
  EXPECT_EQ(log_Phi(INFINITY), 0.0);
  EXPECT_EQ(scaled_phi(700.0, 40.0), std::exp(700.0 - 800.0) * kInvSqrt2Pi);
}

double relative(double value, double exact) { return std::fabs(value - exact) / exact; }

// Narrow normal masses by the Taylor series of the density about the
// midpoint, at midpoints where a term vanishes (the roots of He_2 and He_4):
// the series once ended there (exact values: make_two_lines_regressions.py).
TEST(Normal, NarrowMassesAtRootsOfTheirTerms) {
  for (const auto& c : two_lines_reference::kNarrowMasses) {
    EXPECT_LT(relative(normal_step(c.x, c.h), c.mass), 1E-14)
        << "Phi(" << c.x << " + " << c.h << ") - Phi(" << c.x << ")";
    EXPECT_LT(relative(scaled_step(-2.0, c.x, c.h), std::exp(-2.0) * c.mass), 1E-14)
        << c.x << " " << c.h;
  }
}

}  // namespace
}  // namespace bcross
