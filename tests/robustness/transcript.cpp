#include "tests/robustness/transcript.h"

#include <regex>

#include "tests/robustness/reference_fields.h"

namespace bcross::reference {

namespace {

std::string quoted(std::string_view line) {
  std::string q = "\"";
  for (unsigned char c : line) {
    if (c >= 32 && c < 127) {
      q += static_cast<char>(c);
    } else {
      q += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    }
  }
  return q + '"';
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
      {"ERROR NUMBER = ", 3, [](std::string_view f) { return well_formed_integer(f) && f != "  0"; }},
      {"ITERATION NO. =", 5, well_formed_integer},
  };
  std::size_t begin = 0;
  while (begin < out.size()) {
    std::size_t end = out.find_first_of("\r\n\f", begin);
    if (end == std::string_view::npos) end = out.size();
    const std::string_view line = out.substr(begin, end - begin);
    for (const Field& f : kFields) {
      std::size_t at = line.find(f.label);
      if (at == std::string_view::npos) continue;
      std::string_view field = line.substr(at + f.label.size());
      if (field.size() != f.width || !f.well_formed(field)) return "malformed field in " + quoted(line);
    }
    begin = end + 1;
  }
  if (out.size() < 2 || out.substr(out.size() - 2) != "\r\n") return "the last output line has no line end";
  return {};
}

std::string check_errors(std::string_view err, int status) {
  static const std::regex function_failure("Error in [A-Z]+ *  Error number (1008|1012|1024|1230)");
  static const std::regex called_at("Called at [A-Z0-9]+ * \\+ 0x[0-9A-F]{5}");
  static const std::regex input_failure(
      "Error at line [0-9]+ in [A-Z0-9]+ *  Error number (-1|2514|2530|2519|4000|3024)");
  std::string ending;
  std::size_t begin = 0;
  while (begin < err.size()) {
    std::size_t end = err.find("\r\n", begin);
    if (end == std::string_view::npos) return "error stream without a final line end";
    const std::string line(err.substr(begin, end - begin));
    const bool ends = std::regex_match(line, input_failure) || line == "Execution terminated : 0" ||
                      line == "Execution terminated because of CTRL-BREAK";
    if (!ends && !line.empty() && !std::regex_match(line, function_failure) && !std::regex_match(line, called_at))
      return "unexpected line on the error stream: " + quoted(line);
    if (ends) {
      if (!ending.empty()) return "two endings: " + quoted(ending) + " and " + quoted(line);
      ending = line;
    }
    begin = end + 2;
  }
  const bool agrees = status == 0     ? ending == "Execution terminated : 0"
                      : status == 254 ? ending == "Execution terminated because of CTRL-BREAK"
                      : status == 255 ? ending.rfind("Error at line ", 0) == 0
                                      : false;
  if (!agrees) return "exit status " + std::to_string(status) + " with the ending " + quoted(ending);
  return {};
}

}  // namespace bcross::reference
