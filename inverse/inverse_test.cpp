// The two solvers against the real forward routines: the starting ends, the
// order of the end tests, the midpoints tried, the progress records, the
// error numbers, and the ends of solves that cannot reach the tolerance.
#include "inverse/inverse.h"
#include "testing/capture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "linear/linear.h"
#include "wiener/wiener.h"

namespace bcross {
namespace {

constexpr REAL TOL = 1.0E-6f;
const REAL NaN = std::numeric_limits<REAL>::quiet_NaN();

std::string progress_record(int iter) {
  std::string number = std::to_string(iter);
  return "\r THE COMPUTATIONS ARE IN PROGRESS, ITERATION NO. =" +
         std::string(5 - number.size(), ' ') + number;
}

class Solver : public ::testing::Test {
 protected:
  // The number of progress records written; the output must be exactly the
  // records 1, 2, ..., n, each overwriting the one before.
  int records() const {
    std::string expected;
    int n = 0;
    while (expected.size() < io_.output.size()) expected += progress_record(++n);
    EXPECT_EQ(io_.output, expected);
    return n;
  }

  // The console as the solver sees it: no input, every output byte kept.
  testing_support::CapturedStreams io_;
};

// Forward probabilities in the same positions as the solvers' tables, for
// choosing P and checking answers.
REAL wiener_forward(int JOPT, REAL A, REAL B, REAL C, REAL D) {
  REAL P = 0.0f;
  INTEGER IER = 0;
  switch (JOPT) {
    case 1:
    case 2:
    case 3: WWPR(A, B, C, P, IER); break;
    case 4:
    case 5:
    case 6: WWAS(A, B, C, P, IER); break;
    case 7:
    case 8: A == 0.0f ? GWP0B(B, C, D, P) : GWPAB(A, B, C, D, P); break;
    default: A == 0.0f ? GWPS0B(B, C, D, P) : GWPSAB(A, B, C, D, P); break;
  }
  EXPECT_EQ(IER, 0);
  return P;
}

REAL bridge_forward(int JOPT, REAL A, REAL B, REAL C) {
  REAL P = 0.0f;
  INTEGER IER = 0;
  if (JOPT <= 3) {
    BBPR(A, B, C, P, IER);
  } else {
    BBAS(A, B, C, P, IER);
  }
  EXPECT_EQ(IER, 0);
  return P;
}

// ---------------------------------------------------------------------------
// Solves traced step by step. A P equal to the forward probability at the k-th
// midpoint of the trace comes back as that very midpoint after k records,
// which holds only if the midpoints are tried in the order given.

TEST_F(Solver, WienerLevelTriesTheMidpointsOfTheWorkedExample) {
  const REAL midpoints[] = {4.0f, 2.0f, 1.0f, 0.5f, 0.75f, 0.625f};
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    io_.output.clear();
    REAL A = 0.0f, B = 1.0f, C = NaN, D = 0.0f;
    const REAL P = wiener_forward(1, A, B, midpoints[k - 1], D);
    INTEGER IER = -1;
    INVWW(A, B, C, D, P, 1, IER);
    EXPECT_EQ(IER, 0);
    EXPECT_EQ(C, midpoints[k - 1]);
    EXPECT_EQ(records(), k);
  }
}

TEST_F(Solver, WienerLevelWorkedExampleEndsNearTheQuartile) {
  REAL A = 0.0f, B = 1.0f, C = 3.0f, D = 0.0f;
  INTEGER IER = -1;
  INVWW(A, B, C, D, 0.5f, 1, IER);
  EXPECT_EQ(IER, 0);
  EXPECT_NEAR(C, 0.6745f, 5.0e-4f);
  EXPECT_LE(std::fabs(XREAL(wiener_forward(1, A, B, C, D)) - 0.5f), TOL);
  EXPECT_GT(records(), 6);
  EXPECT_EQ(io_.error, "");
}

TEST_F(Solver, BridgeWindowEndTriesTheMidpointsOfTheWorkedExample) {
  const REAL midpoints[] = {0.5f, 0.75f, 0.625f, 0.5625f};
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    io_.output.clear();
    REAL A = 0.0f, B = NaN, C = 1.0f;
    const REAL P = bridge_forward(3, A, midpoints[k - 1], C);
    INTEGER IER = -1;
    INVBB(A, B, C, P, 3, IER);
    EXPECT_EQ(IER, 0);
    EXPECT_EQ(B, midpoints[k - 1]);
    EXPECT_EQ(records(), k);
  }
  io_.output.clear();
  REAL A = 0.0f, B = NaN, C = 1.0f;
  INTEGER IER = -1;
  INVBB(A, B, C, 0.9f, 3, IER);
  EXPECT_EQ(IER, 0);
  EXPECT_GT(B, 0.5f);  // 0.9096 at 0.5, 0.8970 at 0.5625
  EXPECT_LT(B, 0.5625f);
  EXPECT_LE(std::fabs(XREAL(bridge_forward(3, A, B, C)) - 0.9f), TOL);
  EXPECT_GT(records(), 4);
}

// ---------------------------------------------------------------------------
// Errors before any evaluation: nothing changed, nothing written.

TEST_F(Solver, ProblemOutsideTheTableChangesNothing) {
  for (INTEGER JOPT : {INTEGER(0), INTEGER(11), INTEGER(-1), INTEGER(32767), INTEGER(-32768)}) {
    REAL A = 1.0f, B = 2.0f, C = 3.0f, D = 4.0f;
    INTEGER IER = 0;
    INVWW(A, B, C, D, 0.5f, JOPT, IER);
    EXPECT_EQ(IER, 111) << JOPT;
    EXPECT_EQ(A, 1.0f);
    EXPECT_EQ(B, 2.0f);
    EXPECT_EQ(C, 3.0f);
    EXPECT_EQ(D, 4.0f);
  }
  for (INTEGER JOPT : {INTEGER(0), INTEGER(7), INTEGER(-1), INTEGER(10)}) {
    REAL A = 0.25f, B = 0.5f, C = 3.0f;
    INTEGER IER = 0;
    INVBB(A, B, C, 0.5f, JOPT, IER);
    EXPECT_EQ(IER, 112) << JOPT;
    EXPECT_EQ(A, 0.25f);
    EXPECT_EQ(B, 0.5f);
    EXPECT_EQ(C, 3.0f);
  }
  EXPECT_EQ(io_.output, "");
  EXPECT_EQ(io_.error, "");
}

// Problems 7 to 10 check the window as WWPR does, before any line routine.
TEST_F(Solver, LineProblemsRejectAWindowAtOnce) {
  const REAL windows[][2] = {{-1.0f, 1.0f}, {2.0f, 1.0f}, {-1.0e-7f, 0.0f}, {0.5f, -0.5f}};
  for (INTEGER JOPT = 7; JOPT <= 10; ++JOPT) {
    for (const auto& w : windows) {
      REAL A = w[0], B = w[1], C = 1.0f, D = 0.5f;
      INTEGER IER = 0;
      INVWW(A, B, C, D, 0.5f, JOPT, IER);
      EXPECT_EQ(IER, 101) << JOPT << " [" << w[0] << ", " << w[1] << "]";
      EXPECT_EQ(A, w[0]);
      EXPECT_EQ(B, w[1]);
      EXPECT_EQ(C, 1.0f);
      EXPECT_EQ(D, 0.5f);
    }
  }
  EXPECT_EQ(io_.output, "");
  EXPECT_EQ(io_.error, "");
}

// ---------------------------------------------------------------------------
// The end tests.

// The probability at level 0 is exactly 0 where the start rules the event
// out: one-sided from time 0 (or, for the bridge, reaching time 0 or 1), and
// two-sided over every window.
TEST_F(Solver, ZeroProbabilityIsTheLevelZeroWithoutARecord) {
  struct Window {
    REAL A, B;
  };
  for (REAL P : {0.0f, 9.0e-7f, -9.0e-7f}) {
    for (INTEGER JOPT : {INTEGER(1), INTEGER(4)}) {
      for (const Window w : {Window{0.0f, 1.0f}, Window{1.0f, 2.0f}}) {
        if (JOPT == 1 && w.A > 0.0f) continue;  // positive at level 0: below
        REAL A = w.A, B = w.B, C = NaN, D = 0.0f;
        INTEGER IER = -1;
        INVWW(A, B, C, D, P, JOPT, IER);
        EXPECT_EQ(IER, 0) << JOPT << " " << P;
        EXPECT_EQ(C, 0.0f);
      }
      for (const Window w : {Window{0.0f, 0.5f}, Window{0.5f, 1.0f}, Window{0.2f, 0.6f}}) {
        if (JOPT == 1 && w.B < 1.0f && w.A > 0.0f) continue;
        REAL A = w.A, B = w.B, C = NaN;
        INTEGER IER = -1;
        INVBB(A, B, C, P, JOPT, IER);
        EXPECT_EQ(IER, 0) << JOPT << " " << P << " " << w.A << " " << w.B;
        EXPECT_EQ(C, 0.0f);
      }
    }
  }
  EXPECT_EQ(records(), 0);
}

// The argument a problem solves for, as an index into {A, B, C, D}.
int solved_slot(bool bridge, int JOPT) {
  if (!bridge && JOPT >= 7) return JOPT % 2 == 1 ? 2 : 3;
  const int slots[] = {2, 0, 1};  // C for 1 and 4, A for 2 and 5, B for 3 and 6
  return slots[(JOPT - 1) % 3];
}

struct Case {
  const char* name;
  bool bridge;
  INTEGER JOPT;
  REAL A, B, C, D, P;
  REAL X;  // the answer expected, or the error number
};

// Runs the case's solver; returns IER and leaves the arguments in args.
INTEGER solve(const Case& t, REAL (&args)[4]) {
  args[0] = t.A;
  args[1] = t.B;
  args[2] = t.C;
  args[3] = t.D;
  INTEGER IER = 999;
  if (t.bridge) {
    INVBB(args[0], args[1], args[2], t.P, t.JOPT, IER);
  } else {
    INVWW(args[0], args[1], args[2], args[3], t.P, t.JOPT, IER);
  }
  return IER;
}

// A failed solve: the error number of the case, every argument unchanged.
void expect_failure(const Case& t) {
  SCOPED_TRACE(t.name);
  REAL args[4];
  EXPECT_EQ(solve(t, args), INTEGER(t.X));
  // Bit for bit, so that a NaN argument counts as unchanged.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(args[0]), std::bit_cast<std::uint32_t>(t.A));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(args[1]), std::bit_cast<std::uint32_t>(t.B));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(args[2]), std::bit_cast<std::uint32_t>(t.C));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(args[3]), std::bit_cast<std::uint32_t>(t.D));
}

// A P within the tolerance of P1 (and not of P0) returns the end X1 itself;
// when both ends are within it, X0.
TEST_F(Solver, EndsAreAcceptedInTheirOrder) {
  const Case cases[] = {
      {"level, P1 = 1.0", false, 1, 0.0f, 1.0f, NaN, 0.0f, 1.0f, 8.0f},
      {"level, just inside P1", false, 4, 0.0f, 1.0f, NaN, 0.0f, 1.0f - 9.0e-7f, 8.0f},
      {"start, window [B, B]", false, 2, NaN, 2.0f, 1.0f, 0.0f,
       wiener_forward(2, 2.0f, 2.0f, 1.0f, 0.0f), 2.0f},
      {"end, window [A, A]", false, 3, 1.0f, NaN, 1.0f, 0.0f,
       wiener_forward(3, 1.0f, 1.0f, 1.0f, 0.0f), 1.0f},
      {"two-sided end, window [A, A]", false, 6, 0.5f, NaN, 1.0f, 0.0f,
       wiener_forward(6, 0.5f, 0.5f, 1.0f, 0.0f), 0.5f},
      {"line level 8", false, 7, 0.0f, 1.0f, NaN, 0.5f, wiener_forward(7, 0.0f, 1.0f, 8.0f, 0.5f),
       8.0f},
      {"both ends within: X0", false, 8, 0.0f, 1.0f, 5.5f, NaN, 1.0f, 0.0f},
      {"bridge start, window [B, B]", true, 2, NaN, 0.5f, 1.0f, 0.0f,
       bridge_forward(2, 0.5f, 0.5f, 1.0f), 0.5f},
      {"bridge end, window [A, A]", true, 6, 0.25f, NaN, 1.0f, 0.0f,
       bridge_forward(6, 0.25f, 0.25f, 1.0f), 0.25f},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    REAL args[4];
    EXPECT_EQ(solve(t, args), 0);
    EXPECT_EQ(args[solved_slot(t.bridge, t.JOPT)], t.X);
  }
  EXPECT_EQ(records(), 0);
}

// An end is accepted only strictly inside the tolerance, a midpoint also at
// exactly TOL. Near level 0 the probability 2*PHI(u) - 1 is a multiple of
// 2^-23, and P = PM - TOL is then a REAL for PM between 2E-6 and 2.9E-6.
TEST_F(Solver, ToleranceIsStrictAtTheEndsOnly) {
  REAL A = 0.0f, B = 1.5f, C = NaN, D = 0.0f;
  INTEGER IER = -1;
  INVWW(A, B, C, D, TOL, 1, IER);  // |P0 - P| = TOL: not the end 0.0
  EXPECT_EQ(IER, 0);
  EXPECT_GT(C, 0.0f);

  // The k-th midpoint from [0, 8] is 8*2^-k; find one whose probability
  // leaves an exact distance TOL to a REAL P above TOL.
  int k = 0;
  REAL P = 0.0f;
  for (int j = 18; j <= 26 && k == 0; ++j) {
    const REAL PM = wiener_forward(1, A, B, std::ldexp(8.0f, -j), D);
    P = XREAL(PM) - TOL;
    if (P > TOL && XREAL(PM) - P == XREAL(TOL)) k = j;
  }
  ASSERT_NE(k, 0);
  io_.output.clear();
  C = NaN;
  INVWW(A, B, C, D, P, 1, IER);
  EXPECT_EQ(IER, 0);
  EXPECT_EQ(C, std::ldexp(8.0f, -k));
  EXPECT_EQ(records(), k);
}

// Failures after the end evaluations and before any midpoint: the range
// test, and the window checks of the forward routines passed through at once.
// Nothing is changed.
TEST_F(Solver, FailuresBeforeTheFirstMidpointWriteNoRecord) {
  const Case cases[] = {
      {"level 8 reaches only 0.5763", false, 1, 0.0f, 100.0f, 5.0f, 0.0f, 0.9f, 131},
      {"end above 64", false, 3, 1.0f, 5.0f, 1.0f, 0.0f,
       wiener_forward(3, 1.0f, 64.0f, 1.0f, 0.0f) - 0.01f, 131},
      {"two-sided end above 128", false, 6, 1.0f, 5.0f, 10.0f, 0.0f,
       wiener_forward(6, 1.0f, 128.0f, 10.0f, 0.0f) - 0.01f, 131},
      {"negative slope", false, 8, 0.0f, 1.0f, 1.0f, 5.0f, 0.5f, 131},
      {"negative slope, late window", false, 10, 0.5f, 1.5f, 1.0f, 5.0f,
       wiener_forward(10, 0.5f, 1.5f, 1.0f, 0.0f) - 0.01f, 131},
      {"P above 1", false, 4, 0.0f, 1.0f, 5.0f, 0.0f, 1.5f, 131},
      {"P below 0", false, 2, 5.0f, 1.0f, 1.0f, 0.0f, -0.5f, 131},
      {"window start above 64", false, 3, 65.0f, 5.0f, 1.0f, 0.0f, 0.5f, 101},
      {"negative window end", false, 2, 5.0f, -1.0f, 1.0f, 0.0f, 0.5f, 101},
      {"bridge end above 1", true, 3, 0.0f, 5.0f, 1.0f, 0.0f, 0.5f, 132},
      {"bridge P above 1", true, 1, 0.0f, 0.5f, 5.0f, 0.0f, 1.5f, 132},
      {"bridge window start above 1", true, 3, 1.5f, 5.0f, 1.0f, 0.0f, 0.5f, 102},
      {"bridge window end above 1", true, 4, 0.0f, 1.5f, 5.0f, 0.0f, 0.5f, 102},
  };
  for (const Case& t : cases) expect_failure(t);
  EXPECT_EQ(records(), 0);
}

// A quadrature that fails ends the solve with its error number at once,
// midway or at an end; records already written stay, nothing is changed. A
// NaN level or slope makes every error estimate NaN, so each late-window
// quadrature fails: midway for the window start (the ends are windows from 0
// and a single time), at the first end for the lines.
TEST_F(Solver, QuadratureFailuresPassThrough) {
  const Case cases[] = {
      {"WPAB", false, 2, 5.0f, 2.0f, NaN, 0.0f, 0.5f, 121},
      {"WPASAB", false, 5, 5.0f, 2.0f, NaN, 0.0f, 0.5f, 122},
      {"GWPAB", false, 7, 1.0f, 2.0f, 1.0f, NaN, 0.5f, 123},
      {"GWPSAB", false, 9, 1.0f, 2.0f, 1.0f, NaN, 0.5f, 124},
      {"BBAB", true, 2, 5.0f, 0.5f, NaN, 0.0f, 0.5f, 123},
      {"BBASAB", true, 5, 5.0f, 0.5f, NaN, 0.0f, 0.5f, 124},
  };
  for (const Case& t : cases) expect_failure(t);
}

// A failing elementary function inside an evaluation is reported with the
// solver's step in the chain (4: the end X1, 11 = 0xB: a midpoint), and the
// solve goes on with the default result.
TEST_F(Solver, ReportsNameTheStepOfTheEvaluation) {
  const std::string end_step = "Called at INVBB    + 0x00004\r\n";
  REAL A = 0.0f, B = 1.0f, C = NaN;
  INTEGER IER = -1;
  INVBB(A, B, C, 0.5f, 1, IER);  // exp(-128) at the level 8 on [0, 1]
  EXPECT_EQ(IER, 0);
  EXPECT_NEAR(C, 0.5887f, 1.0e-3f);  // 1 - exp(-2*C*C) = 0.5
  ASSERT_GE(io_.error.size(), end_step.size());
  EXPECT_EQ(io_.error.substr(io_.error.size() - end_step.size()), end_step);
  EXPECT_EQ(io_.error.find("Error in "), io_.error.rfind("Error in "));  // one report

  io_.error.clear();
  REAL D = 20.0f;  // exp(-2*C*D) fails at C = 8 and at the midpoints 4, 2, 1 ...
  C = NaN;
  INVWW(A, B, C, D, 0.5f, 7, IER);
  EXPECT_EQ(IER, 0);
  EXPECT_NE(io_.error.find("Called at INVWW    + 0x00004\r\n"), std::string::npos);
  EXPECT_NE(io_.error.find("Called at INVWW    + 0x0000B\r\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Solves that cannot reach the tolerance end, with the argument unchanged.

// One-sided over a window after time 0 the probability at level 0 is
// positive (1/4 on [1, 2] for the Wiener process): a P below it has its root
// at a negative level, outside the interval [0, 8] (131, 132, no record); a P
// within the tolerance of it is level 0; a P just above it a small level.
TEST_F(Solver, RootAtANegativeLevelIsNotInTheInterval) {
  struct Level {
    bool bridge;
    REAL A, B;
  };
  for (const Level l :
       {Level{false, 1.0f, 2.0f}, Level{false, 3.0f, 3.0f}, Level{true, 0.25f, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << l.bridge << " " << l.A << " " << l.B);
    const REAL P0 =
        l.bridge ? bridge_forward(1, l.A, l.B, 0.0f) : wiener_forward(1, l.A, l.B, 0.0f, 0.0f);
    ASSERT_GT(P0, 0.01f);
    const INTEGER range_error = l.bridge ? 132 : 131;
    for (REAL P : {0.0f, 0.01f, P0 - 1.5e-6f}) {
      const Case below{"below", l.bridge, 1, l.A, l.B, 7.0f, 0.0f, P, REAL(range_error)};
      expect_failure(below);
    }
    EXPECT_EQ(records(), 0);
    REAL args[4];
    EXPECT_EQ(solve({"at", l.bridge, 1, l.A, l.B, NaN, 0.0f, P0 + 0.5e-6f, 0.0f}, args), 0);
    EXPECT_EQ(args[2], 0.0f);
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(solve({"above", l.bridge, 1, l.A, l.B, NaN, 0.0f, P0 + 0.01f, 0.0f}, args), 0);
    EXPECT_GT(args[2], 0.0f);
    EXPECT_LT(args[2], 0.1f);
    io_.output.clear();
  }
}

// A P that is not a number passes every comparison of the range test.
TEST_F(Solver, ProbabilityThatIsNotANumberEnds) {
  REAL A = 0.0f, B = 1.0f, C = 7.0f, D = 0.0f;
  INTEGER IER = 0;
  INVWW(A, B, C, D, NaN, 1, IER);
  EXPECT_EQ(IER, 133);
  EXPECT_EQ(C, 7.0f);
  INVBB(A, B, C, NaN, 5, IER);
  EXPECT_EQ(IER, 134);
  EXPECT_EQ(A, 0.0f);
}

// An infinite window end makes the first midpoint infinite as well.
TEST_F(Solver, InfiniteStartingEndEnds) {
  REAL A = 7.0f, B = std::numeric_limits<REAL>::infinity(), C = 1.0f, D = 0.0f;
  INTEGER IER = 0;
  INVWW(A, B, C, D, 0.3f, 2, IER);
  EXPECT_EQ(IER, 133);
  EXPECT_EQ(A, 7.0f);
  EXPECT_EQ(records(), 1);
}

// ---------------------------------------------------------------------------
// Zero-length windows of the line problems are the single time B.

TEST_F(Solver, LineProblemsOnASingleTime) {
  // At t = 2 with C = 1, D = 0.5: (C + D*t)/sqrt(t) = sqrt(2); PHI(sqrt 2) =
  // 0.9213504 below the line, erf(1) = 0.8427008 inside the band.
  const Case cases[] = {
      {"below the line, C", false, 7, 2.0f, 2.0f, NaN, 0.5f, 0.9213504f, 1.0f},
      {"below the line, D", false, 8, 2.0f, 2.0f, 1.0f, NaN, 0.9213504f, 0.5f},
      {"inside the band, C", false, 9, 2.0f, 2.0f, NaN, 0.5f, 0.8427008f, 1.0f},
      {"inside the band, D", false, 10, 2.0f, 2.0f, 1.0f, NaN, 0.8427008f, 0.5f},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    REAL args[4];
    EXPECT_EQ(solve(t, args), 0);
    EXPECT_NEAR(args[solved_slot(false, t.JOPT)], t.X, 1.0e-5f);
  }
  io_.output.clear();
  // The single time 0: W = 0 lies below (inside) every line of positive
  // height C and no other. With C = 1 and the slope solved for, P = 1 is the
  // end X0 and any P below it is out of range. With the level solved for, P
  // is 0 at X0 = 0 and 1 above it: P = 1 is the end X1, and P = 0.5 lies in
  // the jump, which the interval narrows onto until it cannot shrink (133).
  for (INTEGER JOPT : {INTEGER(8), INTEGER(10)}) {
    SCOPED_TRACE(JOPT);
    REAL args[4];
    EXPECT_EQ(solve({"at 1", false, JOPT, 0.0f, -0.0f, 1.0f, 1.0f, 1.0f, 0.0f}, args), 0);
    EXPECT_EQ(args[solved_slot(false, JOPT)], 0.0f);
    EXPECT_EQ(solve({"below 1", false, JOPT, 0.0f, -0.0f, 1.0f, 1.0f, 0.5f, 0.0f}, args), 131);
  }
  EXPECT_EQ(records(), 0);
  for (INTEGER JOPT : {INTEGER(7), INTEGER(9)}) {
    SCOPED_TRACE(JOPT);
    REAL args[4];
    EXPECT_EQ(solve({"at 1", false, JOPT, 0.0f, -0.0f, NaN, 1.0f, 1.0f, 0.0f}, args), 0);
    EXPECT_EQ(args[solved_slot(false, JOPT)], 8.0f);
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(solve({"in the jump", false, JOPT, 0.0f, -0.0f, NaN, 1.0f, 0.5f, 0.0f}, args), 133);
    // 4, 2, 1, ..., 2^-149, and 2^-150, which rounds onto the end 0
    EXPECT_EQ(records(), 153);
    io_.output.clear();
  }
}

// ---------------------------------------------------------------------------
// Forward and inverse agree: the answer's forward probability is within the
// tolerance of P, and near the parameter P was made from.

struct RoundTrip {
  bool bridge;
  INTEGER JOPT;
  REAL A, B, C, D;  // the solved-for one holds the value P is made from
  REAL tolerance;   // on the parameter found
};

TEST_F(Solver, ForwardAndInverseAgree) {
  const RoundTrip cases[] = {
      {false, 1, 0.0f, 2.0f, 1.3f, 0.0f, 1.0e-4f},
      {false, 1, 0.5f, 2.0f, 1.3f, 0.0f, 1.0e-4f},
      {false, 2, 0.3f, 2.0f, 1.0f, 0.0f, 1.0e-3f},
      {false, 3, 0.0f, 3.7f, 1.5f, 0.0f, 1.0e-3f},
      {false, 3, 1.0f, 3.7f, 1.5f, 0.0f, 1.0e-3f},
      {false, 4, 0.0f, 1.0f, 1.7f, 0.0f, 1.0e-4f},
      {false, 5, 0.5f, 1.5f, 1.5f, 0.0f, 1.0e-3f},
      {false, 6, 0.5f, 2.25f, 2.0f, 0.0f, 1.0e-3f},
      {false, 7, 0.0f, 1.0f, 0.8f, 0.5f, 1.0e-4f},
      {false, 7, 0.5f, 1.5f, 0.8f, 0.5f, 1.0e-4f},
      {false, 8, 0.0f, 1.0f, 0.8f, 0.6f, 1.0e-3f},
      {false, 8, 0.5f, 1.5f, 0.8f, 0.6f, 1.0e-3f},
      {false, 9, 0.0f, 1.0f, 1.2f, 0.5f, 1.0e-4f},
      {false, 9, 0.0f, 1.0f, 0.5f, 0.5f, 1.0e-4f},  // P below the series' 0.383 at C = 0
      {false, 9, 0.5f, 1.5f, 1.2f, 0.5f, 1.0e-4f},
      {false, 10, 0.0f, 1.0f, 1.0f, 0.5f, 1.0e-3f},
      {false, 10, 0.5f, 1.5f, 1.0f, 0.5f, 1.0e-3f},
      {true, 1, 0.0f, 0.5f, 0.6f, 0.0f, 1.0e-4f},
      {true, 1, 0.2f, 0.7f, 0.6f, 0.0f, 1.0e-4f},
      {true, 2, 0.3f, 0.8f, 0.7f, 0.0f, 1.0e-3f},
      {true, 3, 0.2f, 0.6f, 0.7f, 0.0f, 1.0e-3f},
      {true, 4, 0.0f, 1.0f, 1.0f, 0.0f, 1.0e-4f},
      {true, 5, 0.2f, 0.7f, 0.8f, 0.0f, 1.0e-3f},
      {true, 6, 0.0f, 0.6f, 0.9f, 0.0f, 1.0e-3f},
  };
  for (const RoundTrip& t : cases) {
    SCOPED_TRACE(::testing::Message() << (t.bridge ? "INVBB " : "INVWW ") << t.JOPT << " A=" << t.A
                                      << " B=" << t.B << " C=" << t.C << " D=" << t.D);
    REAL A = t.A, B = t.B, C = t.C, D = t.D;
    REAL* args[] = {&A, &B, &C, &D};
    REAL& X = *args[solved_slot(t.bridge, t.JOPT)];
    const REAL target = X;
    const REAL P = t.bridge ? bridge_forward(t.JOPT, A, B, C) : wiener_forward(t.JOPT, A, B, C, D);
    X = NaN;  // never read
    INTEGER IER = 999;
    if (t.bridge) {
      INVBB(A, B, C, P, t.JOPT, IER);
    } else {
      INVWW(A, B, C, D, P, t.JOPT, IER);
    }
    ASSERT_EQ(IER, 0);
    EXPECT_NEAR(X, target, t.tolerance);
    const REAL PX = t.bridge ? bridge_forward(t.JOPT, A, B, C) : wiener_forward(t.JOPT, A, B, C, D);
    EXPECT_LE(std::fabs(XREAL(PX) - P), TOL);
  }
}

}  // namespace
}  // namespace bcross
