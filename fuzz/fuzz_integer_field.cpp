// The integer fields of widths 1 and 2 on arbitrary lines, against the second
// implementation: the same failure number, or the same value.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_terminal.h"
#include "testing/reference_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bcross;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  for (int width : {1, 2}) {
    INTEGER value = -999;
    const int failure = fields::parse_integer(line, width, value);
    const reference::Converted want = reference::integer_field(line, width);
    fuzz::check(failure == want.failure, "failure number");
    fuzz::check(failure != 0 || value == want.value, "value");
    fuzz::check(failure != 0 || (value >= -9 && value <= 99), "range of a two-character field");
  }
  fuzz::check(fields::parse_character(line) == (line.empty() ? ' ' : line[0]), "character field");
  return 0;
}
