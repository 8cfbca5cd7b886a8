// Late windows down to one unit in the last place of A, for all six families:
// the boundary layer below the upper limit of the quadrature is resolved, so
// every probability is within 1E-5 of the exact value, with no failure code.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "bridge/bridge.h"
#include "linear/linear.h"
#include "testing/capture.h"
#include "tests/short_windows/reference/short_window_cases.h"
#include "wiener/wiener.h"

namespace bcross {
namespace {

using short_window_reference::Case;

struct Outcome {
  REAL P;
  INTEGER IER;
};

// A line routine carries its error number in P, as the entry routines see it.
Outcome carried(const REAL& P) {
  return P >= 100.0f ? Outcome{0.0f, carried_error(P)} : Outcome{P, 0};
}

using Entry = void (*)(const REAL&, const REAL&, const REAL&, REAL&, INTEGER&);
using LineRoutine = void (*)(const REAL&, const REAL&, const REAL&, const REAL&, REAL&);

template <Entry ENTRY>
Outcome entry(const REAL* x) {
  Outcome o{};
  ENTRY(x[0], x[1], x[2], o.P, o.IER);
  return o;
}
template <LineRoutine ROUTINE>
Outcome line(const REAL* x) {
  REAL P = 0.0f;
  ROUTINE(x[0], x[1], x[2], x[3], P);
  return carried(P);
}

struct Family {
  const char* name;
  Outcome (*evaluate)(const REAL* x);
  std::span<const Case> cases;
};

const Family kFamilies[] = {
    {"wiener", entry<WWPR>, short_window_reference::kWiener},
    {"wiener2", entry<WWAS>, short_window_reference::kWiener2},
    {"line", line<GWPAB>, short_window_reference::kLine},
    {"line2", line<GWPSAB>, short_window_reference::kLine2},
    {"bridge", entry<BBPR>, short_window_reference::kBridge},
    {"bridge2", entry<BBAS>, short_window_reference::kBridge2},
};

std::string describe(const Family& f, const Case& c) {
  char text[160];
  std::snprintf(text, sizeof text, "%s A=%.9g B=%.9g C=%.9g D=%.9g", f.name, c.x[0], c.x[1], c.x[2],
                c.x[3]);
  return text;
}

// The quadratures accept an error estimate of 5.0E-6 on each piece.
constexpr double kTolerance = 1.0E-5;

TEST(ShortWindows, EveryFamilyIsWithinTheToleranceOfTheExactProbability) {
  testing_support::CapturedStreams streams;
  double worst_overall = 0.0;
  for (const Family& f : kFamilies) {
    double worst = 0.0;
    std::string where;
    int failures = 0;
    for (const Case& c : f.cases) {
      const Outcome o = f.evaluate(c.x);
      if (o.IER != 0) {
        ++failures;
        ADD_FAILURE() << describe(f, c) << ": error " << o.IER;
        continue;
      }
      const double error = std::fabs(o.P - c.exact);
      EXPECT_LE(error, kTolerance) << describe(f, c) << ": P = " << o.P << ", exact " << c.exact;
      if (error > worst) {
        worst = error;
        where = describe(f, c);
      }
    }
    worst_overall = std::max(worst_overall, worst);
    std::printf("%-8s %4zu windows, %d failed, worst error %.2e at %s\n", f.name, f.cases.size(),
                failures, worst, where.c_str());
  }
  std::printf("worst error over all families: %.2e\n", worst_overall);
  EXPECT_EQ(streams.error, "");  // no elementary function failed
}

// Windows not shorter than A/100 (A and B - A in Wiener time for the bridge)
// keep the values they had before the layer was resolved, bit for bit: the
// windows of the reference table from that length on, their results recorded
// from the quadrature over the whole interval.
struct Pinned {
  int family;  // index into kFamilies
  REAL x[4];
  std::uint32_t bits;
};
constexpr Pinned kPinned[] = {
#include "tests/short_windows/pinned_values.inc"
};

TEST(ShortWindows, WindowsFromAHundredthOfTheStartKeepTheirValues) {
  testing_support::CapturedStreams streams;
  for (const Pinned& p : kPinned) {
    const Family& f = kFamilies[p.family];
    const Outcome o = f.evaluate(p.x);
    EXPECT_EQ(o.IER, 0) << describe(f, {{p.x[0], p.x[1], p.x[2], p.x[3]}, 0.0});
    EXPECT_EQ(std::bit_cast<std::uint32_t>(o.P), p.bits)
        << describe(f, {{p.x[0], p.x[1], p.x[2], p.x[3]}, 0.0}) << ": P = " << o.P;
  }
}

}  // namespace
}  // namespace bcross
