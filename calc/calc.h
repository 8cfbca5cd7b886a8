// The non-interactive calculator: one request (a probability or a solve) is
// evaluated through the library on the engine of the dialogs, and its value is
// written in the dialog's six-decimal field or in full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/bcross.h"
#include "console/fields.h"

namespace bcross::calc {

// A kind of the calculator is its row of the library's table (kKindTable):
// the name, the event for the help texts, whether it takes D, the unknowns
// each engine solves for.
using KindInfo = KindEntry;

// The row of one of the six kinds (not the general problem's), or nullptr.
const KindInfo* find_kind(std::string_view name);
const KindInfo& info(Kind kind);

// The names of a list of the table (separated by commas), one string each.
std::vector<std::string> names(std::string_view list);
// The names of such a list as a sentence says them: "C, A or B".
std::string spoken(std::string_view list);
// The names of every kind of every family (the general problem's too),
// joined by ", ".
std::string kind_list();

// One request. `solve_for` is 0 for a probability, otherwise the letter of
// the parameter to find ('C', 'A', 'B' or 'D'); P is the given probability of
// a solve. Parameters a request does not use are ignored.
struct Request {
  Kind kind = Kind::wiener;
  char solve_for = 0;
  REAL A = 0.0f;
  REAL B = 0.0f;
  REAL C = 0.0f;
  REAL D = 0.0f;
  REAL P = 0.0f;
  // The double-precision engine: the values as typed, rounded to double (A,
  // B, C, D, and the target: P, or Q = 1 - P with `crossing_target`).
  bool precise = false;
  bool crossing_target = false;
  double exact[5] = {};
};

// The parameters a request reads, in the order A, B, C, D, P (e.g. "ABC" for
// a probability of a constant level, "BCP" for a solve of A).
std::string_view inputs(Kind kind, char solve_for);

// The value found (probability or parameter) or the error number (0 is
// success), and how many elementary-function reports the request produced.
struct Outcome {
  REAL value = 0.0f;
  INTEGER error = 0;
  int reports = 0;
  // The double-precision engine's result: P (or the parameter) and, for a
  // probability, Q = 1 - P computed directly.
  bool precise = false;
  double exact = 0.0;
  double complement = 0.0;
  // A probability: its record has Q beside P (a solve's has none).
  bool probability = false;
};

class ReportLog;

// The single-precision engine's options, the double-precision engine's (with
// a crossing-probability target or not), and the outcome of its result.
Options single_options();
Options precise_options(bool crossing_target);
Outcome precise_outcome(const Result& result);

// Evaluates through the library; the reports go to `log` (none: counted only).
Outcome evaluate(const Request& request, ReportLog* log = nullptr);

// ---------------------------------------------------------------------------
// Reports of failed elementary functions.

// What a request writes about its reports on the error stream: one line with
// their number and the first of them (the default), every report, or nothing.
enum class ReportPolicy { kSummary, kAll, kNone };

// The reports of one request and the lines it writes about them on the error
// stream, tagged with the request's line in a batch ("bcross-calc: line 12:
// ..."; no tag for the one request of the command line, line 0).
class ReportLog {
 public:
  ReportLog();
  ReportLog(const ReportLog&) = delete;
  ReportLog& operator=(const ReportLog&) = delete;

  // `stream`: with kAll, write every report at once instead of keeping it;
  // `index`: the request's place among those of the batch (for take_turns).
  void start(ReportPolicy policy, long line, bool stream, long index = 0);
  // The library's options that hand this log the reports (made once: a
  // request costs no new function object).
  const Options& options() const { return policy_ == ReportPolicy::kNone ? quiet_ : options_; }
  // One report, the whole text as the dialogs write it.
  void add(std::string_view report);
  // The lines this request writes on the error stream, those not yet
  // written; `count` is the number of its reports.
  void write_pending(int count);
  // With kAll and reports kept, more than kKeep bytes of them make the log
  // call `wait(context, index)` (which returns once every earlier request is
  // out) and then write them as they come.
  void take_turns(void (*wait)(void*, long), void* context);
  static constexpr std::size_t kKeep = std::size_t(1) << 16;

 private:
  void add_line(std::string_view prefix_text, std::string_view report);

  Options options_;
  Options quiet_;  // no report texts: counted only
  ReportPolicy policy_ = ReportPolicy::kSummary;
  void (*wait_)(void*, long) = nullptr;
  void* wait_context_ = nullptr;
  long index_ = 0;
  long line_ = 0;
  bool stream_ = false;
  bool have_first_ = false;
  bool summarised_ = false;
  std::string first_;    // the first report in one line
  std::string pending_;  // kAll without streaming: the tagged lines kept
};

// The report in one line: its lines joined by "; ", runs of blanks made one
// ("Error in EXP Error number 1008; Called at WPAS0B + 0x00003").
void append_one_line(std::string& line, std::string_view report);

// ---------------------------------------------------------------------------
// Requests from text.

// The texts given for A, B, C, D and P, in this order; an empty view is a
// parameter not given.
using ParameterTexts = std::string_view[5];

// Builds a request from the texts of the parameters it reads (the others are
// not looked at). Returns an empty string, or what is wrong with the request:
// a solve the kind does not offer on the engine, a parameter missing, not a number or
// beyond the range of REAL, a P outside [0, 1]. `prefix` goes before a
// parameter's letter in the text ("-" for the options of the command line).
// With `precise`, the values are read for the double-precision engine, and
// `crossing_target` makes the fifth text Q instead of P.
std::string make_request(const KindInfo& kind, char solve_for, const ParameterTexts& texts,
                         std::string_view prefix, Request& request, bool precise = false,
                         bool crossing_target = false);

// What an error number means, for the messages ("the window must satisfy
// 0 <= A <= B"), as the engine (`precise`: the double-precision one) gives
// it; "error number N" for a number not in the table.
std::string error_text(int error, bool precise);

enum class NumberStatus { kNumber, kNotANumber, kOutOfRange };

// A number as typed: an optional sign, digits with at most one decimal point,
// an optional exponent (E, e, D or d with an optionally signed integer of at
// most five digits' worth, -32768 to 32767, as is the power of ten it gives
// with the digits after the point); blanks around it are allowed. Rounded
// correctly to REAL, as the dialogs convert their "(F12.0)" fields, so both
// read the same REAL; a value below the smallest subnormal is zero with its
// sign. kOutOfRange for a value beyond the largest REAL, kNotANumber for
// anything else (empty, "nan", "inf", hexadecimal, trailing text).
NumberStatus parse_number(std::string_view text, REAL& value);
// The same for double (the exponent rules as above), for the double-precision
// engine.
NumberStatus parse_number(std::string_view text, double& value);

// "inf", "+inf" or "infinity": the text of an infinite value, which the
// fields that allow one (an endless window's end, an open line's slope) take
// beside the numbers parse_number reads.
inline bool names_infinity(std::string_view text) {
  return text == "inf" || text == "+inf" || text == "infinity";
}

// A value as the dialogs print it ("F12.6" without the leading blanks), or,
// with `full`, the shortest decimal that reads back as the same REAL. Returns
// the length written into `text`.
constexpr std::size_t kValueChars = 32;
std::size_t format_value(REAL value, bool full, char (&text)[kValueChars]);
// A double as the shortest decimal that reads back as the same double.
std::size_t format_exact(double value, char (&text)[kValueChars]);
std::string format_value(REAL value, bool full);

// True when `text` is a JSON number (the six-decimal field may be asterisks
// or question marks instead).
bool is_json_number(std::string_view text);

// The text without the blanks and tabs around it.
std::string_view trim(std::string_view text);

// ---------------------------------------------------------------------------
// Output.

enum class Format { kPlain, kCsv, kJson };

// Exit status when a write to the standard output or the error stream fails.
inline constexpr int kOutputLost = 3;

// Text being built: a record, or the output on its way out. The string
// keeps its capacity, so that a text built again and again allocates only
// while it grows.
class Text {
 public:
  void add(std::string_view bytes) { bytes_.append(bytes); }
  void add(char c) { bytes_.push_back(c); }
  void add_number(long n);
  // A CSV field, quoted (by libcsv) where it has to be: a comma, a quote, a
  // line end or blanks at either end, or `quote_empty` and no text.
  void add_csv(std::string_view text, bool quote_empty = false);
  std::string_view view() const { return bytes_; }
  void clear() { bytes_.clear(); }

 protected:
  std::string bytes_;
};

// Buffered output to a file descriptor (the standard output unless told
// otherwise), written whole when it holds 64 KiB and whenever flush is
// called. A write that fails ends the program with kOutputLost after a
// message on the error stream.
class Output : public Text {
 public:
  explicit Output(int fd = 1) : fd_(fd) { bytes_.reserve(kSize + kMaxRecordText); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { flush(); }
  void flush_if_full() {
    if (bytes_.size() >= kSize) flush();
  }
  void flush();

 private:
  static constexpr std::size_t kSize = std::size_t(1) << 16;
  static constexpr std::size_t kMaxRecordText = std::size_t(1) << 15;
  int fd_;
};

// Bytes on the error stream, at once; a failure ends the program with
// kOutputLost.
void write_error(std::string_view bytes);

// A message on the error stream: "bcross-calc: " and the text, one line.
void message(std::string_view text);

// JSON text for a string: the library's escaping, an invalid UTF-8 byte
// replaced by U+FFFD.
std::string json_string(std::string_view text);

// ---------------------------------------------------------------------------
// The commands.

// How long work shows that it is alive: a progress line on the error stream
// where it is a terminal (kAuto), or always, or never.
enum class ProgressPolicy { kAuto, kOn, kOff };

struct BatchOptions {
  Format format = Format::kCsv;
  bool full = false;
  const KindInfo* kind = nullptr;  // for lines without a kind of their own (any family's row)
  char solve_for = 0;              // for lines without a "for" of their own
  ReportPolicy reports = ReportPolicy::kSummary;
  bool precise = false;  // the double-precision engine
  int jobs = 1;          // requests computed side by side; the output is the same for any number
  ProgressPolicy progress = ProgressPolicy::kOff;
  // A batch of one from the command line: the record as the command writes
  // it (plain: the value alone, Q with `crossing`; CSV: the header and the
  // record; JSON: the request's fields at the top of the object, numbers as
  // numbers), a computation error on the error stream.
  bool command_line = false;
  bool crossing = false;
};

// The longest record (and header) of a batch, in characters; a longer record
// is an input error, and the batch goes on at the next line end.
inline constexpr std::size_t kMaxRecord = 8192;
// How far past an over-long record a line end is looked for before the
// input counts as unusable.
inline constexpr std::size_t kMaxSkip = std::size_t(1) << 20;

// Reads the CSV requests from the file descriptor `input` and writes one
// record per request. Exit status: 0 when every request succeeded, 1 when any
// failed, 2 when the header or the input cannot be used.
int run_batch(int input, const BatchOptions& options, Output& out);

// The whole command line; returns the exit status (0, 1 computation error,
// 2 usage error, 3 output lost).
int run_command_line(int argc, const char* const* argv);

}  // namespace bcross::calc
