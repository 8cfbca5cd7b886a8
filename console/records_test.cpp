/*
 * Compares, byte for byte, what the console's record functions send to a capturing terminal. The
 * tests write records or supply input for a read, then check the captured output and error text. A
 * call that ends the run arrives here as an Ended exception with the exit status, so a test can
 * catch it and still inspect the text. Routine objects are placed on the chain first where a
 * report is expected to name them.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "console/records.h"
#include "testing/terminal.h"

namespace bcross {
namespace {

using testing_support::Ended;

class Records : public ::testing::Test {
 protected:
  testing_support::CapturingTerminal io_;
};

TEST_F(Records, CarriageControlSelectsTheLineMovement) {
  // The first character moves the line and is not printed: "0B" gives two line ends before B, "1C"
  // a form feed and "+D" a bare carriage return. The unknown control in "xE" acts like a blank.
  write_record(" A");
  write_record("0B");
  write_record("1C");
  write_record("+D");
  write_record("xE");
  write_record("");
  EXPECT_EQ(io_.out, "\r\nA\r\n\r\nB\f\rC\rD\r\nE\r\n");
}

TEST_F(Records, TextWithFields) {
  write_record(" ERROR OCCURS, ERROR NUMBER = ", INTEGER{101});
  write_record(" GIVEN PARAMETERS, PROBABILITY = ", 0.5f);
  write_progress(INTEGER{7});
  // The real fills 12 columns with six decimals, so 0.5 gets four blanks in front. Progress starts
  // with a bare carriage return, which puts it over the current line.
  EXPECT_EQ(io_.out,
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
  // A record leaves its line open, so the ending has to supply the closing line end.
  EXPECT_EQ(io_.out, "\r\nPROMPT\r\n");
  EXPECT_EQ(io_.err, "\r\nExecution terminated : 0\r\n");
}

TEST_F(Records, NoLineEndWithoutOutput) {
  try {
    stop_run();
  } catch (Ended) {
  }
  EXPECT_EQ(io_.out, "");
}

TEST_F(Records, LinesEndAtCrOrLf) {
  io_.input = "1\r\n2\n3\r4\r\r\n5";
  Routine r{"BPMAIN"};
  // CR LF counts as one line end, so the lone CR after 4 is followed by an empty line, which reads
  // as 0. The final 5 needs no line end.
  for (int expected : {1, 2, 3, 4, 0, 5}) EXPECT_EQ(read_integer(1, 1), expected);
}

TEST_F(Records, ReportOfAFailedReadNamesTheChain) {
  io_.input = "x\n";
  Routine main{"BPMAIN"};
  main.at(6);
  Routine dialog{"WWIN"};
  try {
    read_real(3);
    FAIL();
  } catch (Ended e) {
    EXPECT_EQ(e.status, 255);
  }
  // The routine that issued the read appears in the first line with step 3; the "Called at" lines
  // begin with its caller.
  EXPECT_EQ(
      io_.err,
      "\r\nError at line 3 in WWIN      Error number 2519\r\nCalled at BPMAIN   + 0x00006\r\n");
}

TEST_F(Records, EndOfInputAndOverlongLines) {
  struct Case {
    std::string input;
    // The limit is 1024 characters, blanks included, whether or not a line end follows. The
    // character 0x1A counts as end of input.
    int number;
  } cases[] = {{"", -1},
               {"\x1a\n", -1},
               {"\x1a", -1},
               {std::string(1025, '1') + "\n", 3024},
               {std::string(5000, ' '), 3024}};
  for (const auto& c : cases) {
    io_.restart(c.input);
    // Declared inside the loop so that each case has a single frame; one left over would add a
    // "Called at" line.
    Routine main{"BPMAIN"};
    try {
      read_integer(1, 4);
      FAIL();
    } catch (Ended e) {
      EXPECT_EQ(e.status, 255);
    }
    EXPECT_EQ(io_.err,
              "\r\nError at line 4 in BPMAIN    Error number " + std::to_string(c.number) + "\r\n");
  }
}

TEST_F(Records, ALineOf1024CharactersIsRead) {
  io_.input = std::string(1024, '7') + "\n";
  Routine main{"BPMAIN"};
  // A field width of 1 takes just the first of the 1024 sevens.
  EXPECT_EQ(read_integer(1, 4), 7);
}

// The console's sinks: a report of the engine goes to the error stream.
TEST_F(Records, FailedFunctionReportsAndGoesOn) {
  Routine outer{"WWAS"};
  outer.at(3);
  Routine inner{"WPAS0B"};
  inner.at(3);
  EXPECT_EQ(EXP(-123.4L), 0.0L);
  // EXP pushes no frame of its own, so its direct caller WPAS0B is the first "Called at" line.
  EXPECT_EQ(io_.err,
            "\r\nError in EXP       Error number 1008\r\n"
            "Called at WPAS0B   + 0x00003\r\n"
            "Called at WWAS     + 0x00003\r\n");
}

}  // namespace
}  // namespace bcross
