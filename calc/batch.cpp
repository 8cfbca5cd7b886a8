// The batch: CSV requests in, one record per request out, in the same order.
//
// Memory stays the same for any input: the input is read through one fixed
// buffer, a line is held only while it is worked on (longer lines than
// kMaxLine are answered with an error and skipped), and the output goes
// through the fixed buffer of Output, which is written out before every read
// that may wait, so a pipeline sees each result as soon as its request is in.
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "calc/calc.h"

namespace bcross::calc {

namespace {

constexpr std::size_t kMaxLine = 8192;

class LineReader {
 public:
  LineReader(int fd, Output& out) : fd_(fd), out_(out) {}

  // The next line without its end (LF or CR LF); false at the end of input.
  // `too_long` tells that the line had more than kMaxLine characters; the
  // rest of it has been skipped.
  bool next(std::string_view& line, bool& too_long) {
    std::size_t n = 0;
    bool any = false;
    too_long = false;
    for (;;) {
      if (next_ == end_ && !fill()) {
        if (!any) return false;
        break;
      }
      any = true;
      const char c = buffer_[next_++];
      if (c == '\n') break;
      if (n < kMaxLine) {
        line_[n++] = c;
      } else {
        too_long = true;
      }
    }
    if (n > 0 && line_[n - 1] == '\r' && !too_long) --n;
    line = std::string_view(line_, n);
    return true;
  }

  const char* failure() const { return failure_; }

 private:
  bool fill() {
    if (failure_ || finished_) return false;
    out_.flush();
    for (;;) {
      const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
      if (got > 0) {
        next_ = 0;
        end_ = static_cast<std::size_t>(got);
        return true;
      }
      if (got == 0) {
        finished_ = true;
        return false;
      }
      if (errno != EINTR) {
        failure_ = std::strerror(errno);
        return false;
      }
    }
  }

  int fd_;
  Output& out_;
  char buffer_[1 << 16];
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool finished_ = false;
  const char* failure_ = nullptr;
  char line_[kMaxLine];
};

// Splits a CSV line into the values of its fields (a quoted field loses its
// quotes, and a doubled quote inside stands for one). Returns an empty
// string or what is wrong with the line. `values` keeps its storage from
// line to line.
std::string split(std::string_view line, std::vector<std::string>& values, std::size_t& count) {
  count = 0;
  std::size_t i = 0;
  for (;;) {
    if (count == values.size()) values.emplace_back();
    std::string& value = values[count++];
    value.clear();
    std::size_t start = i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i == line.size()) return "field " + std::to_string(count) + " has no closing quote";
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            value += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += line[i++];
      }
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i < line.size() && line[i] != ',')
        return "field " + std::to_string(count) + " has text after its closing quote";
    } else {
      i = start;
      while (i < line.size() && line[i] != ',') value += line[i++];
    }
    if (i == line.size()) return {};
    ++i;  // the comma
  }
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The columns the batch reads, by their place in the header (-1: absent).
struct Columns {
  int kind = -1;
  int solve_for = -1;
  int parameter[5] = {-1, -1, -1, -1, -1};  // A, B, C, D, P
};

// The column of a header name, or an empty string and nothing set for a
// column the batch only repeats.
std::string assign(Columns& columns, std::string_view name, int index) {
  static constexpr const char* kNames[] = {"A", "B", "C", "D", "P"};
  int* slot = nullptr;
  if (same_name(name, "kind")) slot = &columns.kind;
  if (same_name(name, "for")) slot = &columns.solve_for;
  for (int i = 0; i < 5; ++i)
    if (same_name(name, kNames[i])) slot = &columns.parameter[i];
  if (!slot) return {};
  if (*slot >= 0) return "the header names the column " + std::string(name) + " twice";
  *slot = index;
  return {};
}

char solve_letter(std::string_view text) {
  if (text.size() != 1) return '?';
  const char c = text[0] >= 'a' && text[0] <= 'z' ? static_cast<char>(text[0] - 'a' + 'A') : text[0];
  return c == 'A' || c == 'B' || c == 'C' || c == 'D' ? c : '?';
}

class Batch {
 public:
  Batch(const BatchOptions& options, Output& out) : options_(options), out_(out) {}

  // The header line; false (with the message written) when it cannot be used.
  bool header(std::string_view line) {
    std::size_t count = 0;
    std::string problem = split(line, values_, count);
    for (std::size_t i = 0; problem.empty() && i < count; ++i) {
      names_.emplace_back(trim(values_[i]));
      problem = assign(columns_, names_.back(), static_cast<int>(i));
    }
    if (problem.empty() && columns_.kind < 0 && !options_.kind)
      problem = "the header names no kind column, and no --kind is given";
    if (!problem.empty()) {
      message("header: " + problem);
      return false;
    }
    std::vector<Field> fields = fields_of(0);
    add_result_fields(fields, Outcome{}, {}, false);
    if (options_.format == Format::kCsv) out_.add(csv_header(fields));
    return true;
  }

  void request(std::string_view line, long number, bool too_long) {
    ++requests_;
    std::size_t count = 0;
    std::string problem;
    if (too_long) {
      problem = "the line is longer than " + std::to_string(kMaxLine) + " characters";
    } else {
      problem = split(line, values_, count);
      if (problem.empty() && count != names_.size())
        problem = "the line has " + std::to_string(count) + " fields, the header " +
                  std::to_string(names_.size());
    }
    if (!problem.empty()) count = 0;  // nothing of the line is repeated
    std::optional<Outcome> outcome;
    if (problem.empty()) {
      Request r;
      problem = read_request(r);
      if (problem.empty()) outcome = evaluate(r);
    }
    if (!problem.empty()) problem = "line " + std::to_string(number) + ": " + problem;
    if (!outcome || outcome->error != 0) {
      if (failed_++ == 0) first_failed_ = number;
    }
    std::vector<Field> fields = fields_of(count);
    if (options_.format == Format::kJson)
      fields.insert(fields.begin(), Field{"line", std::to_string(number), true});
    add_result_fields(fields, outcome, problem, options_.full);
    out_.add(options_.format == Format::kJson ? json_record(fields) : csv_record(fields));
  }

  int finish(const char* read_failure) {
    out_.flush();
    if (read_failure) {
      message(std::string("cannot read the input: ") + read_failure);
      return 2;
    }
    if (failed_ == 0) return 0;
    message(std::to_string(failed_) + " of " + std::to_string(requests_) +
            " requests failed, the first on line " + std::to_string(first_failed_));
    return 1;
  }

 private:
  std::string_view value(int column) const {
    return column >= 0 ? trim(values_[static_cast<std::size_t>(column)]) : std::string_view{};
  }

  std::string read_request(Request& r) const {
    const KindInfo* kind = options_.kind;
    if (!value(columns_.kind).empty()) {
      kind = find_kind(value(columns_.kind));
      if (!kind) return "unknown kind '" + std::string(value(columns_.kind)) + "'";
    }
    if (!kind) return "the kind is missing";
    char solve_for = options_.solve_for;
    if (!value(columns_.solve_for).empty()) {
      solve_for = solve_letter(value(columns_.solve_for));
      if (solve_for == '?')
        return "'" + std::string(value(columns_.solve_for)) + "' is not one of C, A, B, D";
    }
    ParameterTexts texts;
    for (int i = 0; i < 5; ++i) texts[i] = value(columns_.parameter[i]);
    return make_request(*kind, solve_for, texts, "", r);
  }

  // The fields of the line as given (the first `count` values; empty ones
  // beyond), under the names of the header.
  std::vector<Field> fields_of(std::size_t count) const {
    std::vector<Field> fields;
    fields.reserve(names_.size() + 4);
    for (std::size_t i = 0; i < names_.size(); ++i) {
      bool parameter = false;
      for (int c : columns_.parameter) parameter = parameter || c == static_cast<int>(i);
      fields.push_back(Field{names_[i], i < count ? values_[i] : std::string{}, parameter});
      if (parameter) fields.back().text = std::string(trim(fields.back().text));
    }
    return fields;
  }

  const BatchOptions& options_;
  Output& out_;
  std::vector<std::string> names_;
  std::vector<std::string> values_;
  Columns columns_;
  long requests_ = 0;
  long failed_ = 0;
  long first_failed_ = 0;
};

}  // namespace

int run_batch(int input, const BatchOptions& options, Output& out) {
  LineReader reader(input, out);
  Batch batch(options, out);
  std::string_view line;
  bool too_long = false;
  long number = 0;
  bool have_header = false;
  while (reader.next(line, too_long)) {
    ++number;
    if (!too_long && trim(line).empty()) continue;  // blank lines carry no request
    if (!have_header) {
      if (too_long) {
        message("header: the line is longer than " + std::to_string(kMaxLine) + " characters");
        return 2;
      }
      // A spreadsheet may begin its file with the UTF-8 byte-order mark.
      if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
      if (!batch.header(line)) return 2;
      have_header = true;
      continue;
    }
    batch.request(line, number, too_long);
  }
  return batch.finish(reader.failure());
}

}  // namespace bcross::calc
