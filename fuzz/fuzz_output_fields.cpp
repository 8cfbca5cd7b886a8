// The output fields "F12.6", "I3" and "I5" for arbitrary values, against the
// second implementation, and their shape.
#include <bit>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_terminal.h"
#include "testing/reference_fields.h"

// Takes each four-byte word of the input as a float and again as a signed integer, so NaNs,
// infinities and negative numbers all arise from raw bits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bcross;
  // One to three bytes left at the end are ignored.
  for (; size >= 4; data += 4, size -= 4) {
    std::uint32_t bits;
    std::memcpy(&bits, data, 4);
    const float f = std::bit_cast<float>(bits);
    const std::string fixed = fields::format_fixed(f);
    fuzz::check(fixed == reference::fixed_output(f), "F12.6");
    fuzz::check(reference::well_formed_fixed(fixed), "F12.6 shape");
    // The bits 0xFFFFFFFF, a NaN above, are -1 here.
    const long n = static_cast<std::int32_t>(bits);
    for (int width : {3, 5}) {
      const std::string field = fields::format_integer(n, width);
      fuzz::check(field == reference::integer_output(n, width), "Iw");
      // The width must hold even for a number too long for it, such as 1000 in width 3.
      fuzz::check(reference::well_formed_integer(field) && field.size() == std::size_t(width),
                  "Iw shape");
    }
  }
  return 0;
}
