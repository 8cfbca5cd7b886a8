// A terminal for in-process fuzzing: the fuzzer's bytes are the console input,
// handed over in chunks of a chosen size so that line ends fall on every
// boundary of the console's input buffer; both output streams are kept; an
// ending throws, so that a run ends without the process exiting.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/records.h"

namespace bcross::fuzz {

struct Ended {
  int status;
};

class FuzzTerminal {
 public:
  FuzzTerminal(const std::uint8_t* data, std::size_t size, std::size_t chunk)
      : data_(data), size_(size), chunk_(chunk == 0 ? 1 : chunk) {
    use_terminal(&terminal_);
  }
  ~FuzzTerminal() { use_terminal(nullptr); }
  FuzzTerminal(const FuzzTerminal&) = delete;
  FuzzTerminal& operator=(const FuzzTerminal&) = delete;

  std::string out, err;

 private:
  static std::size_t read(void* c, char* buffer, std::size_t n) {
    auto& t = *static_cast<FuzzTerminal*>(c);
    std::size_t k = std::min({n, t.chunk_, t.size_ - t.next_});
    for (std::size_t i = 0; i < k; ++i) buffer[i] = static_cast<char>(t.data_[t.next_ + i]);
    t.next_ += k;
    return k;
  }
  static void write_output(void* c, const char* b, std::size_t n) { static_cast<FuzzTerminal*>(c)->out.append(b, n); }
  static void write_error(void* c, const char* b, std::size_t n) { static_cast<FuzzTerminal*>(c)->err.append(b, n); }
  static void finish(void*, int status) { throw Ended{status}; }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t chunk_;
  std::size_t next_ = 0;
  Terminal terminal_{read, write_output, write_error, finish, this};
};

// A finding: libFuzzer reports the abort with the input that caused it.
[[noreturn]] inline void finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) finding(what);
}

}  // namespace bcross::fuzz
