// For console tests and fuzzing: a terminal that feeds a given input, handed
// over in chunks of at most `chunk` bytes (so that line ends can fall on every
// boundary of the console's input buffer), and keeps both output streams; an
// ending throws Ended, so that a run ends without the process exiting. The
// engine's reports reach `err` as the console writes them. Installed for the
// lifetime of the object.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

#include "console/records.h"

namespace bcross::testing_support {

struct Ended {
  int status;
};

class CapturingTerminal {
 public:
  explicit CapturingTerminal(std::string input_bytes = {},
                             std::size_t chunk = std::numeric_limits<std::size_t>::max())
      : input(std::move(input_bytes)), chunk_(chunk == 0 ? 1 : chunk) {
    use_terminal(&terminal_);
  }
  ~CapturingTerminal() { use_terminal(nullptr); }
  CapturingTerminal(const CapturingTerminal&) = delete;
  CapturingTerminal& operator=(const CapturingTerminal&) = delete;

  // Starts over with a new input: the streams are emptied and the console's
  // state (pending line, input buffer, routine chain) is reset.
  void restart(std::string input_bytes) {
    input = std::move(input_bytes);
    next_ = 0;
    out.clear();
    err.clear();
    use_terminal(&terminal_);
  }

  std::string input;
  std::string out, err;

 private:
  static std::size_t read(void* c, char* buffer, std::size_t n) {
    auto& t = *static_cast<CapturingTerminal*>(c);
    const std::size_t k = std::min({n, t.chunk_, t.input.size() - t.next_});
    t.input.copy(buffer, k, t.next_);
    t.next_ += k;
    return k;
  }
  static void write_output(void* c, const char* b, std::size_t n) {
    static_cast<CapturingTerminal*>(c)->out.append(b, n);
  }
  static void write_error(void* c, const char* b, std::size_t n) {
    static_cast<CapturingTerminal*>(c)->err.append(b, n);
  }
  [[noreturn]] static void finish(void*, int status) { throw Ended{status}; }

  std::size_t chunk_;
  std::size_t next_ = 0;
  const Terminal terminal_{read, write_output, write_error, finish, this};
  const ConsoleSinks sinks_;
};

}  // namespace bcross::testing_support
