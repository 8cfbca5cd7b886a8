// The error table: numbers in increasing order, each with a meaning, and the
// README's table of error numbers in step with it.
#include "core/errors.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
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
  // The rows "| NNN | meaning |" of the table.
  std::map<int, std::string> shown;
  for (std::string line; std::getline(readme, line);) {
    const bool row = line.size() > 10 && line.compare(0, 2, "| ") == 0 &&
                     std::isdigit(static_cast<unsigned char>(line[2])) &&
                     std::isdigit(static_cast<unsigned char>(line[3])) &&
                     std::isdigit(static_cast<unsigned char>(line[4])) &&
                     line.compare(5, 3, " | ") == 0 && line.compare(line.size() - 2, 2, " |") == 0;
    if (!row) continue;
    const int number = std::stoi(line.substr(2, 3));
    const std::string meaning = line.substr(8, line.size() - 10);
    EXPECT_TRUE(shown.emplace(number, meaning).second) << "shown twice: " << number;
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
