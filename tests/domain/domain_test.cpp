// The six entry routines (WWPR, WWAS, BBPR, BBAS and the line evaluation of
// the solver and the calculator) at the edges of their domain, against exact
// values (reference/make_domain_cases.py): boundaries that exclude the start
// and bands that close, on both sides of the switch; results that rounding
// left outside [0, 1]; bridge windows [A, 1] whose reversal rounds to [0, 1].
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "bridge/bridge.h"
#include "linear/linear.h"
#include "testing/capture.h"
#include "tests/domain/reference/domain_cases.h"
#include "wiener/wiener.h"

namespace bcross {
namespace {

using domain_reference::Case;
using domain_reference::Family;

struct Result {
  REAL P = -1.0f;
  INTEGER IER = -1;
};

Result evaluate(Family family, const REAL& A, const REAL& B, const REAL& C, const REAL& D) {
  Result r;
  switch (family) {
    case Family::kWiener: WWPR(A, B, C, r.P, r.IER); break;
    case Family::kWiener2: WWAS(A, B, C, r.P, r.IER); break;
    case Family::kLine: line_probability(false, A, B, C, D, r.P, r.IER); break;
    case Family::kLine2: line_probability(true, A, B, C, D, r.P, r.IER); break;
    case Family::kBridge: BBPR(A, B, C, r.P, r.IER); break;
    case Family::kBridge2: BBAS(A, B, C, r.P, r.IER); break;
  }
  return r;
}

// A case of a table, with what it wrote on the error stream.
struct Outcome {
  Result r;
  std::string error;
};

Outcome run(const Case& c) {
  testing_support::CapturedStreams captured;
  const Result r = evaluate(c.family, c.A, c.B, c.C, c.D);
  return {r, captured.error};
}

bool is_bridge(Family f) { return f == Family::kBridge || f == Family::kBridge2; }

// Windows from time 0 (for the bridge: reaching 0 or 1) and single times rest
// on PHI and converged series; later windows on a quadrature whose error
// estimate meets 5.0E-6.
double tolerance(const Case& c) {
  const bool closed_form = c.A == 0.0f || c.A == c.B || (is_bridge(c.family) && c.B == 1.0f);
  return closed_form ? 1.0E-6 : 1.0E-5;
}

testing::Message describe(const Case& c) {
  return testing::Message() << "family " << static_cast<int>(c.family) << " (" << c.A << ", " << c.B
                            << ", " << c.C << ", " << c.D << ")";
}

// An event the start rules out is exactly 0, decided before any formula, so
// nothing is written; on the other side of the switch the probability is the
// exact one, however small.
TEST(ImpossibleEvents, ExactlyZeroWithoutAReportAndExactValuesBeside) {
  for (const Case& c : domain_reference::kImpossibleCases) {
    SCOPED_TRACE(describe(c));
    const auto [r, error] = run(c);
    ASSERT_EQ(r.IER, 0);
    if (c.impossible) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(r.P), 0u);
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NEAR(r.P, c.exact, tolerance(c));
    }
  }
}

// Negative levels over late one-sided windows are proper boundaries; their
// values were recorded before the excluded starts were decided up front.
TEST(ImpossibleEvents, NegativeLevelsOverLateWindowsAreUnchanged) {
  struct Pinned {
    Family family;
    REAL A, B, C, D;
    std::uint32_t bits;
  };
  constexpr Pinned kPinned[] = {
      {Family::kWiener, 0.5f, 1.0f, -1.0f, 0.0f, 0x3cce3470},
      {Family::kWiener, 1.0f, 3.0f, -0.001f, 0.0f, 0x3e486121},
      {Family::kWiener, 2.0f, 2.0f, -1.0f, 0.0f, 0x3e758104},
      {Family::kLine, 0.5f, 2.0f, -0.25f, 0.5f, 0x3e71d352},
      {Family::kLine, 0.5f, 2.0f, -1.0f, 0.5f, 0x3d4a544e},
      {Family::kBridge, 0.2f, 0.6f, -0.5f, 0.0f, 0x3c1d3344},
      {Family::kBridge, 0.5f, 0.5f, -0.5f, 0.0f, 0x3e227685},
  };
  for (const Pinned& p : kPinned) {
    const Result r = evaluate(p.family, p.A, p.B, p.C, p.D);
    EXPECT_EQ(r.IER, 0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.P), p.bits)
        << static_cast<int>(p.family) << " " << p.A << " " << p.B << " " << p.C << " " << p.D;
  }
}

// Results that rounding and truncation left below 0 (to -1.4E-6) or above 1
// (1.0000001, 1.0000002) come back inside [0, 1] and still close to exact.
TEST(Clamp, ResultsOutsideTheRangeComeBackInside) {
  for (const Case& c : domain_reference::kClampCases) {
    SCOPED_TRACE(describe(c));
    const Result r = evaluate(c.family, c.A, c.B, c.C, c.D);
    ASSERT_EQ(r.IER, 0);
    EXPECT_GE(r.P, 0.0f);
    EXPECT_LE(r.P, 1.0f);
    EXPECT_NEAR(r.P, c.exact, tolerance(c));
  }
}

// Beside the ends of the range, inside it: recorded before the clamp.
TEST(Clamp, ValuesInsideTheRangeAreUnchanged) {
  struct Pinned {
    Family family;
    REAL A, B, C;
    std::uint32_t bits;
  };
  constexpr Pinned kPinned[] = {
      {Family::kWiener, 1.0f, 2.0f, 8.0f, 0x3f7fffff},
      {Family::kWiener2, 0.0f, 1.0f, 50.0f, 0x3f7fffff},
      {Family::kWiener2, 0.0f, 1.0f, 0.3f, 0x35be543f},
      {Family::kBridge2, 0.0f, 1.0f, 0.1f, 0x34000000},
      {Family::kBridge2, 0.3f, 0.9f, 0.5f, 0x3d95467d},
      {Family::kWiener2, 1.0f, 2.0f, 0.05f, 0x30ec4b3d},
  };
  for (const Pinned& p : kPinned) {
    const Result r = evaluate(p.family, p.A, p.B, p.C, 0.0f);
    EXPECT_EQ(r.IER, 0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.P), p.bits)
        << static_cast<int>(p.family) << " " << p.A << " " << p.B << " " << p.C;
  }
}

// [A, 1] is [0, 1 - A] reversed; for A <= 2^-25 the REAL 1 - A is 1 and the
// window is the whole interval, on the other side it maps to [0, (1 - A)/A].
TEST(ReversedBridgeWindows, StartsNearZeroAgreeWithExactValues) {
  for (const Case& c : domain_reference::kReversedCases) {
    SCOPED_TRACE(describe(c));
    const auto [r, error] = run(c);
    ASSERT_EQ(r.IER, 0);
    EXPECT_NEAR(r.P, c.exact, 1.0E-6);
    EXPECT_EQ(error, "");
  }
}

}  // namespace
}  // namespace bcross
