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

template <class Float>
NumberStatus parse_decimal(std::string_view text, Float& value) {
  const std::string_view s = trim(text);
  // [sign] (digits [. digits] | . digits) [(E|e|D|d) [sign] digits]
  std::size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t mantissa = i;
  const std::size_t whole = digits(s, i);
  std::size_t fraction = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    fraction = digits(s, i);
  }
  if (whole + fraction == 0) return NumberStatus::kNotANumber;
  std::size_t marker = std::string_view::npos;
  long exponent = 0;
  if (i < s.size() && exponent_marker(s[i])) {
    marker = i++;
    const bool below = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t first = i;
    if (digits(s, i) == 0) return NumberStatus::kNotANumber;
    for (std::size_t k = first; k < i && exponent <= 32768; ++k)
      exponent = exponent * 10 + (s[k] - '0');
    if (below) exponent = -exponent;
  }
  if (i != s.size()) return NumberStatus::kNotANumber;
  // The exponent and the power of ten it gives the digits are INTEGERs, as
  // in the dialogs' field.
  const long power = exponent - static_cast<long>(fraction);
  if (exponent < -32768 || exponent > 32767 || power < -32768 || power > 32767) {
    // Beyond any REAL when the power is positive and a digit is not zero.
    bool zero = true;
    for (std::size_t k = mantissa; k < i && zero && !exponent_marker(s[k]); ++k)
      zero = s[k] == '0' || s[k] == '.';
    return power > 0 && !zero ? NumberStatus::kOutOfRange : NumberStatus::kNotANumber;
  }

  // std::from_chars rounds correctly, like the dialogs' conversion; it takes
  // no '+' and no D exponent, so a D becomes an e in a copy (rare, so that
  // copy may allocate).
  std::string_view digits_text = s.substr(mantissa);
  std::string copy;
  if (marker != std::string_view::npos && (s[marker] == 'D' || s[marker] == 'd')) {
    copy = digits_text;
    copy[marker - mantissa] = 'e';
    digits_text = copy;
  }
  Float magnitude = 0;
  const auto [end, error] =
      std::from_chars(digits_text.data(), digits_text.data() + digits_text.size(), magnitude);
  if (end != digits_text.data() + digits_text.size() && error == std::errc{})
    return NumberStatus::kNotANumber;
  if (error == std::errc::result_out_of_range) {
    // Beyond the range either way: the decimal exponent of the leading digit
    // tells which (the range of REAL leaves no value near 1 in doubt).
    std::size_t k = mantissa;
    while (s[k] == '0' || s[k] == '.') ++k;
    const std::size_t point = std::min(mantissa + whole, s.size());
    const long leading =
        k < point ? static_cast<long>(point - k) - 1 : -static_cast<long>(k - point);
    if (exponent + leading >= 0) return NumberStatus::kOutOfRange;
    magnitude = 0;  // below half the smallest subnormal
  } else if (error != std::errc{}) {
    return NumberStatus::kNotANumber;
  }
  value = negative ? -magnitude : magnitude;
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
