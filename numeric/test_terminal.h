// For unit tests: a terminal that keeps what the console layer writes, so that
// a test can read the failure reports of the elementary functions. Installed
// for the lifetime of the object.
#pragma once

#include <cstdlib>
#include <string>

#include "console/records.h"

namespace bcross::testing_support {

class CapturedStreams {
 public:
  CapturedStreams() { use_terminal(&terminal_); }
  ~CapturedStreams() { use_terminal(nullptr); }
  CapturedStreams(const CapturedStreams&) = delete;
  CapturedStreams& operator=(const CapturedStreams&) = delete;

  std::string output;
  std::string error;

 private:
  static std::size_t no_input(void*, char*, std::size_t) { return 0; }
  static void keep_output(void* self, const char* bytes, std::size_t n) {
    static_cast<CapturedStreams*>(self)->output.append(bytes, n);
  }
  static void keep_error(void* self, const char* bytes, std::size_t n) {
    static_cast<CapturedStreams*>(self)->error.append(bytes, n);
  }
  [[noreturn]] static void no_ending(void*, int) { std::abort(); }

  const Terminal terminal_{no_input, keep_output, keep_error, no_ending, this};
};

}  // namespace bcross::testing_support
