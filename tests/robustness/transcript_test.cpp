// The checkers of the soak run and the dialog fuzz target: they must accept
// what the console writes and reject what it must never write.
#include <gtest/gtest.h>

#include "testing/reference_fields.h"
#include "tests/robustness/transcript.h"

namespace bcross::reference {
namespace {

// The fixed shape is 12 characters with six decimals, or one fill character repeated throughout.
// Negative zero, surplus leading zeros and mixed fills are refused.
TEST(Checkers, OutputFieldShapes) {
  for (const char* good :
       {"    0.500000", "   -0.007813", "99999.000000", "-9999.000000", "************",
        "????????????", "++++++++++++", "------------", "    1.000000"})
    EXPECT_TRUE(well_formed_fixed(good)) << good;
  for (const char* bad : {"   -0.000000", "   00.500000", "  0.5000000", "0.500000", "    0.50000x",
                          "-99999.00000", "***********?", "    .5000000"})
    EXPECT_FALSE(well_formed_fixed(bad)) << bad;
  // A blank-padded zero is a valid integer here; check_output refuses it separately for an error
  // number.
  for (const char* good : {"101", "  7", " -1", "***", "*****", "32767", "  0"})
    EXPECT_TRUE(well_formed_integer(good)) << good;
  for (const char* bad : {" -0", "007", " 1 ", "", "**1", "1-"})
    EXPECT_FALSE(well_formed_integer(bad)) << bad;
}

TEST(Checkers, ErrorStream) {
  // Names are padded to eight characters, and the separator's own blanks follow.
  const std::string failure =
      "\r\nError in EXP       Error number 1008\r\nCalled at WPAS0B   + 0x00003\r\nCalled at WWAS  "
      "   + 0x00003\r\n";
  const std::string stop = "\r\nExecution terminated : 0\r\n";
  // The ending is not the last line here: a call line comes after it.
  const std::string input =
      "\r\nError at line 3 in WWIN      Error number 2519\r\nCalled at BPMAIN   + 0x00006\r\n";
  EXPECT_EQ(check_errors(failure + stop, 0), "");
  EXPECT_EQ(check_errors(failure + input, 255), "");
  EXPECT_EQ(check_errors("\r\nExecution terminated because of CTRL-BREAK\r\n", 254), "");
  EXPECT_NE(check_errors(failure + stop, 255), "");  // status and ending disagree
  EXPECT_NE(check_errors(stop + input, 255), "");    // two endings
  EXPECT_NE(check_errors(failure, 0), "");           // no ending
  // Foreign text fails even though the ending and status agree.
  EXPECT_NE(check_errors("==1==ERROR: AddressSanitizer: heap-buffer-overflow\r\n" + stop, 0), "");
  EXPECT_NE(check_errors("\r\nError in exp       Error number 1008\r\n" + stop, 0), "");
  // The line has the right form, but 77 is not among the accepted numbers, so it counts as neither
  // an ending nor a report.
  EXPECT_NE(check_errors("\r\nError at line 3 in WWIN      Error number 77\r\n", 255), "");
  EXPECT_NE(check_errors("\r\nExecution terminated : 0", 0), "");  // no final line end
}

TEST(Checkers, OutputRecords) {
  // The label takes one blank after the equals sign, which leaves four blanks and eight
  // characters, the full width of 12.
  EXPECT_EQ(check_output("\r\nGIVEN PARAMETERS, PROBABILITY =     0.577980\r\nERROR OCCURS, ERROR "
                         "NUMBER = 121\r\n"),
            "");
  // This label ends at the equals sign, so its five characters are three blanks and 12.
  EXPECT_EQ(check_output("\r THE COMPUTATIONS ARE IN PROGRESS, ITERATION NO. =   12\r\n"), "");
  // Only nine characters remain after the label, so the width test fails although the number
  // itself reads well.
  EXPECT_NE(check_output("\r\nGIVEN PARAMETERS, PROBABILITY =  0.577980\r\n"), "");
  EXPECT_NE(check_output("\r\nERROR OCCURS, ERROR NUMBER =   0\r\n"), "");
  EXPECT_NE(check_output("\r\nENTER OPTION (1-5)"), "");  // the last line left open
}

}  // namespace
}  // namespace bcross::reference
