// The console's input fields and output fields: pure conversions, testable
// on their own, shared with the calculator, which prints values as the
// dialogs do; and the one write of a whole buffer both programs make.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/types.h"

namespace bcross {

namespace fields {

constexpr int kMaxLine = 1024;

// An integer field of `width` characters at the start of `line`. Returns 0 or
// the failure number (2514, 2530).
int parse_integer(std::string_view line, int width, INTEGER& value);
// The "(F12.0)" field. Returns 0 or the failure number (2519, 4000).
int parse_real(std::string_view line, REAL& value);
// "(A1)".
char parse_character(std::string_view line);

std::string format_integer(long value, int width);  // "I3", "I5"
std::string format_fixed(REAL value);               // "F12.6"
constexpr std::size_t kFixedWidth = 12;
void format_fixed(REAL value, char (&field)[kFixedWidth]);  // the same, without allocating

}  // namespace fields

// Writes every byte to the file descriptor, retrying after a signal and
// waiting (poll) while a non-blocking descriptor is full, as for a slow
// reader; false on a failure (errno tells why). Async-signal-safe.
bool write_all(int fd, const char* bytes, std::size_t n);

// Reads up to n bytes from the file descriptor: the count, 0 at the end of
// input, -1 on a failure (errno tells why). A signal does not end the read,
// and a non-blocking descriptor with nothing to read yet is waited for, not
// taken for the end of input. With `wake` (a descriptor; -1 for none) the wait
// also ends once `wake` is readable: -1 with errno ECANCELED.
long read_some(int fd, char* bytes, std::size_t n, int wake = -1);

}  // namespace bcross
