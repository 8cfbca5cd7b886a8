// The batch: CSV requests in, one record per request out, in the same order.
//
// Memory stays the same for any input: the input is read through one fixed
// buffer and parsed by libcsv (RFC 4180: fields quoted or not, quotes doubled
// inside quotes, line ends LF, CR LF or CR, also inside a quoted field), a
// record is held only while it is worked on and never beyond kMaxRecord
// characters, and the output goes through the fixed buffer of Output, which
// is written out before every read that may wait, so a pipeline sees each
// result as soon as its request is in.
#include "calc/batch.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bcross::calc {

// ---------------------------------------------------------------------------
// The reader.

CsvReader::CsvReader(int fd, Output& out) : fd_(fd), out_(out) { reset_parser(); }

CsvReader::~CsvReader() { csv_free(&parser_); }

void CsvReader::reset_parser() {
  if (parser_started_) csv_free(&parser_);
  // Strict: a quote inside an unquoted field or text after a closing quote is
  // an error, not a guess; and a quote left open at the end is one too.
  csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
  parser_started_ = true;
}

void CsvReader::on_field(void* bytes, std::size_t n, void* self) {
  Record& r = *static_cast<CsvReader*>(self)->record_;
  if (n > 0) r.text.append(static_cast<const char*>(bytes), n);
  r.ends.push_back(static_cast<std::uint32_t>(r.text.size()));
}

void CsvReader::on_record(int, void* self) { static_cast<CsvReader*>(self)->done_ = true; }

bool CsvReader::fill() {
  if (!failure_.empty() || finished_) return false;
  out_.flush();
  next_ = end_ = 0;
  // A spreadsheet may begin its file with the UTF-8 byte-order mark: the
  // first read goes on until it can tell.
  const std::size_t want = started_ ? 1 : 3;
  while (end_ < want) {
    const ssize_t got = ::read(fd_, buffer_ + end_, sizeof buffer_ - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
    } else if (got == 0) {
      finished_ = true;
      break;
    } else if (errno != EINTR) {
      failure_ = std::string("cannot read the input: ") + std::strerror(errno);
      return false;
    }
  }
  if (!started_) {
    started_ = true;
    if (end_ >= 3 && std::memcmp(buffer_, "\xEF\xBB\xBF", 3) == 0) next_ = 3;
  }
  return next_ < end_;
}

void CsvReader::advance(std::size_t n) {
  const char* begin = buffer_ + next_;
  next_ += n;
  if (n == 0) return;
  const char last = begin[n - 1];
  if (last != '\r' && last != '\n') {
    after_cr_ = false;
    return;
  }
  if (n > 1) after_cr_ = false;
  // CR LF is one line end; the LF may come in the next read.
  if (last == '\r' || !after_cr_) ++lines_;
  after_cr_ = last == '\r';
}

bool CsvReader::skip_to_line_end() {
  std::size_t skipped = 0;
  for (;;) {
    if (next_ == end_ && !fill()) return failure_.empty();
    const char* begin = buffer_ + next_;
    const char* stop = buffer_ + end_;
    const char* p = begin;
    while (p != stop && *p != '\r' && *p != '\n') ++p;
    if (p != stop) {
      advance(static_cast<std::size_t>(p - begin) + 1);
      return true;
    }
    skipped += static_cast<std::size_t>(p - begin);
    advance(static_cast<std::size_t>(p - begin));
    if (skipped > kMaxSkip) {
      failure_ = "no line end within " + std::to_string(kMaxSkip) +
                 " bytes after the over-long record of line " + std::to_string(skip_line_);
      return false;
    }
  }
}

void CsvReader::reject(Record& record, std::string problem, bool line_ended) {
  record.text.clear();
  record.ends.clear();
  record.problem = std::move(problem);
  skip_ = !line_ended;
  skip_line_ = record.line;
  reset_parser();
}

bool CsvReader::next(Record& record) {
  record.text.clear();
  record.ends.clear();
  record.problem.clear();
  record_ = &record;
  done_ = false;
  if (skip_) {
    skip_ = false;
    if (!skip_to_line_end()) return false;
  }
  bool in_record = false;
  std::size_t size = 0;
  for (;;) {
    if (next_ == end_ && !fill()) {
      if (!failure_.empty() || ended_ || !in_record) return false;
      ended_ = true;  // the last record has no line end
      if (csv_fini(&parser_, on_field, on_record, this) != 0)
        reject(record, "a quoted field has no closing quote", true);
      return true;
    }
    // One piece: up to and including the next line end, or what the buffer holds.
    const char* begin = buffer_ + next_;
    const char* stop = buffer_ + end_;
    const char* p = begin;
    while (p != stop && *p != '\r' && *p != '\n') ++p;
    const bool line_end = p != stop;
    const std::size_t body = static_cast<std::size_t>(p - begin);
    const std::size_t n = body + (line_end ? 1 : 0);
    if (!in_record) {
      bool blank = true;
      for (const char* q = begin; q != p && blank; ++q) blank = *q == ' ' || *q == '\t';
      if (blank) {  // blank lines carry no record
        advance(n);
        continue;
      }
      in_record = true;
      record.line = lines_ + 1;
    }
    if (size + body > kMaxRecord) {
      advance(n);
      reject(record, "the record is longer than " + std::to_string(kMaxRecord) + " characters",
             line_end);
      return true;
    }
    size += n;
    const std::size_t parsed = csv_parse(&parser_, begin, n, on_field, on_record, this);
    advance(n);
    if (parsed != n) {
      reject(record, "a quote inside an unquoted field, or text after a closing quote", line_end);
      return true;
    }
    if (done_) return true;
  }
}

// ---------------------------------------------------------------------------
// The requests.

namespace {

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

char solve_letter(std::string_view text) {
  if (text.size() != 1) return '?';
  const char c = text[0] >= 'a' && text[0] <= 'z' ? static_cast<char>(text[0] - 'a' + 'A') : text[0];
  return c == 'A' || c == 'B' || c == 'C' || c == 'D' ? c : '?';
}

}  // namespace

bool Batch::header(const Record& record) {
  std::string problem = record.problem;
  static constexpr const char* kNames[] = {"A", "B", "C", "D", "P"};
  for (std::size_t i = 0; problem.empty() && i < record.size(); ++i) {
    const std::string_view name = record.field(i);
    names_.emplace_back(name);
    int* slot = nullptr;
    if (same_name(trim(name), "kind")) slot = &columns_.kind;
    if (same_name(trim(name), "for")) slot = &columns_.solve_for;
    for (int k = 0; k < 5; ++k)
      if (same_name(trim(name), kNames[k])) slot = &columns_.parameter[k];
    if (slot && *slot >= 0) problem = "the header names the column " + std::string(name) + " twice";
    if (slot) *slot = static_cast<int>(i);
  }
  if (problem.empty() && columns_.kind < 0 && !options_.kind)
    problem = "the header names no kind column, and no --kind is given";
  if (!problem.empty()) {
    message("header: " + problem);
    return false;
  }
  // JSON keys must differ: a name given again gets its place ("id", "id#2").
  for (std::size_t i = 0; i < names_.size(); ++i) {
    auto taken = [&](const std::string& key) {
      for (std::size_t k = 0; k < i; ++k)
        if (json_keys_[k] == key) return true;
      for (std::size_t k = i + 1; k < names_.size(); ++k)
        if (names_[k] == key && key != names_[i]) return true;
      return false;
    };
    std::string key = names_[i];
    for (std::size_t n = 2; taken(key); ++n) key = names_[i] + "#" + std::to_string(n);
    json_keys_.push_back(std::move(key));
  }
  if (options_.format == Format::kCsv) {
    for (const std::string& name : names_) {
      out_.add_csv(name, true);  // an empty name too, so that it stays a column
      out_.add(',');
    }
    out_.add(kAnswerColumns);
    out_.add('\n');
  }
  return true;
}

std::string_view Batch::value(const Record& record, int column) const {
  return column >= 0 ? trim(record.field(static_cast<std::size_t>(column))) : std::string_view{};
}

void Batch::prepare(Slot& slot) const {
  const Record& record = slot.record;
  slot.readable = false;
  slot.problem.clear();
  slot.echo = false;
  if (!record.problem.empty()) {
    slot.problem = record.problem;
    return;
  }
  if (record.size() != names_.size()) {
    slot.problem = "the record has " + std::to_string(record.size()) + " fields, the header " +
                   std::to_string(names_.size());
    return;
  }
  slot.echo = true;
  const KindInfo* kind = options_.kind;
  if (!value(record, columns_.kind).empty()) {
    kind = find_kind(value(record, columns_.kind));
    if (!kind) {
      slot.problem = "unknown kind '" + std::string(value(record, columns_.kind)) + "'";
      return;
    }
  }
  if (!kind) {
    slot.problem = "the kind is missing";
    return;
  }
  char solve_for = options_.solve_for;
  if (!value(record, columns_.solve_for).empty()) {
    solve_for = solve_letter(value(record, columns_.solve_for));
    if (solve_for == '?') {
      slot.problem = "'" + std::string(value(record, columns_.solve_for)) + "' is not one of C, A, B, D";
      return;
    }
  }
  ParameterTexts texts;
  for (int i = 0; i < 5; ++i) texts[i] = value(record, columns_.parameter[i]);
  slot.problem = make_request(*kind, solve_for, texts, "", slot.request);
  slot.readable = slot.problem.empty();
}

void Batch::compute(Slot& slot, bool stream_reports) const {
  slot.log.start(options_.reports, slot.record.line, stream_reports);
  slot.outcome = slot.readable ? evaluate(slot.request, &slot.log) : Outcome{};
}

void Batch::emit(Slot& slot) {
  ++requests_;
  if (!slot.readable || slot.outcome.error != 0) {
    if (failed_++ == 0) first_failed_ = slot.record.line;
  }
  slot.log.write_pending(slot.outcome.reports);
  std::string problem;
  if (!slot.readable) problem = "line " + std::to_string(slot.record.line) + ": " + slot.problem;
  Answer answer{slot.readable ? &slot.outcome : nullptr, problem, slot.outcome.reports, options_.full};
  if (options_.format == Format::kCsv) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (i > 0) out_.add(',');
      if (slot.echo) out_.add_csv(slot.record.field(i));
    }
    add_csv_answer(out_, answer);
    return;
  }
  json_.clear();
  json_["line"] = slot.record.line;
  nlohmann::ordered_json& input = json_["input"] = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < names_.size(); ++i)
    input[json_keys_[i]] = slot.echo ? nlohmann::ordered_json(std::string(slot.record.field(i)))
                                     : nlohmann::ordered_json(nullptr);
  add_json_answer(json_, answer);
  add_json_record(out_, json_);
}

int Batch::finish(const std::string& read_failure) {
  out_.flush();
  if (!read_failure.empty()) {
    message(read_failure);
    return 2;
  }
  if (failed_ == 0) return 0;
  message(std::to_string(failed_) + " of " + std::to_string(requests_) +
          " requests failed, the first on line " + std::to_string(first_failed_));
  return 1;
}

int run_batch(int input, const BatchOptions& options, Output& out) {
  CsvReader reader(input, out);
  Batch batch(options, out);
  Slot slot;
  if (!reader.next(slot.record)) return batch.finish(reader.failure());  // no header: no request
  if (!batch.header(slot.record)) return 2;
  while (reader.next(slot.record)) {
    batch.prepare(slot);
    batch.compute(slot, true);
    batch.emit(slot);
  }
  return batch.finish(reader.failure());
}

}  // namespace bcross::calc
