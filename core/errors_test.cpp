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
  // The rows "| NNN | meaning |" of the table, and "| NNN, double precision | meaning |"
  // for the double-precision engine's own meaning of a number.
  std::map<std::string, std::string> shown;
  for (std::string line; std::getline(readme, line);) {
    const bool row = line.size() > 10 && line.compare(0, 2, "| ") == 0 &&
                     std::isdigit(static_cast<unsigned char>(line[2])) &&
                     std::isdigit(static_cast<unsigned char>(line[3])) &&
                     std::isdigit(static_cast<unsigned char>(line[4])) &&
                     line.compare(line.size() - 2, 2, " |") == 0;
    if (!row) continue;
    const std::size_t bar = line.find(" | ", 5);
    ASSERT_NE(bar, std::string::npos) << line;
    const std::string key = line.substr(2, bar - 2);
    const std::string meaning = line.substr(bar + 3, line.size() - 2 - (bar + 3));
    EXPECT_TRUE(shown.emplace(key, meaning).second) << "shown twice: " << key;
  }
  auto expect_row = [&](const std::string& key, const char* meaning) {
    const auto it = shown.find(key);
    ASSERT_NE(it, shown.end()) << key << " is missing from the README";
    EXPECT_EQ(it->second, meaning) << key;
    shown.erase(it);
  };
  for (const ErrorEntry& e : kErrorTable) {
    expect_row(std::to_string(e.number), e.meaning);
    if (e.precise_meaning)
      expect_row(std::to_string(e.number) + ", double precision", e.precise_meaning);
  }
  for (const auto& [key, meaning] : shown) ADD_FAILURE() << key << " is not an error number";
}

}  // namespace
}  // namespace bcross
