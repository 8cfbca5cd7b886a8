// The CSV reader of the batch (calc/batch.h): a fixed buffer, libcsv
// (RFC 4180: fields quoted or not, quotes doubled inside quotes, line ends LF,
// CR LF or CR, also inside a quoted field), a record never held beyond
// kMaxRecord characters, a record that cannot be read costing its own line.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "calc/batch.h"

namespace bcross::calc {

CsvReader::CsvReader(int fd, std::function<void()> before_read, int wake)
    : fd_(fd), before_read_(std::move(before_read)), wake_(wake) {
  reset_parser();
}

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
  if (!failure_.empty() || finished_ || woken_) return false;
  before_read_();
  // The bytes of the record being read stay, at the front, for a new start
  // after its first line (at most kMaxRecord of them: room is left).
  const std::size_t kept = record_start_ == kNone ? 0 : end_ - record_start_;
  if (kept > 0) std::memmove(buffer_, buffer_ + record_start_, kept);
  if (record_start_ != kNone) record_start_ = 0;
  base_ += end_ - kept;
  next_ = end_ = kept;
  // A spreadsheet may begin its file with the UTF-8 byte-order mark: the
  // first read goes on until it can tell.
  const std::size_t want = kept + (started_ ? 1 : 3);
  while (end_ < want) {
    const long got = read_some(fd_, buffer_ + end_, sizeof buffer_ - end_, wake_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
    } else if (got == 0) {
      finished_ = true;
      break;
    } else if (errno == ECANCELED) {
      woken_ = true;
      return false;
    } else {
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

void CsvReader::reject(Record& record, std::string problem, bool line_ended, bool spans) {
  record.text.clear();
  record.ends.clear();
  record.problem = std::move(problem);
  skip_ = !line_ended && !spans;
  skip_line_ = record.line;
  if (spans) resume_after_first_line(record.line);
  record_start_ = kNone;
  reset_parser();
}

// A record that spans lines and cannot be read (a quote opened by mistake
// takes the lines after it into its field until the length limit or the end
// of the input) costs its first line only: the reading starts again at the
// line after it, so that the requests on the lines it took are not lost.
void CsvReader::resume_after_first_line(long line) {
  std::size_t at = record_start_;
  while (buffer_[at] != '\r' && buffer_[at] != '\n') ++at;  // the record has a line end
  next_ = at + 1;
  after_cr_ = buffer_[at] == '\r' && next_ == end_;  // its LF may come in the next read
  if (buffer_[at] == '\r' && next_ < end_ && buffer_[next_] == '\n') ++next_;
  lines_ = line;
}

bool CsvReader::next(Record& record) {
  const bool read = read_record(record);
  record.end = base_ + next_;
  return read;
}

bool CsvReader::read_record(Record& record) {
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
    if (next_ == end_ && !fill()) return at_end(record, in_record);
    if (piece(record, in_record, size)) return true;
  }
}

// The input has ended: the record being read, if any, is the last.
bool CsvReader::at_end(Record& record, bool in_record) {
  if (!failure_.empty() || ended_ || woken_ || !in_record) return false;
  const bool spans = lines_ >= record.line;
  if (csv_fini(&parser_, on_field, on_record, this) != 0) {
    reject(record, "a quoted field has no closing quote", true, spans);
  } else {
    record_start_ = kNone;
  }
  ended_ = next_ == end_;  // the last record has no line end, unless lines after its first are left
  return true;
}

// One piece of the record: up to and including the next line end, or what
// the buffer holds. True once the record is complete (or rejected).
bool CsvReader::piece(Record& record, bool& in_record, std::size_t& size) {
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
      return false;
    }
    in_record = true;
    record.line = lines_ + 1;
    record_start_ = next_;
  }
  const bool spans = lines_ >= record.line;  // a line end inside quotes came before
  if (size + body > kMaxRecord) {
    advance(n);
    reject(record, "the record is longer than " + std::to_string(kMaxRecord) + " characters",
           line_end, spans);
    return true;
  }
  size += n;
  const std::size_t parsed = csv_parse(&parser_, begin, n, on_field, on_record, this);
  advance(n);
  if (parsed != n) {
    reject(record, "a quote inside an unquoted field, or text after a closing quote", line_end,
           spans);
    return true;
  }
  if (done_) record_start_ = kNone;
  return done_;
}

}  // namespace bcross::calc
