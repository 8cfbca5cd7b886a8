// The "(F12.0)" field on arbitrary lines, against the second implementation:
// the same failure number, or the same REAL to the bit.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_terminal.h"
#include "testing/reference_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bcross;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  REAL value = 12345.0f;
  const int failure = fields::parse_real(line, value);
  const reference::Converted want = reference::real_field(line);
  fuzz::check(failure == want.failure, "failure number");
  if (failure == 0) {
    fuzz::check(!std::isnan(value), "a field gave NaN");
    fuzz::check(
        std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(float(want.value)),
        "value");
  }
  return 0;
}
