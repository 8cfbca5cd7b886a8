// The non-interactive calculator: one request (a probability or a solve) is
// evaluated through the library on the engine of the dialogs, and its value is
// written in the dialog's six-decimal field or in full.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/bcross.h"
#include "console/fields.h"

namespace bcross::calc {

// The six probabilities. The one-sided kinds bound the process from above
// (X(t) < C, or W(t) < C + D*t); the two-sided ones keep it inside the
// symmetric band (-C < X(t) < C, or -(C + D*t) < W(t) < C + D*t).
enum class Kind { kWiener, kWiener2, kLine, kLine2, kBridge, kBridge2 };

struct KindInfo {
  Kind kind;
  const char* name;      // as typed on the command line and in a batch
  const char* event;     // the probability, for the help texts
  const char* solvable;  // the parameters a solve can find, e.g. "CAB"
  bool has_slope;        // takes D
};

// Every kind, in the order of the help texts.
extern const KindInfo kKinds[6];

const KindInfo* find_kind(std::string_view name);
const KindInfo& info(Kind kind);

// One request. `solve_for` is 0 for a probability, otherwise the letter of
// the parameter to find ('C', 'A', 'B' or 'D'); P is the given probability of
// a solve. Parameters a request does not use are ignored.
struct Request {
  Kind kind = Kind::kWiener;
  char solve_for = 0;
  REAL A = 0.0f;
  REAL B = 0.0f;
  REAL C = 0.0f;
  REAL D = 0.0f;
  REAL P = 0.0f;
};

// The parameters a request reads, in the order A, B, C, D, P (e.g. "ABC" for
// a probability of a constant level, "BCP" for a solve of A).
std::string inputs(Kind kind, char solve_for);

// The value found (probability or parameter) or the error number; 0 is success.
struct Outcome {
  REAL value = 0.0f;
  INTEGER error = 0;
};

Outcome evaluate(const Request& request);

// The texts given for A, B, C, D and P, in this order; an empty view is a
// parameter not given.
using ParameterTexts = std::string_view[5];

// Builds a request from the texts of the parameters it reads (the others are
// not looked at). Returns an empty string, or what is wrong with the request:
// a solve the kind does not offer, a parameter missing or not a number, a P
// outside [0, 1]. `prefix` goes before a parameter's letter in the text ("-"
// for the options of the command line).
std::string make_request(const KindInfo& kind, char solve_for, const ParameterTexts& texts,
                         std::string_view prefix, Request& request);

// What an error number means, for the messages ("the window must satisfy
// 0 <= A <= B"); "error number N" for a number not in the table.
std::string error_text(int error);

// A number as typed: an optional sign, digits with at most one decimal point,
// an optional exponent (E, e, D or d with an optionally signed integer);
// blanks around it are allowed. Converted as the dialogs convert their
// "(F12.0)" fields: the decimal value rounded to REAL. nullopt for anything
// else (empty, "nan", "inf", hexadecimal, trailing text).
std::optional<REAL> parse_number(std::string_view text);

// A value as the dialogs print it ("F12.6" without the leading blanks), or,
// with `full`, the shortest decimal that reads back as the same REAL.
std::string format_value(REAL value, bool full);

// True when `text` is a JSON number (the six-decimal field may be asterisks
// or question marks instead).
bool is_json_number(std::string_view text);

// The text without the blanks and tabs around it.
std::string_view trim(std::string_view text);

// Output quoting.
std::string csv_field(std::string_view text);
std::string json_string(std::string_view text);

// ---------------------------------------------------------------------------
// Output.

enum class Format { kPlain, kCsv, kJson };

// Buffered standard output (a fixed buffer, written whole when full and
// whenever flush is called).
class Output {
 public:
  void add(std::string_view bytes);
  void flush();
  ~Output() { flush(); }

 private:
  char buffer_[1 << 16];
  std::size_t size_ = 0;
};

// Bytes on the error stream, at once: the reports of failed elementary
// functions, as the dialogs write them.
void write_error(std::string_view bytes);

// A message on the error stream: "bcross-calc: " and the text, one line.
void message(std::string_view text);

// One field of an output record: its name, its text, and for JSON whether the
// text is written as a number (otherwise as a string; an empty text that is
// not a number is written as null).
struct Field {
  std::string name;
  std::string text;
  bool number = false;
};

std::string csv_header(const std::vector<Field>& fields);
std::string csv_record(const std::vector<Field>& fields);
std::string json_record(const std::vector<Field>& fields);

// The result fields of a record: "result", "error" (the error number, "input"
// for a request that could not be read, empty on success) and "message".
void add_result_fields(std::vector<Field>& fields, const std::optional<Outcome>& outcome,
                       std::string_view input_problem, bool full);

// ---------------------------------------------------------------------------
// The commands.

struct BatchOptions {
  Format format = Format::kCsv;
  bool full = false;
  const KindInfo* kind = nullptr;  // for lines without a kind of their own
  char solve_for = 0;              // for lines without a "for" of their own
};

// Reads the CSV requests from the file descriptor `input` and writes one
// record per request. Exit status: 0 when every request succeeded, 1 when any
// failed, 2 when the header cannot be used.
int run_batch(int input, const BatchOptions& options, Output& out);

// The whole command line; returns the exit status (0, 1 computation error,
// 2 usage error).
int run_command_line(int argc, const char* const* argv);

}  // namespace bcross::calc
