// Both manual pages list every error number the engine gives, each as a
// ".B number" line followed by the meaning the programs print.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "api/vocabulary.h"
#include "core/errors.h"

namespace bcross {
namespace {

std::string page(const char* name) {
  std::ifstream in(std::string(BCROSS_MAN_DIR) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ManPages, ExplainEveryErrorNumberWithItsMeaning) {
  for (const char* name : {"bcross.1", "bcross-calc.1"}) {
    const std::string text = page(name);
    ASSERT_FALSE(text.empty()) << name;
    for (const ErrorEntry& e : kErrorTable) {
      // the library's own: neither program gives them
      if (e.number == kUnavailable || e.number == kCancelled || e.number == kCurveRange ||
          e.number == kException)
        continue;
      // the general problem's, the first passage's and curved boundaries': bcross-calc's
      // commands only
      const bool general =
          e.number == kPinnedWindow || (e.number >= kNoLine && e.number <= kGeneralRange) ||
          e.number == kFirstPassage || e.number == kCurveInput || e.number == kCurveTolerance;
      if (general && std::string(name) == "bcross.1") continue;
      const std::string entry = "\n.B " + std::to_string(e.number) + "\n" + e.meaning + "\n";
      EXPECT_NE(text.find(entry), std::string::npos) << name << " lacks " << e.number;
      // the double-precision engine's own meaning, for the calculator
      if (e.precise_meaning && std::string(name) == "bcross-calc.1") {
        const std::string precise =
            entry + ".br\ndouble-precision engine: " + e.precise_meaning + "\n";
        EXPECT_NE(text.find(precise), std::string::npos) << name << " lacks " << e.number;
      }
    }
  }
}

TEST(ManPages, TheCalculatorsPageNamesEveryKindOfTheTable) {
  const std::string text = page("bcross-calc.1");
  for (const KindEntry& k : kKindTable)
    EXPECT_NE(text.find(std::string("\n.B ") + k.name + "\n"), std::string::npos) << k.name;
}

}  // namespace
}  // namespace bcross
