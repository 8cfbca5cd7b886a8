// QNG on the four late-window integrands over the whole interval: RESULT,
// ABSERR, NEVAL and IER pinned bit for bit, for windows the first, second and
// third stage accept and for short windows after a long start, which no stage
// resolves (IER = 1; WPAB, WPASAB, GWPAB and GWPSAB split such windows at
// their boundary layer instead, numeric/late_window.h). The estimates of the
// failures are where the error rescaling of QNG shows.
#include <gtest/gtest.h>

#include "linear/linear.h"
#include "numeric/numeric.h"
#include "wiener/wiener.h"

namespace bcross {
namespace {

struct Case {
  const char* name;
  Integrand F;
  IntegrandBlock block;
  REAL XLOW;
  REAL RESULT, ABSERR;
  INTEGER NEVAL, IER;
};

// clang-format off
const Case kCases[] = {
    //    integrand, block {A, B, C, D}         XLOW    RESULT          ABSERR           NEVAL IER
    {"WFUNC1", WFUNC1, {1.0f, 2.0f, 1.0f, 0.0f},       -8.0f, 0x1.27ecfep-1f, 0x1.83e034p-19f, 43, 0},
    {"WFUNC1", WFUNC1, {0.3f, 0.9f, 0.1f, 0.0f},       -8.0f, 0x1.ec4ad2p-3f, 0x1.42a0fp-20f,  43, 0},
    {"WFUNC1", WFUNC1, {10.0f, 10.001f, 1.0f, 0.0f},   -8.0f, 0x1.3dfa64p-1f, 0x1.bc1528p-9f,  87, 1},
    {"WFUNC2", WFUNC2, {1.0f, 2.0f, 1.0f, 0.0f},        0.0f, 0x1.60a9c2p-4f, 0x1.ce3e1ap-22f, 21, 0},
    {"WFUNC2", WFUNC2, {0.5f, 3.0f, 2.5f, 0.0f},        0.0f, 0x1.678b76p-2f, 0x1.d74332p-20f, 21, 0},
    {"WFUNC2", WFUNC2, {10.0f, 10.00001f, 1.0f, 0.0f},  0.0f, 0x1.fb0aa4p-4f, 0x1.a25fa8p-16f, 87, 1},
    {"WFUNC3", WFUNC3, {1.0f, 2.0f, 1.0f, 0.5f},       -8.0f, 0x1.98abc6p-1f, 0x1.0bd39cp-18f, 43, 0},
    {"WFUNC3", WFUNC3, {0.2f, 1.5f, 1.0f, -0.7f},      -8.0f, 0x1.2c9c7cp-2f, 0x1.8a046ap-20f, 43, 0},
    {"WFUNC3", WFUNC3, {1.0f, 1.0001f, 1.0f, 0.5f},    -8.0f, 0x1.dd4326p-1f, 0x1.807446p-11f, 87, 1},
    {"WFUNC4", WFUNC4, {1.0f, 2.0f, 1.0f, 0.0f},        0.0f, 0x1.60a9cp-4f,  0x1.ce3e18p-22f, 21, 0},
    {"WFUNC4", WFUNC4, {0.5f, 1.5f, 1.0f, 0.5f},        0.0f, 0x1.2822f2p-2f, 0x1.8426ecp-20f, 21, 0},
    {"WFUNC4", WFUNC4, {1.0f, 1.00001f, 1.0f, 0.5f},    0.0f, 0x1.bb41p-2f,   0x1.33911cp-15f, 87, 1},
};
// clang-format on

TEST(LateWindowQuadrature, ResultEstimateCountAndCodeArePinned) {
  for (const Case& c : kCases) {
    const auto& [A, B, C, D] = c.block;
    // The upper limit as the late-window routines form it (D = 0 for the levels).
    REAL XHIGH = REAL((XREAL(C) + XREAL(A) * D) / SQRT(A));
    cap_upper_limit(XHIGH);
    REAL RESULT = -1.0f, ABSERR = -1.0f;
    INTEGER NEVAL = -1, IER = -1;
    QNG(c.F, c.block, c.XLOW, XHIGH, kQuadratureTolerance, kQuadratureTolerance, RESULT, ABSERR,
        NEVAL, IER);
    const std::string where = std::string(c.name) + " " + std::to_string(A) + " " +
                              std::to_string(B) + " " + std::to_string(C) + " " + std::to_string(D);
    EXPECT_EQ(RESULT, c.RESULT) << where;
    EXPECT_EQ(ABSERR, c.ABSERR) << where;
    EXPECT_EQ(NEVAL, c.NEVAL) << where;
    EXPECT_EQ(IER, c.IER) << where;
  }
}

}  // namespace
}  // namespace bcross
