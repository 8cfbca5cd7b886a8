// End-to-end console tests. Every folder under tests/e2e holds one run:
//   in      the bytes given on standard input
//   out     the bytes expected on standard output
//   err     the bytes expected on standard error
//   status  the expected exit status (decimal)
//   break   optional: standard input stays open, and once standard output ends
//           with these bytes the run is sent SIGINT (CTRL-BREAK)
// The program is run as built and compared byte for byte.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/process.h"

namespace {

namespace fs = std::filesystem;
using bcross::testing::Outcome;
using bcross::testing::run_program;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(BCROSS_FIXTURES))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Shows CR, LF and the other control bytes, so that a difference can be read.
std::string visible(const std::string& s) {
  std::string v;
  for (unsigned char c : s) {
    if (c == '\r')
      v += "\\r";
    else if (c == '\n')
      v += "\\n\n";
    else if (c < 32 || c > 126)
      v += "\\x" + std::to_string(c);
    else
      v += static_cast<char>(c);
  }
  return v;
}

class Console : public ::testing::TestWithParam<std::string> {};

TEST_P(Console, MatchesFixtureByteForByte) {
  fs::path dir = fs::path(BCROSS_FIXTURES) / GetParam();
  std::string break_after;
  bool with_break = fs::exists(dir / "break");
  if (with_break) break_after = slurp(dir / "break");
  const Outcome run =
      run_program(BCROSS_EXE, {}, slurp(dir / "in"), with_break ? &break_after : nullptr, 60);
  ASSERT_FALSE(run.timed_out) << "the run did not end";
  EXPECT_EQ(visible(run.out), visible(slurp(dir / "out")));
  EXPECT_EQ(visible(run.err), visible(slurp(dir / "err")));
  EXPECT_EQ(run.status, std::stoi(slurp(dir / "status")));
}

// Output that cannot be written ends the run at the first failed write, with
// a status of its own and the reason on the error stream; the banner alone is
// enough to see it.
TEST(ConsoleOutput, LostOutputEndsTheRunWithItsOwnStatus) {
  using bcross::testing::StandardOutput;
  const struct {
    StandardOutput where;
    const char* reason;
  } cases[] = {{StandardOutput::kFull, "No space left on device"},
               {StandardOutput::kClosed, "Bad file descriptor"},
               {StandardOutput::kReaderGone, "Broken pipe"}};
  for (const auto& c : cases) {
    const Outcome run = run_program(BCROSS_EXE, {}, "1\n0\n1\n0\n1\nN\n5\n", nullptr, 60, c.where);
    EXPECT_EQ(run.status, 253) << c.reason;
    EXPECT_EQ(run.err, std::string("\r\nOutput could not be written: ") + c.reason + "\r\n");
  }
}

// A non-blocking standard output whose reader is slow (EAGAIN once the pipe
// is full) ended the run with 253 after 64 KiB, and a non-blocking standard
// input with nothing in it yet read as the end of input: the run waits for
// either instead, and its bytes are those of a run on ordinary pipes.
TEST(ConsoleOutput, NonBlockingStreamsAreWaitedFor) {
  std::string input = "1\n0\n1\n0\n1\n";
  for (int i = 0; i < 1000; ++i) input += "Y\n0\n1\n0\n1\n";  // some 300 KB of records
  input += "N\n5\n";
  const Outcome plain = run_program(BCROSS_EXE, {}, input, nullptr, 60);
  ASSERT_EQ(plain.status, 0);
  ASSERT_GT(plain.out.size(), std::size_t(4) << 16);
  for (const auto& c : bcross::testing::kNonBlockingStreams) {
    const Outcome run = run_program(BCROSS_EXE, {}, input, nullptr, 60, c.where, c.from);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == plain.out) << run.out.size() << " of " << plain.out.size();
    EXPECT_EQ(run.err, plain.err);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Console, ::testing::ValuesIn(fixture_names()),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
