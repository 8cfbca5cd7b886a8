// Numbers in and out, and the error texts.
#include <charconv>
#include <cmath>
#include <cstring>

#include "calc/calc.h"

namespace bcross::calc {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Digits from `i` on; returns how many.
std::size_t digits(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  while (i < s.size() && digit(s[i])) ++i;
  return i - start;
}

bool exponent_marker(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

}  // namespace

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

namespace {

// The pieces of a number as typed:
// [sign] (digits [. digits] | . digits) [(E|e|D|d) [sign] digits].
struct Decimal {
  bool negative = false;
  std::size_t mantissa = 0;                     // where the digits begin
  std::size_t whole = 0, fraction = 0;          // digits before and after the point
  std::size_t marker = std::string_view::npos;  // the exponent's letter
  long exponent = 0;                            // beyond 32768 only as far as it tells that
};

// False where `s` is not such a number. Inlined: a batch reads every
// number of every record through it.
[[gnu::always_inline]] inline bool scan_decimal(std::string_view s, Decimal& d) {
  std::size_t i = 0;
  d.negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  d.mantissa = i;
  d.whole = digits(s, i);
  if (i < s.size() && s[i] == '.') {
    ++i;
    d.fraction = digits(s, i);
  }
  if (d.whole + d.fraction == 0) return false;
  if (i < s.size() && exponent_marker(s[i])) {
    d.marker = i++;
    const bool below = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t first = i;
    if (digits(s, i) == 0) return false;
    for (std::size_t k = first; k < i && d.exponent <= 32768; ++k)
      d.exponent = d.exponent * 10 + (s[k] - '0');
    if (below) d.exponent = -d.exponent;
  }
  return i == s.size();
}

// The exponent and the power of ten it gives the digits are INTEGERs, as in
// the dialogs' field: beyond them a number is out of range where the power
// is positive and a digit is not zero, otherwise not a number. kNumber
// where they are within.
NumberStatus integer_exponents(std::string_view s, const Decimal& d) {
  const long power = d.exponent - static_cast<long>(d.fraction);
  if (d.exponent >= -32768 && d.exponent <= 32767 && power >= -32768 && power <= 32767)
    return NumberStatus::kNumber;
  bool zero = true;
  for (std::size_t k = d.mantissa; k < s.size() && zero && !exponent_marker(s[k]); ++k)
    zero = s[k] == '0' || s[k] == '.';
  return power > 0 && !zero ? NumberStatus::kOutOfRange : NumberStatus::kNotANumber;
}

// A magnitude beyond the range of Float either way: the decimal exponent of
// the leading digit tells which (the range of REAL leaves no value near 1 in
// doubt). kNumber for one below half the smallest subnormal (zero).
NumberStatus beyond_range(std::string_view s, const Decimal& d) {
  std::size_t k = d.mantissa;
  while (s[k] == '0' || s[k] == '.') ++k;
  const std::size_t point = std::min(d.mantissa + d.whole, s.size());
  const long leading = k < point ? static_cast<long>(point - k) - 1 : -static_cast<long>(k - point);
  return d.exponent + leading >= 0 ? NumberStatus::kOutOfRange : NumberStatus::kNumber;
}

template <class Float>
NumberStatus parse_decimal(std::string_view text, Float& value) {
  const std::string_view s = trim(text);
  Decimal d;
  if (!scan_decimal(s, d)) return NumberStatus::kNotANumber;
  if (const NumberStatus status = integer_exponents(s, d); status != NumberStatus::kNumber)
    return status;
  // std::from_chars rounds correctly, like the dialogs' conversion; it takes
  // no '+' and no D exponent, so a D becomes an e in a copy (rare, so that
  // copy may allocate).
  std::string_view digits_text = s.substr(d.mantissa);
  std::string copy;
  if (d.marker != std::string_view::npos && (s[d.marker] == 'D' || s[d.marker] == 'd')) {
    copy = digits_text;
    copy[d.marker - d.mantissa] = 'e';
    digits_text = copy;
  }
  Float magnitude = 0;
  const auto [end, error] =
      std::from_chars(digits_text.data(), digits_text.data() + digits_text.size(), magnitude);
  if (end != digits_text.data() + digits_text.size() && error == std::errc{})
    return NumberStatus::kNotANumber;
  if (error == std::errc::result_out_of_range) {
    if (beyond_range(s, d) != NumberStatus::kNumber) return NumberStatus::kOutOfRange;
    magnitude = 0;  // below half the smallest subnormal
  } else if (error != std::errc{}) {
    return NumberStatus::kNotANumber;
  }
  value = d.negative ? -magnitude : magnitude;
  return NumberStatus::kNumber;
}

}  // namespace

NumberStatus parse_number(std::string_view text, REAL& value) { return parse_decimal(text, value); }
NumberStatus parse_number(std::string_view text, double& value) {
  return parse_decimal(text, value);
}

std::size_t format_value(REAL value, bool full, char (&text)[kValueChars]) {
  if (!full) {
    char field[fields::kFixedWidth];
    fields::format_fixed(value, field);
    std::size_t first = 0;
    while (first + 1 < sizeof field && field[first] == ' ') ++first;
    std::memcpy(text, field + first, sizeof field - first);
    return sizeof field - first;
  }
  auto put = [&](std::string_view s) {
    s.copy(text, s.size());
    return s.size();
  };
  if (std::isnan(value)) return put("nan");
  if (std::isinf(value)) return put(value > 0 ? "inf" : "-inf");
  // Plain digits for the magnitudes a probability or a parameter has, an
  // exponent for the others; either way the fewest digits that read back.
  const REAL magnitude = std::fabs(value);
  const bool plain = magnitude == 0.0f || (magnitude >= 1.0e-4f && magnitude < 1.0e9f);
  const auto result =
      std::to_chars(text, text + kValueChars, value,
                    plain ? std::chars_format::fixed : std::chars_format::scientific);
  return static_cast<std::size_t>(result.ptr - text);
}

std::size_t format_exact(double value, char (&text)[kValueChars]) {
  if (std::isnan(value)) return std::string_view("nan").copy(text, 3);
  const auto result = std::to_chars(text, text + kValueChars, value);
  return static_cast<std::size_t>(result.ptr - text);
}

std::string format_value(REAL value, bool full) {
  char text[kValueChars];
  return std::string(text, format_value(value, full, text));
}

bool is_json_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  if (digits(s, i) == 0) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digits(s, i) == 0) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits(s, i) == 0) return false;
  }
  return i == s.size();
}

std::string error_text(int error, bool precise) {
  if (!known_error(error)) return "error number " + std::to_string(error);
  return std::string(error_message(error, precise ? Engine::precise : Engine::single));
}

}  // namespace bcross::calc
