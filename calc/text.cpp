// Numbers in and out, error texts and the quoting of CSV and JSON fields.
#include <charconv>
#include <cmath>
#include <cstdlib>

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

// [sign] (digits [. digits] | . digits) [(E|e|D|d) [sign] digits]
bool well_formed(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissa = digits(s, i);
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digits(s, i);
  }
  if (mantissa == 0) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits(s, i) == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<REAL> parse_number(std::string_view text) {
  const std::string_view s = trim(text);
  if (!well_formed(s)) return std::nullopt;
  // What fits the dialogs' twelve-character field is converted by their own
  // conversion, so both read the same REAL; a longer number is rounded to
  // REAL in the same way by the C library.
  if (s.size() <= 12) {
    REAL value = 0.0f;
    if (fields::parse_real(s, value) != 0) return std::nullopt;
    return value;
  }
  std::string c_text(s);
  for (char& c : c_text)
    if (c == 'D' || c == 'd') c = 'e';
  return std::strtof(c_text.c_str(), nullptr);
}

std::string format_value(REAL value, bool full) {
  if (!full) {
    const std::string field = fields::format_fixed(value);
    return field.substr(field.find_first_not_of(' ') == std::string::npos
                            ? 0
                            : field.find_first_not_of(' '));
  }
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Plain digits for the magnitudes a probability or a parameter has, an
  // exponent for the others; either way the fewest digits that read back.
  const REAL magnitude = std::fabs(value);
  const bool plain = magnitude == 0.0f || (magnitude >= 1.0e-4f && magnitude < 1.0e9f);
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value,
                                    plain ? std::chars_format::fixed : std::chars_format::scientific);
  return std::string(text, result.ptr);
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

std::string error_text(int error) {
  if (!known_error(error)) return "error number " + std::to_string(error);
  return std::string(error_message(error));
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string json_string(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (u < 0x20) {
      quoted += "\\u00";
      quoted += kHex[u >> 4];
      quoted += kHex[u & 15];
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace bcross::calc
