// The calculator's buffered output, its messages and its records.
#include <cstdio>
#include <cstring>

#include "calc/calc.h"

namespace bcross::calc {

void write_error(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

void Output::add(std::string_view bytes) {
  while (!bytes.empty()) {
    if (size_ == sizeof buffer_) flush();
    const std::size_t n = std::min(bytes.size(), sizeof buffer_ - size_);
    std::memcpy(buffer_ + size_, bytes.data(), n);
    size_ += n;
    bytes.remove_prefix(n);
  }
}

void Output::flush() {
  if (size_ == 0) return;
  std::fwrite(buffer_, 1, size_, stdout);
  std::fflush(stdout);
  size_ = 0;
}

void message(std::string_view text) {
  std::string line = "bcross-calc: ";
  line += text;
  line += '\n';
  write_error(line);
}

std::string csv_header(const std::vector<Field>& fields) {
  std::string line;
  for (const Field& f : fields) {
    if (!line.empty()) line += ',';
    line += csv_field(f.name);
  }
  return line + '\n';
}

std::string csv_record(const std::vector<Field>& fields) {
  std::string line;
  bool first = true;
  for (const Field& f : fields) {
    if (!first) line += ',';
    first = false;
    line += csv_field(f.text);
  }
  return line + '\n';
}

std::string json_record(const std::vector<Field>& fields) {
  std::string line = "{";
  bool first = true;
  for (const Field& f : fields) {
    if (!first) line += ", ";
    first = false;
    line += json_string(f.name);
    line += ": ";
    if (f.number && is_json_number(f.text)) {
      line += f.text;
    } else if (f.text.empty()) {
      line += "null";
    } else {
      line += json_string(f.text);
    }
  }
  return line + "}\n";
}

void add_result_fields(std::vector<Field>& fields, const std::optional<Outcome>& outcome,
                       std::string_view input_problem, bool full) {
  Field result{"result", "", true};
  Field error{"error", "", true};
  Field text{"message", "", false};
  if (!outcome) {
    error.text = "input";
    error.number = false;
    text.text = input_problem;
  } else if (outcome->error != 0) {
    error.text = std::to_string(outcome->error);
    text.text = error_text(outcome->error);
  } else {
    result.text = format_value(outcome->value, full);
  }
  fields.push_back(std::move(result));
  fields.push_back(std::move(error));
  fields.push_back(std::move(text));
}

}  // namespace bcross::calc
