// The calculator's terminal, its buffered output and its records.
#include <cstdlib>
#include <cstring>

#include "calc/calc.h"

namespace bcross::calc {

namespace {

// Set while the calculator itself writes; every other write to the console
// output is a record of a routine and is dropped.
bool own_output = false;

std::size_t no_input(void*, char*, std::size_t) { return 0; }
void output_bytes(void*, const char* bytes, std::size_t n) {
  if (own_output) standard_streams().write_output(nullptr, bytes, n);
}
void error_bytes(void*, const char* bytes, std::size_t n) {
  standard_streams().write_error(nullptr, bytes, n);
}
[[noreturn]] void finish(void*, int status) { std::exit(status); }

constexpr Terminal kCalculatorTerminal{no_input, output_bytes, error_bytes, finish, nullptr};

}  // namespace

void use_calculator_terminal() { use_terminal(&kCalculatorTerminal); }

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
  own_output = true;
  write_output_bytes(std::string_view(buffer_, size_));
  own_output = false;
  size_ = 0;
}

void message(std::string_view text) {
  std::string line = "bcross-calc: ";
  line += text;
  line += '\n';
  write_error_bytes(line);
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
