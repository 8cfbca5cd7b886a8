// The cases of a calculator's end-to-end test: the command line, then the
// standard output, standard error and exit status expected byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "testing/process.h"

namespace bcross::testing {

struct CalcCase {
  std::vector<std::string> args;
  std::string out, err;
  int status;
};

// Runs each case's command line and compares its three results.
inline void expect_calc_cases(const char* program, std::span<const CalcCase> cases) {
  for (const CalcCase& c : cases) {
    const auto r = run_program(program, c.args, "");
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(r.out, c.out) << line;
    EXPECT_EQ(r.err, c.err) << line;
    EXPECT_EQ(r.status, c.status) << line;
  }
}

}  // namespace bcross::testing
