// The terminal for in-process fuzzing (the shared capturing terminal on the
// fuzzer's bytes) and the reporting of findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/terminal.h"

namespace bcross::fuzz {

using Ended = testing_support::Ended;

// The fuzzer's bytes as the console input, in chunks of `chunk` bytes.
class FuzzTerminal : public testing_support::CapturingTerminal {
 public:
  FuzzTerminal(const std::uint8_t* data, std::size_t size, std::size_t chunk)
      : CapturingTerminal(std::string(reinterpret_cast<const char*>(data), size), chunk) {}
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
