/*
 * Checks the captured output and error streams of a finished run and returns the first fault as
 * text, or an empty string when there is none. Standard output is cut into lines, and each
 * labelled field found must have its fixed width and shape. The error stream is matched line by
 * line against a small grammar, whose matchers eat a string view from the front, and its single
 * ending line must then agree with the exit status. Nothing is kept between calls.
 */
#include "tests/robustness/transcript.h"

#include <algorithm>
#include <initializer_list>

#include "testing/reference_fields.h"

namespace bcross::reference {

namespace {

// Bytes outside printable ASCII become two-digit hex escapes, so a carriage return shows as \x0D.
// The loop variable is unsigned so that a byte above 127 gives a table index of 0 to 15, never a
// negative one.
std::string quoted(std::string_view line) {
  static const char hex[] = "0123456789ABCDEF";
  std::string q = "\"";
  for (unsigned char c : line) {
    if (c >= 32 && c < 127) {
      q += static_cast<char>(c);
    } else {
      q += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
  }
  return q + '"';
}

// Takes `prefix` off the front of `s`.
bool take(std::string_view& s, std::string_view prefix) {
  // A view shorter than the prefix simply compares unequal, and on failure the view is left as it
  // was.
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// A routine name of upper-case letters and digits, padded with blanks, up to
// `next`, which is taken too.
bool name_then(std::string_view& s, std::string_view next) {
  // In "EXP       Error number 1008" the two blanks before "Error" belong to the separator, so the
  // name part is EXP and five blanks. A blank inside a name is refused.
  std::size_t at = s.find(next);
  if (at == std::string_view::npos) return false;
  std::string_view name = s.substr(0, at);
  std::size_t letters = name.find(' ');
  if (letters == std::string_view::npos) letters = name.size();
  if (letters == 0 || name.find_first_not_of(' ', letters) != std::string_view::npos) return false;
  if (!std::all_of(name.begin(), name.begin() + letters,
                   [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }))
    return false;
  s.remove_prefix(at + next.size());
  return true;
}

bool one_of(std::string_view s, std::initializer_list<std::string_view> numbers) {
  return std::find(numbers.begin(), numbers.end(), s) != numbers.end();
}

bool function_failure(std::string_view s) {
  return take(s, "Error in ") && name_then(s, "  Error number ") &&
         one_of(s, {"1008", "1012", "1024", "1230"});
}

// The offset must be exactly five upper-case hex digits that end the line.
bool called_at(std::string_view s) {
  return take(s, "Called at ") && name_then(s, " + 0x") && s.size() == 5 &&
         s.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

bool input_failure(std::string_view s) {
  if (!take(s, "Error at line ")) return false;
  // There must be at least one digit and something after it, so both position 0 and no position
  // fail.
  std::size_t digits = s.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos) return false;
  s.remove_prefix(digits);
  return take(s, " in ") && name_then(s, "  Error number ") &&
         one_of(s, {"-1", "2514", "2530", "2519", "4000", "3024"});
}

}  // namespace

std::string check_output(std::string_view out) {
  struct Field {
    std::string_view label;
    std::size_t width;
    bool (*well_formed)(std::string_view);
  };
  static const Field kFields[] = {
      {"PROBABILITY = ", 12, well_formed_fixed},
      {"PARAMETER = ", 12, well_formed_fixed},
      {"ERROR NUMBER = ", 3,
       [](std::string_view f) { return well_formed_integer(f) && f != "  0"; }},
      {"ITERATION NO. =", 5, well_formed_integer},
  };
  std::size_t begin = 0;
  while (begin < out.size()) {
    // A lone carriage return also ends a line, so progress records that overwrite each other are
    // checked one by one. The empty piece inside a CR LF pair holds no label and passes.
    std::size_t end = out.find_first_of("\r\n\f", begin);
    if (end == std::string_view::npos) end = out.size();
    const std::string_view line = out.substr(begin, end - begin);
    for (const Field& f : kFields) {
      std::size_t at = line.find(f.label);
      if (at == std::string_view::npos) continue;
      // The field runs to the end of the line, so trailing text fails the width test just as a
      // short field does.
      std::string_view field = line.substr(at + f.label.size());
      if (field.size() != f.width || !f.well_formed(field))
        return "malformed field in " + quoted(line);
    }
    begin = end + 1;
  }
  if (out.size() < 2 || out.substr(out.size() - 2) != "\r\n")
    return "the last output line has no line end";
  return {};
}

std::string check_errors(std::string_view err, int status) {
  std::string ending;
  std::size_t begin = 0;
  while (begin < err.size()) {
    std::size_t end = err.find("\r\n", begin);
    if (end == std::string_view::npos) return "error stream without a final line end";
    const std::string_view line = err.substr(begin, end - begin);
    const bool ends = input_failure(line) || line == "Execution terminated : 0" ||
                      line == "Execution terminated because of CTRL-BREAK";
    // Reports may stand before or after the ending, as call lines follow an input failure.
    if (!ends && !line.empty() && !function_failure(line) && !called_at(line))
      return "unexpected line on the error stream: " + quoted(line);
    if (ends) {
      if (!ending.empty()) return "two endings: " + quoted(ending) + " and " + quoted(line);
      ending = line;
    }
    begin = end + 2;
  }
  // Any other status, such as the 1000 plus signal number from the soak run, agrees with no
  // ending.
  const bool agrees = status == 0     ? ending == "Execution terminated : 0"
                      : status == 254 ? ending == "Execution terminated because of CTRL-BREAK"
                      : status == 255 ? ending.rfind("Error at line ", 0) == 0
                                      : false;
  if (!agrees)
    return "exit status " + std::to_string(status) + " with the ending " + quoted(ending);
  return {};
}

}  // namespace bcross::reference
