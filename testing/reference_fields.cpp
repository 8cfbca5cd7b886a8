#include "testing/reference_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bcross::reference {

namespace {

std::string field_of(std::string_view line, std::size_t width) {
  std::string field(line.substr(0, width));
  field.resize(width, ' ');  // beyond the end of the line the field reads blank
  return field;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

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

// Reads the "(F12.0)" grammar piece by piece from a squeezed field.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  bool at_end() const { return i_ == s_.size(); }
  // The next character if it is one of `set`, else 0.
  char take(std::string_view set) {
    if (at_end() || set.find(s_[i_]) == std::string_view::npos) return 0;
    return s_[i_++];
  }
  std::string digits() {
    std::string d;
    while (!at_end() && s_[i_] >= '0' && s_[i_] <= '9') d += s_[i_++];
    return d;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

Converted real_field(std::string_view line) {
  std::string squeezed;
  for (char c : field_of(line, 12))
    if (!is_blank(c)) squeezed += c;
  if (squeezed.empty()) return {0, 0.0};

  // sign, whole digits, fraction digits, then E/e/D/d with an optional sign,
  // or a bare sign, before the exponent digits.
  Cursor at(squeezed);
  const bool negative = at.take("+-") == '-';
  const std::string whole = at.digits();
  const std::string fraction = at.take(".") ? at.digits() : "";
  long exponent = 0;
  char exponent_sign = 0;
  if (at.take("EeDd")) {
    exponent_sign = at.take("+-");
  } else if (!(exponent_sign = at.take("+-"))) {
    exponent_sign = 'n';  // no exponent
  }
  if (exponent_sign != 'n') {
    const std::string e = at.digits();
    if (e.empty()) return {2519, 0};
    exponent = std::stol(e);  // at most 11 digits
    if (exponent_sign == '-') exponent = -exponent;
    if (exponent < -32768 || exponent > 32767) return {2519, 0};
  }
  if (!at.at_end()) return {2519, 0};

  std::string digits = whole + fraction;
  long power = exponent - static_cast<long>(fraction.size());
  if (power < -32768 || power > 32767) return {4000, 0};

  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.size() > 18) {
    power += static_cast<long>(digits.size() - 18);
    digits.resize(18);
  }
  float magnitude = 0.0f;
  if (!digits.empty())
    magnitude = std::strtof((digits + "e" + std::to_string(power)).c_str(), nullptr);
  return {0, negative ? -double(magnitude) : double(magnitude)};
}

std::string integer_output(long value, int width) {
  std::string digits;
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
  if (up) kept.insert(kept.begin(), '1');
  std::string whole = kept.substr(0, kept.size() - 6);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));  // keep one 0
  bool zero = kept.find_first_not_of('0') == std::string::npos;
  std::string text =
      (std::signbit(value) && !zero ? "-" : "") + whole + "." + kept.substr(kept.size() - 6);
  if (text.size() > 12) return std::string(12, '*');
  return std::string(12 - text.size(), ' ') + text;
}

namespace {

// A run of one fill character, the whole field.
bool filled_with(std::string_view field, std::string_view fills) {
  return !field.empty() && fills.find(field[0]) != std::string_view::npos &&
         field.find_first_not_of(field[0]) == std::string_view::npos;
}

// Blanks, an optional minus, then digits without a leading zero (a lone 0
// excepted); returns what follows the digits, and the count of digits.
std::string_view signed_digits(std::string_view f, std::size_t& count, bool& negative) {
  f.remove_prefix(std::min(f.find_first_not_of(' '), f.size()));
  negative = !f.empty() && f[0] == '-';
  if (negative) f.remove_prefix(1);
  count = 0;
  while (count < f.size() && f[count] >= '0' && f[count] <= '9') ++count;
  if (count == 0 || (count > 1 && f[0] == '0')) count = 0;
  return f.substr(count);
}

bool all_digits(std::string_view s) {
  return s.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool well_formed_fixed(std::string_view field) {
  if (field.size() != 12) return false;
  if (filled_with(field, "*?+-")) return true;
  std::size_t count;
  bool negative;
  std::string_view rest = signed_digits(field, count, negative);
  if (count == 0 || count > 5 || rest.size() != 7 || rest[0] != '.' || !all_digits(rest.substr(1)))
    return false;
  const bool zero = count == 1 && field[field.size() - 8] == '0' && rest == ".000000";
  return !(negative && zero);  // a value that rounds to zero has no minus sign
}

bool well_formed_integer(std::string_view field) {
  if (filled_with(field, "*")) return true;
  std::size_t count;
  bool negative;
  std::string_view rest = signed_digits(field, count, negative);
  return count > 0 && rest.empty() &&
         !(negative && field.substr(field.size() - 1) == "0" && count == 1);
}

}  // namespace bcross::reference
