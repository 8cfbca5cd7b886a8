#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <string>

#include "numeric/numeric.h"
#include "numeric/qng_tables.h"

namespace bcross {
namespace {

// Every evaluation is recorded, so that a case can pin how many points QNG
// used and that none was evaluated twice.
std::multiset<REAL> points;

REAL constant(const REAL& X, const IntegrandBlock& block) {
  points.insert(X);
  return block.A;
}
REAL fourth_power(const REAL& X, const IntegrandBlock&) {
  points.insert(X);
  return REAL(XREAL(X) * X * X * X);
}
REAL square(const REAL& X, const IntegrandBlock&) {
  points.insert(X);
  return REAL(XREAL(X) * X);
}
// cos(A*x): the larger A, the later the stage that resolves it.
REAL cosine(const REAL& X, const IntegrandBlock& block) {
  points.insert(X);
  return REAL(std::cos(XREAL(block.A) * X));
}
// 1/(x*x + A): a peak at 0 that 87 points cannot resolve for small A, where
// the rescaled error estimate lies between the floor and RESASC.
REAL peak(const REAL& X, const IntegrandBlock& block) {
  points.insert(X);
  return REAL(1.0L / (XREAL(X) * X + XREAL(block.A)));
}

struct Case {
  const char* name;
  Integrand F;
  REAL A;  // the integrand's parameter
  REAL XLOW, XHIGH, EPSABS, EPSREL;
  double exact;  // the integral; the result must lie within `slack` of it
  double slack;
  REAL RESULT, ABSERR;  // pinned bit for bit: the error rescaling decides ABSERR
  INTEGER NEVAL, IER;
};

// A case prints as its name, so that test listings stay one short line each.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class QngCases : public ::testing::TestWithParam<Case> {};

TEST_P(QngCases, ResultCountAndCode) {
  const Case& c = GetParam();
  points.clear();
  const IntegrandBlock block{c.A, 0.0f, 0.0f, 0.0f};
  REAL RESULT = -1.0f, ABSERR = -1.0f;
  INTEGER NEVAL = -1, IER = -1;
  QNG(c.F, block, c.XLOW, c.XHIGH, c.EPSABS, c.EPSREL, RESULT, ABSERR, NEVAL, IER);
  EXPECT_EQ(NEVAL, c.NEVAL);
  EXPECT_EQ(IER, c.IER);
  EXPECT_NEAR(RESULT, c.exact, c.slack);
  EXPECT_EQ(RESULT, c.RESULT);
  EXPECT_EQ(ABSERR, c.ABSERR);
  EXPECT_EQ(points.size(), static_cast<std::size_t>(NEVAL));
  if (c.XLOW != c.XHIGH) {  // reuse: no point is evaluated twice
    EXPECT_EQ(std::set<REAL>(points.begin(), points.end()).size(), points.size());
  }
}

const double kCos20 = std::sin(20.0) / 20.0;
const double kCos50 = std::sin(50.0) / 50.0;
const double kCos150 = std::sin(150.0) / 150.0;
const double kPeak = 2.0 * std::atan(1.0 / std::sqrt(double(0.01f))) / std::sqrt(double(0.01f));

INSTANTIATE_TEST_SUITE_P(
    Qng, QngCases,
    ::testing::Values(
        // clang-format off
        //    name                         F             A      XLOW   XHIGH  EPSABS    EPSREL    exact      slack  RESULT           ABSERR          NEVAL IER
        Case{"one_accepted_by_the_floor", constant,     1.0f,  0.0f,  1.0f,  5.0E-6f,  5.0E-6f,  1.0,       1E-6, 0x1p+0f,         0x1.4f8b58p-18f, 21, 0},
        Case{"one_finer_than_the_floor",  constant,     1.0f,  0.0f,  1.0f,  1.0E-7f,  1.0E-7f,  1.0,       1E-6, 0x1p+0f,         0x1.4f8b58p-18f, 87, 1},
        Case{"empty_interval",            constant,     1.0f,  0.5f,  0.5f,  0.0f,     0.0f,     0.0,       0.0,  0x0p+0f,         0x0p+0f,         21, 0},
        Case{"reversed_interval",         square,       0.0f,  1.0f,  0.0f,  5.0E-6f,  5.0E-6f,  -1.0 / 3, 1E-7, -0x1.555554p-2f, 0x1.bf6476p-20f, 21, 0},
        Case{"degree_19_rule_is_exact",   fourth_power, 0.0f,  -1.0f, 1.0f,  5.0E-6f,  5.0E-6f,  0.4,       1E-7, 0x1.999998p-2f,  0x1.0c6f78p-19f, 21, 0},
        Case{"both_negative_is_invalid",  constant,     1.0f,  0.0f,  1.0f,  -1.0f,    -1.0f,    0.0,       0.0,  0x0p+0f,         0x0p+0f,          0, 6},
        Case{"one_negative_is_valid",     fourth_power, 0.0f,  -1.0f, 1.0f,  -1.0f,    0.0f,     0.4,       1E-7, 0x1.99999ap-2f,  0x1.0c6f78p-19f, 87, 1},
        Case{"stage_two",                 cosine,       20.0f, 0.0f,  1.0f,  5.0E-6f,  5.0E-6f,  kCos20,    1E-6, 0x1.75f14ap-5f,  0x1.bf191ep-19f, 43, 0},
        Case{"stage_three",               cosine,       50.0f, 0.0f,  1.0f,  5.0E-6f,  5.0E-6f,  kCos50,    1E-6, -0x1.57e734p-8f, 0x1.6056cp-19f,  87, 0},
        Case{"not_resolved",              cosine,      150.0f, 0.0f,  1.0f,  5.0E-6f,  5.0E-6f,  kCos150,   1.0,  -0x1.385c48p-8f, 0x1.269236p-1f,  87, 1},
        Case{"rescaled_estimate",         peak,         0.01f, -1.0f, 1.0f,  5.0E-6f,  5.0E-6f,  kPeak,     0.01, 0x1.d6c2cep+4f,  0x1.9ffb36p-1f,  87, 1}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.name); });

void integrate(Integrand F, const REAL& A, const REAL& EPS, REAL& RESULT, REAL& ABSERR,
               INTEGER& NEVAL, INTEGER& IER) {
  const IntegrandBlock block{A, 0.0f, 0.0f, 0.0f};
  QNG(F, block, 0.0f, 1.0f, EPS, EPS, RESULT, ABSERR, NEVAL, IER);
}

TEST(Qng, FloorOfOneIsExactlyTheTolerance) {
  REAL RESULT, ABSERR;
  INTEGER NEVAL, IER;
  integrate(constant, 1.0f, 5.0E-6f, RESULT, ABSERR, NEVAL, IER);
  EXPECT_EQ(ABSERR, 5.0E-6f);  // RESASC = 0, so the floor alone decides
}

// A constant just above 1: RESABS exceeds RESULT's scale by a rounding, so the
// floor 5.0E-6*RESABS exceeds the tolerance at every stage although the
// estimate before the floor is 0. A request at the floor's scale is granted at
// the first stage; a finer one still runs all stages and fails.
TEST(Qng, FloorAboveTheToleranceAtTheRoundoffLevel) {
  const REAL above_one = std::nextafter(1.0f, 2.0f);
  REAL RESULT, ABSERR;
  INTEGER NEVAL, IER;
  integrate(constant, above_one, 5.0E-6f, RESULT, ABSERR, NEVAL, IER);
  EXPECT_EQ(IER, 0);
  EXPECT_EQ(NEVAL, 21);
  EXPECT_GT(ABSERR, std::max(5.0E-6L, 5.0E-6f * XREAL(RESULT)));  // the floor stands in ABSERR
  integrate(constant, above_one, 1.0E-7f, RESULT, ABSERR, NEVAL, IER);
  EXPECT_EQ(IER, 1);
  EXPECT_EQ(NEVAL, 87);
}

TEST(Qng, TablesHoldTheNearestReals) {
  using namespace qng_tables;
  EXPECT_EQ(XN10[0], 0.97390653f);
  EXPECT_EQ(XN87[21], 0.037352122f);
  EXPECT_EQ(W21B[5], 0.14944555f);
  EXPECT_EQ(W43B[11], 0.074722148f);
  EXPECT_EQ(W87B[22], 0.037361074f);
}

TEST(CapUpperLimit, OnlyLimitsAboveEightChange) {
  for (REAL x : {-100.0f, 0.0f, 7.9999995f, 8.0f}) {
    REAL limit = x;
    cap_upper_limit(limit);
    EXPECT_EQ(limit, x);
  }
  for (REAL x : {8.000001f, 50.0f, 1.0E38f, INFINITY}) {
    REAL limit = x;
    cap_upper_limit(limit);
    EXPECT_EQ(limit, 8.0f);
  }
}

TEST(CarriedError, TruncatesAndNeverOverflows) {
  EXPECT_EQ(carried_error(100.0f), 100);
  EXPECT_EQ(carried_error(121.0f), 121);
  EXPECT_EQ(carried_error(121.99f), 121);
  EXPECT_EQ(carried_error(32767.0f), 32767);
  EXPECT_EQ(carried_error(1.0E30f), 32767);
  EXPECT_EQ(carried_error(INFINITY), 32767);
  EXPECT_EQ(carried_error(NAN), 32767);
  EXPECT_EQ(carried_error(-1.0E30f), -32768);
}

}  // namespace
}  // namespace bcross
