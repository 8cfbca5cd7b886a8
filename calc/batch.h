// The pieces of a batch: the CSV reader, and the requests from its records,
// each prepared, computed and written in turn (or, with several jobs, computed
// side by side and written in input order).
#pragma once

#include <csv.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calc/family.h"
#include "calc/progress.h"
#include "calc/records.h"

namespace bcross::calc {

// One record of the input: its fields, the line it starts on, and what makes
// it unreadable (empty when it was read).
struct Record {
  long line = 0;
  long long end = 0;                // the input's bytes up to the record's end
  std::string text;                 // the fields one after another
  std::vector<std::uint32_t> ends;  // where each field ends in `text`
  std::string problem;

  std::size_t size() const { return ends.size(); }
  std::string_view field(std::size_t i) const {
    const std::uint32_t start = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(start, ends[i] - start);
  }
};

// The records of a file descriptor, through libcsv. A record longer than
// kMaxRecord, or with a quote out of place, or with a quote left open at the
// end, comes back with its problem and no fields. Reading goes on after the
// next line end (looked for within kMaxSkip bytes), or, where the record
// spans lines (a quoted field holding line ends), at the line after its first:
// a stray opening quote costs its own line only. Blank lines are skipped.
class CsvReader {
 public:
  // `before_read` is called before every read (which may wait for input);
  // once `wake` is readable, reading stops as at the end of the input, without
  // the record it was in (-1: no such descriptor).
  CsvReader(int fd, std::function<void()> before_read, int wake = -1);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record; false at the end of the input or when it cannot be read
  // further (then failure() says why).
  bool next(Record& record);
  const std::string& failure() const { return failure_; }

 private:
  static void on_field(void* bytes, std::size_t n, void* self);
  static void on_record(int terminator, void* self);
  bool read_record(Record& record);
  bool at_end(Record& record, bool in_record);
  bool piece(Record& record, bool& in_record, std::size_t& size);
  bool fill();
  void advance(std::size_t n);  // past n bytes of the buffer, counting line ends
  bool skip_to_line_end();
  void reject(Record& record, std::string problem, bool line_ended, bool spans);
  void resume_after_first_line(long line);
  void reset_parser();

  int fd_;
  std::function<void()> before_read_;
  int wake_;
  bool woken_ = false;  // reading stopped at `wake`
  csv_parser parser_{};
  bool parser_started_ = false;
  char buffer_[1 << 16];
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  long long base_ = 0;  // the input's bytes before buffer_
  static constexpr std::size_t kNone = ~std::size_t(0);
  std::size_t record_start_ = kNone;  // where the record being read begins in buffer_
  bool started_ = false;              // the first read is done
  bool finished_ = false;             // the input has ended
  bool ended_ = false;                // the last record is out
  bool after_cr_ = false;             // the last byte was a CR: an LF now ends no line
  bool skip_ = false;                 // the rest of a rejected record's line is still to skip
  long skip_line_ = 0;
  long lines_ = 0;  // line ends passed
  Record* record_ = nullptr;
  bool done_ = false;  // libcsv ended the record
  std::string failure_;
};

// SIGINT and SIGTERM while a batch runs (the handlers installed for the
// lifetime of the object, the previous ones restored after): the first stops
// the reading, the records computed by then are written whole, in order, and
// the batch ends with 128 + the signal; a second one ends the process at once.
class Interruption {
 public:
  Interruption();
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // The signal caught, 0 before any.
  static int caught();
  // A descriptor that becomes readable once a signal is caught, for a read
  // that waits (read_some).
  int wake() const { return pipe_[0]; }

 private:
  int pipe_[2] = {-1, -1};
  struct sigaction previous_[2];
};

// A request on its way through the batch.
struct Slot {
  Record record;
  bool echo = false;      // the record's fields are repeated in its output record
  bool readable = false;  // `family` and `fields` hold the request
  const Family* family = nullptr;
  Fields fields;
  std::vector<std::string_view> texts;  // the family's columns, for `fields`
  std::string problem;                  // why the request could not be read
  Outcome outcome;
  ReportLog log;
  Text text;  // its output record
  nlohmann::ordered_json json;
  long index = 0;               // its place among the requests
  std::atomic<long> done = -1;  // == index once the record is formatted
};

class Batch {
 public:
  Batch(const BatchOptions& options, Output& out) : options_(options), out_(out) {}

  // The header; false (with the message written) when it cannot be used.
  bool header(const Record& record);
  // The request of the slot's record: its family and fields, or why there
  // is none.
  void prepare(Slot& slot) const;
  // Its outcome, by its family (or why the request cannot be read); the
  // reports are written at once with `stream_reports` and
  // ReportPolicy::kAll, otherwise kept for emit.
  void compute(Slot& slot, bool stream_reports) const;
  // Its output record, into slot.text.
  void format(Slot& slot) const;
  // The slot's lines about its reports, and its record.
  void emit(Slot& slot);
  // Whether a request's reports may make it wait for its turn (all of them
  // are written, and they are not written at once).
  bool reports_wait_for_turn() const { return options_.reports == ReportPolicy::kAll; }
  // The exit status, with the closing message.
  int finish(const std::string& read_failure);
  // The line that shows the records written (none: nullptr).
  void show_progress(ProgressLine* line) { progress_ = line; }

 private:
  std::string_view value(const Record& record, int column) const;
  // The name of an input column in the CSV header, apart from the answer's.
  std::string output_name(const std::string& name, std::string_view answer) const;
  bool find_columns(const Record& record, std::string& problem);
  void json_keys();
  void format_json(Slot& slot, const Answer& answer) const;

  const BatchOptions& options_;
  Output& out_;
  ProgressLine* progress_ = nullptr;
  std::vector<std::string> names_;
  std::vector<std::string> json_keys_;
  // The columns the batch reads, by their place in the header (-1: absent):
  // kind, for, and those of each family (in the order of families()).
  int kind_column_ = -1;
  int for_column_ = -1;
  std::vector<std::vector<int>> family_columns_;
  Text header_line_;  // the CSV header (a batch of one writes it with its record)
  long requests_ = 0;
  long failed_ = 0;
  long first_failed_ = 0;
  int last_error_ = 0;  // a batch of one: its error number, and the engine that gave it
  bool last_precise_ = false;
};

}  // namespace bcross::calc
