#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "console/records.h"

namespace bcross {
namespace {

// A terminal that feeds given input and records both streams; an ending
// throws, so that the test sees it.
struct Ended {
  int status;
};

struct Capture {
  std::string input;
  std::size_t next = 0;
  std::string out, err;
};

std::size_t capture_read(void* c, char* buffer, std::size_t n) {
  auto& cap = *static_cast<Capture*>(c);
  std::size_t k = std::min(n, cap.input.size() - cap.next);
  cap.input.copy(buffer, k, cap.next);
  cap.next += k;
  return k;
}
void capture_out(void* c, const char* b, std::size_t n) { static_cast<Capture*>(c)->out.append(b, n); }
void capture_err(void* c, const char* b, std::size_t n) { static_cast<Capture*>(c)->err.append(b, n); }
void capture_finish(void*, int status) { throw Ended{status}; }

class Records : public ::testing::Test {
 protected:
  void SetUp() override { use_terminal(&terminal_); }
  void TearDown() override { use_terminal(nullptr); }
  Capture cap_;
  Terminal terminal_{capture_read, capture_out, capture_err, capture_finish, &cap_};
  const ConsoleSinks sinks_;  // the engine's reports on the error stream
};

TEST_F(Records, CarriageControlSelectsTheLineMovement) {
  write_record(" A");
  write_record("0B");
  write_record("1C");
  write_record("+D");
  write_record("xE");
  write_record("");
  EXPECT_EQ(cap_.out, "\r\nA\r\n\r\nB\f\rC\rD\r\nE\r\n");
}

TEST_F(Records, TextWithFields) {
  write_record(" ERROR OCCURS, ERROR NUMBER = ", INTEGER{101});
  write_record(" GIVEN PARAMETERS, PROBABILITY = ", 0.5f);
  write_progress(INTEGER{7});
  EXPECT_EQ(cap_.out,
            "\r\nERROR OCCURS, ERROR NUMBER = 101"
            "\r\nGIVEN PARAMETERS, PROBABILITY =     0.500000"
            "\r THE COMPUTATIONS ARE IN PROGRESS, ITERATION NO. =    7");
}

TEST_F(Records, EveryEndingEndsThePendingLine) {
  write_record(" PROMPT");
  try {
    stop_run();
  } catch (Ended e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_EQ(cap_.out, "\r\nPROMPT\r\n");
  EXPECT_EQ(cap_.err, "\r\nExecution terminated : 0\r\n");
}

TEST_F(Records, NoLineEndWithoutOutput) {
  try {
    stop_run();
  } catch (Ended) {
  }
  EXPECT_EQ(cap_.out, "");
}

TEST_F(Records, LinesEndAtCrOrLf) {
  cap_.input = "1\r\n2\n3\r4\r\r\n5";
  Routine r{"BPMAIN"};
  for (int expected : {1, 2, 3, 4, 0, 5}) EXPECT_EQ(read_integer(1, 1), expected);
}

TEST_F(Records, ReportOfAFailedReadNamesTheChain) {
  cap_.input = "x\n";
  Routine main{"BPMAIN"};
  main.at(6);
  Routine dialog{"WWIN"};
  try {
    read_real(3);
    FAIL();
  } catch (Ended e) {
    EXPECT_EQ(e.status, 255);
  }
  EXPECT_EQ(cap_.err, "\r\nError at line 3 in WWIN      Error number 2519\r\nCalled at BPMAIN   + 0x00006\r\n");
}

TEST_F(Records, EndOfInputAndOverlongLines) {
  struct Case {
    std::string input;
    int number;
  } cases[] = {{"", -1}, {"\x1a\n", -1}, {"\x1a", -1}, {std::string(1025, '1') + "\n", 3024},
               {std::string(5000, ' '), 3024}};
  for (const auto& c : cases) {
    use_terminal(&terminal_);
    cap_ = Capture{};
    cap_.input = c.input;
    Routine main{"BPMAIN"};
    try {
      read_integer(1, 4);
      FAIL();
    } catch (Ended e) {
      EXPECT_EQ(e.status, 255);
    }
    EXPECT_EQ(cap_.err, "\r\nError at line 4 in BPMAIN    Error number " + std::to_string(c.number) + "\r\n");
  }
}

TEST_F(Records, ALineOf1024CharactersIsRead) {
  cap_.input = std::string(1024, '7') + "\n";
  Routine main{"BPMAIN"};
  EXPECT_EQ(read_integer(1, 4), 7);
}

TEST_F(Records, FailedFunctionReportsAndGoesOn) {
  Routine outer{"WWAS"};
  outer.at(3);
  Routine inner{"WPAS0B"};
  inner.at(3);
  EXPECT_EQ(EXP(-123.4L), 0.0L);
  EXPECT_EQ(cap_.err,
            "\r\nError in EXP       Error number 1008\r\n"
            "Called at WPAS0B   + 0x00003\r\n"
            "Called at WWAS     + 0x00003\r\n");
}

TEST_F(Records, ElementaryFunctionsAtTheirLimits) {
  const XREAL inf = std::numeric_limits<XREAL>::infinity();
  const XREAL limit = 88.72284f;
  EXPECT_EQ(EXP(0), 1.0L);
  EXPECT_EQ(EXP(std::nextafter(limit, 0.0L)), std::exp(std::nextafter(limit, 0.0L)));
  EXPECT_EQ(cap_.err, "");
  EXPECT_EQ(EXP(limit), inf);
  EXPECT_EQ(EXP(-limit), 0.0L);
  EXPECT_EQ(EXP(-inf), 0.0L);
  EXPECT_TRUE(std::isnan(EXP(std::numeric_limits<XREAL>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(LOG(0)));
  EXPECT_TRUE(std::isnan(LOG(-1)));
  EXPECT_TRUE(std::isnan(LOG(inf)));
  EXPECT_TRUE(std::isnan(SQRT(-1)));
  EXPECT_EQ(SQRT(inf), inf);
  std::size_t reports = 0;
  for (std::size_t at = cap_.err.find("Error in"); at != std::string::npos; at = cap_.err.find("Error in", at + 1))
    ++reports;
  EXPECT_EQ(reports, 9u);
  cap_.err.clear();
  EXPECT_EQ(SQRT(-0.0L), 0.0L);
  EXPECT_FALSE(std::signbit(SQRT(-0.0L)));
  EXPECT_EQ(LOG(1), 0.0L);
  EXPECT_EQ(cap_.err, "");
}

// 88.72284 is the first REAL above the logarithm of the largest REAL.
TEST(ExpLimit, IsTheFirstRealAboveLnOfTheLargestReal) {
  const float limit = 88.72284f;
  EXPECT_GT(XREAL(limit), std::log(XREAL(std::numeric_limits<float>::max())));
  EXPECT_LT(XREAL(std::nextafter(limit, 0.0f)), std::log(XREAL(std::numeric_limits<float>::max())));
}

TEST_F(Records, PowerFailuresAndDefaults) {
  const XREAL inf = std::numeric_limits<XREAL>::infinity();
  const XREAL nan = std::numeric_limits<XREAL>::quiet_NaN();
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
    cap_.err.clear();
    EXPECT_EQ(POWER(c.x, c.y), c.result) << c.x << "**" << c.y;
    EXPECT_EQ(!cap_.err.empty(), c.fails) << c.x << "**" << c.y;
  }
  EXPECT_TRUE(std::isnan(POWER(-2, 0.5L)));
  EXPECT_TRUE(std::isnan(POWER(nan, 1)));
  EXPECT_TRUE(std::isnan(POWER(2, nan)));
  EXPECT_NE(cap_.err.find("Error in POWER     Error number 1230"), std::string::npos);
}

}  // namespace
}  // namespace bcross
