// Input field conversions and output fields.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/fields.h"

namespace bcross::fields {

namespace {

constexpr int kNotADigit = 2514;
constexpr int kLoneSign = 2530;
constexpr int kBadReal = 2519;
constexpr int kPowerOutOfRange = 4000;

bool blank(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool sign(char c) { return c == '+' || c == '-'; }

}  // namespace

// Blanks and tabs lead; an optional sign; then a digit, further digits with
// blanks and tabs among them skipped; any other character ends the number.
// The field is `width` characters; beyond the end of the line it reads blank.
int parse_integer(std::string_view line, int width, INTEGER& value) {
  auto at = [&](int i) { return static_cast<std::size_t>(i) < line.size() ? line[i] : ' '; };
  int i = 0;
  while (i < width && blank(at(i))) ++i;
  if (i == width) {
    value = 0;
    return 0;
  }
  bool negative = false;
  if (sign(at(i))) {
    if (i == width - 1) return kLoneSign;
    negative = at(i) == '-';
    ++i;
  }
  if (!digit(at(i))) return kNotADigit;
  int number = 0;  // width <= 2, so at most 99
  for (; i < width; ++i) {
    char c = at(i);
    if (digit(c)) {
      number = number * 10 + (c - '0');
    } else if (!blank(c)) {
      break;
    }
  }
  value = static_cast<INTEGER>(negative ? -number : number);
  return 0;
}

// "(F12.0)": [sign] digits [. digits] [exponent], blanks and tabs anywhere
// skipped; the exponent is E, e, D or d with an optionally signed integer, or a
// sign with an integer. The value is M * 10^(exponent - digits after the
// point), M the integer of at most 18 significant digits, rounded correctly to
// REAL by the C library's conversion.
int parse_real(std::string_view line, REAL& value) {
  constexpr std::size_t kWidth = 12;
  constexpr std::size_t kSignificant = 18;
  char text[kWidth];
  std::size_t n = 0;
  for (std::size_t i = 0; i < kWidth && i < line.size(); ++i)
    if (!blank(line[i])) text[n++] = line[i];
  if (n == 0) {
    value = 0.0f;
    return 0;
  }

  std::size_t i = 0;
  bool negative = false;
  if (sign(text[i])) negative = text[i++] == '-';

  char significant[kSignificant];
  std::size_t kept = 0;
  long power = 0;
  bool point = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (digit(c)) {
      if (point) --power;
      if (kept == 0 && c == '0') continue;  // leading zeros are not significant
      if (kept < kSignificant) {
        significant[kept++] = c;
      } else if (!point) {
        ++power;  // a dropped digit before the point still scales the value
      }
    } else {
      break;
    }
  }

  if (i < n) {
    char c = text[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++i;
      if (i < n && sign(text[i])) c = text[i++];
    } else if (sign(c)) {
      ++i;
    } else {
      return kBadReal;
    }
    if (i == n) return kBadReal;  // an exponent marker with no digit
    long exponent = 0;
    for (; i < n; ++i) {
      if (!digit(text[i])) return kBadReal;
      exponent = exponent * 10 + (text[i] - '0');  // at most 11 digits: no overflow
    }
    if (c == '-') exponent = -exponent;
    if (exponent < -32768 || exponent > 32767) return kBadReal;
    power += exponent;
  }
  if (power < -32768 || power > 32767) return kPowerOutOfRange;

  REAL magnitude = 0.0f;
  if (kept > 0) {
    char number[kSignificant + 16];
    std::memcpy(number, significant, kept);
    std::snprintf(number + kept, sizeof number - kept, "e%ld", power);
    magnitude = std::strtof(number, nullptr);  // overflow to infinity, underflow to zero
  }
  value = negative ? -magnitude : magnitude;
  return 0;
}

char parse_character(std::string_view line) { return line.empty() ? ' ' : line.front(); }

// "Iw": right-aligned, a minus sign for a negative value; asterisks when the
// digits and the sign do not fit.
std::string format_integer(long value, int width) {
  char digits[24];
  int len = std::snprintf(digits, sizeof digits, "%ld", value);
  if (len > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width - len), ' ') + digits;
}

// "F12.6", rounded from the exact binary value, a tie away from zero.
// |x| * 10^6 is exact in the extended format (24 + 14 significant bits), so
// rounding it to an integer is the only rounding.
void format_fixed(REAL value, char (&field)[kFixedWidth]) {
  constexpr std::size_t kWidth = kFixedWidth;
  auto fill = [&](char c) { std::memset(field, c, kWidth); };
  if (std::isnan(value)) return fill('?');
  if (std::isinf(value)) return fill(value > 0 ? '+' : '-');
  XREAL scaled = std::fabs(XREAL(value)) * 1000000.0L;
  if (scaled >= 1.0e12L) return fill('*');
  // scaled < 2^40 has at most 44 significant bits, so scaled + 1/2 is exact
  // and its integer part is scaled rounded, a tie away from zero.
  unsigned long long units = static_cast<unsigned long long>(scaled + 0.5L);
  const bool negative = std::signbit(value) && units != 0;
  // Digits from the right: six decimals, the point, at least one integer digit.
  std::size_t at = kWidth;
  for (int i = 0; i < 6; ++i, units /= 10) field[--at] = static_cast<char>('0' + units % 10);
  field[--at] = '.';
  do {
    if (at == 0) return fill('*');
    field[--at] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  if (negative) {
    if (at == 0) return fill('*');
    field[--at] = '-';
  }
  std::memset(field, ' ', at);
}

std::string format_fixed(REAL value) {
  char field[kFixedWidth];
  format_fixed(value, field);
  return std::string(field, kFixedWidth);
}

}  // namespace bcross::fields

namespace bcross {

namespace {

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Waits until the descriptor is ready for `events` (or will not be: an error
// or a hang-up, which the next read or write reports), or until `wake` (-1:
// none) is readable. 1 for the descriptor, 0 for `wake`, -1 when poll fails.
int wait_for(int fd, short events, int wake = -1) {
  pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};  // poll passes over a negative descriptor
  for (;;) {
    if (::poll(p, 2, -1) >= 0) return p[1].revents != 0 ? 0 : 1;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

bool write_all(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, bytes, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && would_block(errno) && wait_for(fd, POLLOUT) > 0) continue;
    if (put <= 0) return false;
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

long read_some(int fd, char* bytes, std::size_t n, int wake) {
  for (;;) {
    // With `wake`, the wait comes first, so that no read blocks past it.
    const int ready = wake >= 0 ? wait_for(fd, POLLIN, wake) : 1;
    if (ready <= 0) {
      if (ready == 0) errno = ECANCELED;
      return -1;
    }
    const ssize_t got = ::read(fd, bytes, n);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (!would_block(errno)) return -1;
    if (wake < 0 && wait_for(fd, POLLIN) < 0) return -1;
  }
}

}  // namespace bcross
