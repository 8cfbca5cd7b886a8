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

// Where the child's standard output goes: a pipe read into Outcome::out,
// /dev/full (every write fails with ENOSPC), nowhere (the descriptor closed:
// EBADF), or a pipe whose reader has gone, with SIGPIPE ignored (EPIPE).
enum class StandardOutput { kPipe, kFull, kClosed, kReaderGone };

// Runs `exe` with `args`, feeding `input` on standard input and closing it.
// With `break_after`, standard input stays open and the child is sent SIGINT
// once its standard output ends with those bytes.
Outcome run_program(const char* exe, const std::vector<std::string>& args, const std::string& input,
                    const std::string* break_after = nullptr, int limit_seconds = 120,
                    StandardOutput where = StandardOutput::kPipe);

}  // namespace bcross::testing
