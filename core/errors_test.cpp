// The error table: numbers in increasing order, each with a meaning, and the
// README's table of error numbers in step with it.
#include "core/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace bcross {
namespace {

TEST(ErrorTable, IncreasingNumbersWithMeanings) {
  int last = 0;
  for (const ErrorEntry& e : kErrorTable) {
    EXPECT_GT(e.number, last);
    last = e.number;
    ASSERT_NE(e.meaning, nullptr);
    EXPECT_STRNE(e.meaning, "");
    EXPECT_EQ(error_meaning(e.number), e.meaning);
  }
  EXPECT_EQ(error_meaning(0), nullptr);
  EXPECT_EQ(error_meaning(125), nullptr);
}

TEST(ErrorTable, TheReadmeShowsEveryNumberWithItsMeaning) {
  const char* top = std::getenv("BCROSS_SOURCE_DIR");
  ASSERT_NE(top, nullptr) << "BCROSS_SOURCE_DIR names the source tree";
  std::ifstream readme(std::string(top) + "/README.md");
  ASSERT_TRUE(readme) << "README.md";
  std::map<int, std::string> shown;
  const std::regex row(R"(^\| (\d{3}) \| (.*) \|$)");
  for (std::string line; std::getline(readme, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row)) {
      EXPECT_TRUE(shown.emplace(std::stoi(m[1]), m[2]).second) << "shown twice: " << m[1];
    }
  }
  for (const ErrorEntry& e : kErrorTable) {
    const auto it = shown.find(e.number);
    ASSERT_NE(it, shown.end()) << e.number << " is missing from the README";
    EXPECT_EQ(it->second, e.meaning) << e.number;
    shown.erase(it);
  }
  for (const auto& [number, meaning] : shown) ADD_FAILURE() << number << " is not an error number";
}

}  // namespace
}  // namespace bcross
