// Runs a built program as a child with its three streams on pipes, for the
// end-to-end tests.
#pragma once

#include <cstddef>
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
// EBADF), a pipe whose reader has gone, with SIGPIPE ignored (EPIPE), or a
// non-blocking pipe with a slow reader (EAGAIN once the pipe is full: the
// first read after kSlowStartMilliseconds, then at most 4 KiB a millisecond).
enum class StandardOutput { kPipe, kFull, kClosed, kReaderGone, kSlowNonBlocking };

// Where the child's standard input comes from: a pipe, or a non-blocking
// pipe that stays empty (EAGAIN) for kSlowStartMilliseconds before the input
// is written.
enum class StandardInput { kPipe, kSlowNonBlocking };
inline constexpr int kSlowStartMilliseconds = 300;

// The runs a program must take in its stride, each giving the bytes of ordinary
// pipes: a slow reader of a non-blocking output, a non-blocking input late in
// coming, and both.
struct Streams {
  StandardOutput where;
  StandardInput from;
};
inline constexpr Streams kNonBlockingStreams[] = {
    {StandardOutput::kSlowNonBlocking, StandardInput::kPipe},
    {StandardOutput::kPipe, StandardInput::kSlowNonBlocking},
    {StandardOutput::kSlowNonBlocking, StandardInput::kSlowNonBlocking}};

// A signal for the child once its standard output holds `after` bytes.
struct Signal {
  int number;
  std::size_t after;
};

// Runs `exe` with `args`, feeding `input` on standard input and closing it.
// With `break_after`, standard input stays open and the child is sent SIGINT
// once its standard output ends with those bytes; with `signal`, standard
// input stays open too, and the signal is sent once.
Outcome run_program(const char* exe, const std::vector<std::string>& args, const std::string& input,
                    const std::string* break_after = nullptr, int limit_seconds = 120,
                    StandardOutput where = StandardOutput::kPipe,
                    StandardInput from = StandardInput::kPipe, const Signal* signal = nullptr);

}  // namespace bcross::testing
