/*
 * Plain second implementations of the fixed-width number fields, for the differential tests to
 * compare against. Input is cut to the field width and converted to a failure code and a value,
 * where code 0 means success and a blank field reads as zero. Output is built as decimal text,
 * right-justified, and filled with asterisks when it does not fit. Two shape checks judge the text
 * by pattern alone, without knowing the number behind it.
 */
#include "tests/robustness/reference_fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace bcross::reference {

namespace {

std::string field_of(std::string_view line, std::size_t width) {
  std::string field(line.substr(0, width));
  field.resize(width, ' ');  // beyond the end of the line the field reads blank
  return field;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Blanks after the first digit are skipped, not read as zeros, and any other character ends the
// number without a failure: "1x" in width 2 gives 1. A sign in the last column fails with 2530, a
// sign followed by a blank with 2514.
Converted integer_field(std::string_view line, int width) {
  const std::string f = field_of(line, static_cast<std::size_t>(width));
  std::size_t i = f.find_first_not_of(" \t");
  if (i == std::string::npos) return {0, 0};
  int sign = 1;
  if (f[i] == '+' || f[i] == '-') {
    if (i + 1 == f.size()) return {2530, 0};
    sign = f[i] == '-' ? -1 : 1;
    ++i;
  }
  if (f[i] < '0' || f[i] > '9') return {2514, 0};
  long n = 0;
  for (; i < f.size(); ++i) {
    if (f[i] >= '0' && f[i] <= '9') {
      n = 10 * n + (f[i] - '0');
    } else if (!is_blank(f[i])) {
      break;
    }
  }
  return {0, static_cast<double>(sign * n)};
}

Converted real_field(std::string_view line) {
  std::string squeezed;
  for (char c : field_of(line, 12))
    if (!is_blank(c)) squeezed += c;
  if (squeezed.empty()) return {0, 0.0};

  // sign, whole digits, fraction digits, then E/e/D/d with an optional sign,
  // or a bare sign, before the exponent digits.
  static const std::regex grammar(
      "([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:(?:[EeDd]([+-]?)|([+-]))([0-9]+))?");
  std::smatch m;
  if (!std::regex_match(squeezed, m, grammar)) return {2519, 0};

  long exponent = 0;
  if (m[6].matched) {
    exponent = std::stol(m[6].str());  // at most 11 digits
    if (m[4].str() == "-" || m[5].str() == "-") exponent = -exponent;
    if (exponent < -32768 || exponent > 32767) return {2519, 0};
  }
  std::string digits = m[2].str() + m[3].str();
  long power = exponent - static_cast<long>(m[3].length());
  // The fraction length can push an exponent that passed the check above out of range: 1.5E-32768
  // leaves a power of -32769 and fails with 4000, not 2519.
  if (power < -32768 || power > 32767) return {4000, 0};

  // When all digits are zero the search returns npos and the erase empties the string, so the
  // magnitude stays 0 and a minus sign yields -0.0.
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.size() > 18) {
    power += static_cast<long>(digits.size() - 18);
    digits.resize(18);
  }
  float magnitude = 0.0f;
  if (!digits.empty()) magnitude = std::strtof((digits + "e" + std::to_string(power)).c_str(), nullptr);
  return {0, m[1].str() == "-" ? -double(magnitude) : double(magnitude)};
}

std::string integer_output(long value, int width) {
  std::string digits;
  // Negating in unsigned arithmetic keeps the smallest long well defined.
  unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : value;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits.insert(digits.begin(), '-');
  if (digits.size() > static_cast<std::size_t>(width)) return std::string(width, '*');
  return std::string(width - digits.size(), ' ') + digits;
}

std::string fixed_output(float value) {
  if (std::isnan(value)) return std::string(12, '?');
  if (std::isinf(value)) return std::string(12, value > 0 ? '+' : '-');
  // glibc prints the exact binary value; 160 decimals hold every float.
  char exact[256];
  std::snprintf(exact, sizeof exact, "%.160f", std::fabs(double(value)));
  std::string s(exact);
  std::size_t point = s.find('.');
  // Ties go away from zero: 0.0078125 has 5 as its seventh decimal, so 0.007812 becomes 0.007813.
  bool up = s[point + 7] >= '5';  // what follows is at least one half unit
  std::string kept = s.substr(0, point) + s.substr(point + 1, 6);
  for (std::size_t i = kept.size(); up && i-- > 0;) {
    if (kept[i] == '9') {
      kept[i] = '0';
    } else {
      ++kept[i];
      up = false;
    }
  }
  // The carry ran through every digit, as when 9999999 turns into 0000000 and needs a leading 1 to
  // read 10.000000.
  if (up) kept.insert(kept.begin(), '1');
  std::string whole = kept.substr(0, kept.size() - 6);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));  // keep one 0
  // A negative value that rounds to zero loses its sign.
  bool zero = kept.find_first_not_of('0') == std::string::npos;
  std::string text = (std::signbit(value) && !zero ? "-" : "") + whole + "." + kept.substr(kept.size() - 6);
  if (text.size() > 12) return std::string(12, '*');
  return std::string(12 - text.size(), ' ') + text;
}

// The pattern admits "-0.000000", so the search refuses it separately.
bool well_formed_fixed(std::string_view field) {
  static const std::regex shape(" *-?(0|[1-9][0-9]{0,4})\\.[0-9]{6}|\\*{12}|\\?{12}|\\+{12}|-{12}");
  return field.size() == 12 && std::regex_match(field.begin(), field.end(), shape) &&
         field.find("-0.000000") == std::string_view::npos;
}

bool well_formed_integer(std::string_view field) {
  static const std::regex shape(" *(0|-?[1-9][0-9]*)|\\*+");
  return !field.empty() && std::regex_match(field.begin(), field.end(), shape);
}

}  // namespace bcross::reference
