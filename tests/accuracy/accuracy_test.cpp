// The accuracy of the six entry routines over every reference table with exact
// values: the worst absolute error, and the row where it occurs, printed for
// each routine (a drift inside the bound shows here first) and held to the
// bound its header states in its ACCURACY block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/reference/bridge_cases.h"
#include "linear/linear.h"
#include "linear/reference/band_cases.h"
#include "linear/reference/cases.h"
#include "tests/domain/reference/domain_cases.h"
#include "tests/short_windows/reference/short_window_cases.h"
#include "wiener/reference/cases.h"
#include "wiener/reference/series_cases.h"
#include "wiener/wiener.h"

namespace bcross {
namespace {

using namespace line_reference;

using domain_reference::Family;

struct Row {
  REAL A, B, C, D;
  double exact;
};

struct Worst {
  double error = 0.0;
  Row row{};
  int rows = 0;
};

// One request of a family through its entry routine; rows with an error
// number (a quadrature failure) carry no probability and are left out.
bool evaluate(Family family, const Row& r, REAL& P) {
  INTEGER IER = 0;
  switch (family) {
    case Family::kWiener: WWPR(r.A, r.B, r.C, P, IER); break;
    case Family::kWiener2: WWAS(r.A, r.B, r.C, P, IER); break;
    case Family::kLine: line_probability(false, r.A, r.B, r.C, r.D, P, IER); break;
    case Family::kLine2: line_probability(true, r.A, r.B, r.C, r.D, P, IER); break;
    case Family::kBridge: BBPR(r.A, r.B, r.C, P, IER); break;
    case Family::kBridge2: BBAS(r.A, r.B, r.C, P, IER); break;
  }
  return IER == 0;
}

std::vector<Row> rows(Family family) {
  std::vector<Row> out;
  for (const auto& c : domain_reference::kImpossibleCases)
    if (c.family == family) out.push_back({c.A, c.B, c.C, c.D, c.exact});
  for (const auto& c : domain_reference::kClampCases)
    if (c.family == family) out.push_back({c.A, c.B, c.C, c.D, c.exact});
  for (const auto& c : domain_reference::kReversedCases)
    if (c.family == family) out.push_back({c.A, c.B, c.C, c.D, c.exact});
  // Late windows from one unit in the last place of A to A/10 long.
  const auto short_windows = [&](std::span<const short_window_reference::Case> cases) {
    for (const auto& c : cases) out.push_back({c.x[0], c.x[1], c.x[2], c.x[3], c.exact});
  };
  switch (family) {
    case Family::kWiener:
      short_windows(short_window_reference::kWiener);
      for (const auto& c : wiener_reference::kOneSided) out.push_back({c.A, c.B, c.C, 0, c.exact});
      break;
    case Family::kWiener2:
      short_windows(short_window_reference::kWiener2);
      for (const auto& c : wiener_reference::kTwoSided) out.push_back({c.A, c.B, c.C, 0, c.exact});
      for (const auto& c : series_reference::kWwasCases)
        out.push_back({c.x[0], c.x[1], c.x[2], 0, c.exact});
      break;
    case Family::kLine:
      short_windows(short_window_reference::kLine);
      for (const auto& c : kLineCases) out.push_back({0, c.B, c.C, c.D, double(c.exact)});
      for (const auto& c : kLineLateCases) out.push_back({c.A, c.B, c.C, c.D, double(c.exact)});
      break;
    case Family::kLine2:
      short_windows(short_window_reference::kLine2);
      for (const auto& c : kBandCases) out.push_back({0, c.B, c.C, c.D, double(c.exact)});
      for (const auto& c : kBandLateCases) out.push_back({c.A, c.B, c.C, c.D, double(c.exact)});
      for (const auto& c : band_reference::kGwps0bCases)
        out.push_back({0, c.x[0], c.x[1], c.x[2], c.exact});
      for (const auto& c : band_reference::kGwpsabCases)
        out.push_back({c.x[0], c.x[1], c.x[2], c.x[3], c.exact});
      break;
    case Family::kBridge: short_windows(short_window_reference::kBridge); break;
    case Family::kBridge2:
      short_windows(short_window_reference::kBridge2);
      for (const auto& c : bridge_reference::kCases)
        out.push_back({c.x[0], c.x[1], c.x[2], 0, c.exact});
      break;
  }
  return out;
}

struct Bound {
  Family family;
  const char* routine;
  double bound;  // the ACCURACY block of the routine's header
};

// clang-format off
constexpr Bound kBounds[] = {
    {Family::kWiener,  "WWPR",          5.0E-7},
    {Family::kWiener2, "WWAS",          1.0E-6},
    {Family::kLine,    "line (one)",    5.0E-7},
    {Family::kLine2,   "line (band)",   2.0E-6},
    {Family::kBridge,  "BBPR",          5.0E-7},
    {Family::kBridge2, "BBAS",          1.0E-6},
};
// clang-format on

TEST(Accuracy, WorstErrorOverTheReferenceTables) {
  for (const Bound& b : kBounds) {
    Worst worst;
    for (const Row& r : rows(b.family)) {
      REAL P = 0.0f;
      if (!evaluate(b.family, r, P)) continue;
      ++worst.rows;
      const double error = std::fabs(double(P) - r.exact);
      if (error > worst.error) worst = {error, r, worst.rows};
    }
    const Row& w = worst.row;
    std::printf("%-12s worst %.2e over %d rows, at A=%.9g B=%.9g C=%.9g D=%.9g\n", b.routine,
                worst.error, worst.rows, w.A, w.B, w.C, w.D);
    EXPECT_LE(worst.error, b.bound) << b.routine;
    EXPECT_GT(worst.rows, 0) << b.routine;
  }
}

}  // namespace
}  // namespace bcross
