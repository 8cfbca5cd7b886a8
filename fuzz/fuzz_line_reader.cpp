// The line reader and the input fields together, as the dialogs use them:
// the input is read line after line with "(I1)", the two-character integer
// field, "(F12.0)" and "(A1)" in an order the input chooses, until the run
// ends. Each value, and the error report of the ending, is checked against
// lines split apart here and converted by the second implementations.
//
// Input: byte 0 chooses the chunk size of the terminal, byte 1 the order of
// the reads, the rest is the console input.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_terminal.h"
#include "testing/reference_fields.h"

namespace {

using namespace bcross;

// The next line of `input` from `at`, as the console must split it: up to CR,
// LF or CR LF; the end of input when nothing is left or the line begins with
// CTRL-Z; too long beyond 1024 characters.
struct Line {
  int failure;  // 0, -1 or 3024
  std::string_view text;
};

Line next_line(std::string_view input, std::size_t& at) {
  if (at == input.size() || input[at] == '\x1a') return {-1, {}};
  std::size_t end = input.find_first_of("\r\n", at);
  if (end == std::string_view::npos) end = input.size();
  Line line{0, input.substr(at, end - at)};
  if (line.text.size() > 1024) return {3024, {}};
  at = end;
  if (at < input.size()) at += input.compare(at, 2, "\r\n") == 0 ? 2 : 1;
  return line;
}

std::string report(int step, int number) {
  return "\r\nError at line " + std::to_string(step) + " in READER    Error number " +
         std::to_string(number) + "\r\nCalled at BPMAIN   + 0x00006\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::size_t kChunks[] = {1, 2, 3, 7, 64, 1023, 1024, 1025, 4096};
  if (size < 2) return 0;
  const std::size_t chunk = kChunks[data[0] % std::size(kChunks)];
  const unsigned order = data[1];
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  fuzz::FuzzTerminal terminal(data + 2, size - 2, chunk);
  Routine main{"BPMAIN"};
  main.at(6);
  Routine reader{"READER"};
  std::size_t at = 0;
  int expected_failure = 0;
  int step = 0;
  try {
    for (int k = 0;; ++k) {
      const int kind = (order >> (2 * (k % 4))) & 3;
      step = 1 + kind;
      const Line line = next_line(input, at);
      expected_failure = line.failure;
      switch (kind) {
        case 0:
        case 1: {
          const int width = 1 + kind;
          const reference::Converted want = reference::integer_field(line.text, width);
          if (line.failure == 0) expected_failure = want.failure;
          const INTEGER got = read_integer(width, step);
          fuzz::check(line.failure == 0 && want.failure == 0 && got == want.value, "integer field");
          break;
        }
        case 2: {
          const reference::Converted want = reference::real_field(line.text);
          if (line.failure == 0) expected_failure = want.failure;
          const REAL got = read_real(step);
          fuzz::check(line.failure == 0 && want.failure == 0, "real field accepted");
          fuzz::check(got == float(want.value) || (got != got && want.value != want.value),
                      "real field value");
          fuzz::check(std::signbit(got) == std::signbit(want.value), "real field sign");
          break;
        }
        default: {
          const char got = read_character(step);
          fuzz::check(line.failure == 0 && got == (line.text.empty() ? ' ' : line.text[0]),
                      "character field");
          break;
        }
      }
      fuzz::check(terminal.err.empty() && terminal.out.empty(), "a read wrote");
    }
  } catch (const fuzz::Ended& e) {
    fuzz::check(e.status == 255, "status of an input failure");
    fuzz::check(expected_failure != 0, "the run ended on a line that converts");
    fuzz::check(terminal.err == report(step, expected_failure), "error report");
    fuzz::check(terminal.out.empty(), "output after an input failure");
  }
  return 0;
}
