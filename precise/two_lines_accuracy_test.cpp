// two_lines against exact values (precise/reference/make_two_lines_cases.py,
// 40 digits): P and Q each within 1E-12 relative where the exact value is at
// least 1E-300, and below 1E-290 where it is smaller. The worst relative error
// of each region is printed, so that drift within the tolerance shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "precise/general.h"
#include "precise/precise.h"
#include "precise/reference/two_lines_cases.h"
#include "precise/reference/two_lines_regressions.h"
#include "precise/reference/two_lines_scales.h"
#include "precise/reference/two_sided_regions.h"
#include "precise/two_lines.h"

namespace bcross {
namespace {

using two_lines_reference::Case;

constexpr double kAccuracy = 1E-12;
constexpr double kSmallest = 1E-300;  // below this a value may underflow

const char* region(const Case& c) {
  const bool symmetric = c.c1 == -c.c2 && c.d1 == -c.d2;
  if (std::isinf(c.B)) {
    if (c.A > 0.0) return "late windows to infinity";
    return symmetric && c.d2 == c.c2 ? "bridge over [0, 1] (lines to infinity)"
                                     : "from time 0 to infinity";
  }
  if (c.A == 0.0) return symmetric ? "symmetric bands from time 0" : "asymmetric lines from time 0";
  return (c.B - c.A) / c.A < 1E-3 ? "short late windows" : "late windows";
}

struct Worst {
  int cases = 0;
  double P = 0.0, Q = 0.0;
};

double relative(double value, double exact) { return std::fabs(value - exact) / exact; }

// Checks P and Q of one case; the worst relative errors are raised to the
// case's where the exact value is at least 1E-300 (and those of `tails` below
// 1E-100).
void check(const Case& c, Worst& w, Worst& tails) {
  const Split s = two_lines(c.c1, c.d1, c.c2, c.d2, c.A, c.B);
  ++w.cases;
  for (auto [name, value, exact, worst_p, worst_t] :
       {std::tuple{"P", s.P, c.P, &w.P, &tails.P}, std::tuple{"Q", s.Q, c.Q, &w.Q, &tails.Q}}) {
    SCOPED_TRACE(testing::Message() << "two_lines(" << c.c1 << ", " << c.d1 << ", " << c.c2 << ", "
                                    << c.d2 << ", " << c.A << ", " << c.B << ") " << name);
    if (exact < kSmallest) {
      EXPECT_LT(value, 1E-290);
      continue;
    }
    const double e = relative(value, exact);
    EXPECT_LE(e, kAccuracy) << value << " exact " << exact;
    *worst_p = std::max(*worst_p, e);
    if (exact < 1E-100) *worst_t = std::max(*worst_t, e);
  }
}

TEST(TwoLinesAccuracy, MatchesExactValues) {
  const char* names[] = {"symmetric bands from time 0",
                         "asymmetric lines from time 0",
                         "from time 0 to infinity",
                         "bridge over [0, 1] (lines to infinity)",
                         "late windows",
                         "short late windows",
                         "late windows to infinity"};
  Worst worst[std::size(names)];
  Worst tails;  // exact values below 1E-100
  for (const Case& c : two_lines_reference::kCases) {
    const std::string where = region(c);
    check(c, worst[std::find(std::begin(names), std::end(names), where) - std::begin(names)],
          tails);
  }
  std::printf("%-40s %6s %10s %10s\n", "region", "cases", "worst P", "worst Q");
  for (std::size_t i = 0; i < std::size(names); ++i) {
    std::printf("%-40s %6d %10.2g %10.2g\n", names[i], worst[i].cases, worst[i].P, worst[i].Q);
  }
  std::printf("%-40s %6s %10.2g %10.2g\n", "values below 1E-100", "", tails.P, tails.Q);
}

// The requests that once went wrong (make_two_lines_regressions.py says how).
TEST(TwoLinesAccuracy, MatchesExactValuesOfRegressions) {
  Worst worst, tails;
  for (const Case& c : two_lines_reference::kRegressions) check(c, worst, tails);
  std::printf("regressions: %d cases, worst P %.2g, worst Q %.2g\n", worst.cases, worst.P, worst.Q);
}

// Bands of extreme scale (make_two_lines_scales.py): the eigenfunctions'
// P < 1/2, whose complement Q = 1 - P no check of P + Q can fault.
TEST(TwoLinesAccuracy, MatchesExactValuesAtExtremeScales) {
  Worst worst, tails;
  for (const Case& c : two_lines_reference::kScales) check(c, worst, tails);
  std::printf("extreme scales: %d cases, worst P %.2g, worst Q %.2g\n", worst.cases, worst.P,
              worst.Q);
}

// Raises worst to the relative error of value against exact (where exact is
// at least 1E-300; below it the value must be below 1E-290).
void expect_close(double value, double exact, double& worst, const std::string& what) {
  SCOPED_TRACE(what);
  if (exact < kSmallest) {
    EXPECT_LT(value, 1E-290);
    return;
  }
  const double e = relative(value, exact);
  EXPECT_LE(e, kAccuracy) << value << " exact " << exact;
  worst = std::max(worst, e);
}

// The two-sided kinds through their mappings onto the band (the bridge's
// window taken to the Wiener process's time, line2's lines at A), by region
// (make_two_sided_regions.py).
TEST(TwoLinesAccuracy, MatchesExactValuesOfTheKindsByRegion) {
  struct Region {
    std::string name;
    Worst worst;
  };
  std::vector<Region> regions;
  for (const auto& c : two_sided_reference::kKinds) {
    const bool bridge = std::strcmp(c.kind, "bridge2") == 0;
    const Answer r = bridge                                ? bridge2(c.A, c.B, c.C)
                     : std::strcmp(c.kind, "wiener2") == 0 ? wiener2(c.A, c.B, c.C)
                                                           : line2(c.A, c.B, c.C, c.D);
    char what[160];
    std::snprintf(what, sizeof what, "%s -A %.17g -B %.17g -C %.17g -D %.17g", c.kind, c.A, c.B,
                  c.C, c.D);
    EXPECT_EQ(r.error, 0) << what;
    auto it = std::find_if(regions.begin(), regions.end(),
                           [&](const Region& g) { return g.name == c.region; });
    if (it == regions.end()) it = regions.insert(regions.end(), Region{c.region, {}});
    ++it->worst.cases;
    expect_close(r.P, c.P, it->worst.P, std::string(what) + " P");
    expect_close(r.Q, c.Q, it->worst.Q, std::string(what) + " Q");
  }
  std::printf("%-40s %6s %10s %10s\n", "kinds by region", "cases", "worst P", "worst Q");
  for (const Region& g : regions) {
    std::printf("%-40s %6d %10.2g %10.2g\n", g.name.c_str(), g.worst.cases, g.worst.P, g.worst.Q);
  }
}

// Bands of the general process that once went wrong (the comments of
// two_sided_regions.h say how).
TEST(TwoLinesAccuracy, MatchesExactValuesOfGeneralBandRegressions) {
  Worst worst;
  for (const auto& c : two_sided_reference::kGeneral) {
    const BrownianProcess process{c.pinned, c.drift, c.scale, c.start, c.end, c.horizon};
    const Answer r = general(process, c.lower, c.upper, c.A, c.B);
    char text[80];
    std::snprintf(text, sizeof text, "general over [%.17g, %.17g]", c.A, c.B);
    const std::string what = text;
    EXPECT_EQ(r.error, 0) << what;
    ++worst.cases;
    expect_close(r.P, c.P, worst.P, what + " P");
    expect_close(r.Q, c.Q, worst.Q, what + " Q");
  }
  std::printf("general band regressions: %d cases, worst P %.2g, worst Q %.2g\n", worst.cases,
              worst.P, worst.Q);
}

}  // namespace
}  // namespace bcross
