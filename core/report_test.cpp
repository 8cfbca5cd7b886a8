// The pieces of a report: numbers, names padded to 8 characters, and the
// "Called at" lines with their five hexadecimal digits.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/report.h"
#include "core/routine.h"

namespace bcross {
namespace {

// LONG_MIN is the case whose magnitude does not fit in a long. The two extreme texts presuppose a
// 64-bit long.
TEST(ReportText, Numbers) {
  const struct {
    long n;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {-1, "-1"},
               {1008, "1008"},
               {-32768, "-32768"},
               {LONG_MAX, "9223372036854775807"},
               {LONG_MIN, "-9223372036854775808"}};
  for (const auto& c : cases) {
    ReportText r;
    r.add_number(c.n);
    EXPECT_EQ(r.view(), c.text);
  }
}

// The nine-character name lies between the two limits and must come out unchanged, while the 26
// letters lose their last two.
TEST(ReportText, NamesArePaddedToEightAndCutAt24) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {{"", "        "},
               {"EXP", "EXP     "},
               {"BPMAIN78", "BPMAIN78"},
               {"NINE12345", "NINE12345"},
               {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWX"}};
  for (const auto& c : cases) {
    ReportText r;
    r.add_name(c.name);
    EXPECT_EQ(r.view(), c.text);
  }
}

TEST(ReportText, CallsFromTheGivenFrameOutwards) {
  // Starts from an empty chain, so the two frames below have the indices 0 and 1 and no others are
  // listed.
  reset_routines();
  Routine outer{"BPMAIN"};
  outer.at(6);
  Routine inner{"WWIN"};
  // Five different digits reveal a wrong digit order; the step 6 above checks the leading zeros.
  inner.at(0xABCDE);
  ReportText r;
  r.add_calls(innermost_routine());
  EXPECT_EQ(r.view(),
            "Called at WWIN     + 0xABCDE\r\n"
            "Called at BPMAIN   + 0x00006\r\n");
}

}  // namespace
}  // namespace bcross
