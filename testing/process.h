// Runs a built program as a child with its three streams on pipes, for the
// end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace bcross::testing {

struct Outcome {
  std::string out, err;
  int status = -1;  // the exit status, or 1000 + the signal that ended it
  bool timed_out = false;
};

// Runs `exe` with `args`, feeding `input` on standard input and closing it.
// With `break_after`, standard input stays open and the child is sent SIGINT
// once its standard output ends with those bytes.
Outcome run_program(const char* exe, const std::vector<std::string>& args, const std::string& input,
                    const std::string* break_after = nullptr, int limit_seconds = 120);

}  // namespace bcross::testing
