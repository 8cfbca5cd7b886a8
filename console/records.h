// The console layer: every byte the program exchanges with the terminal, the
// four endings of a run, and the elementary functions with their failure
// reports. Nothing else in bcross touches the standard streams.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

static_assert(LDBL_MANT_DIG == 64, "bcross needs the x87 extended format (64-bit significand)");

namespace bcross {

using REAL = float;            // every stored value
using INTEGER = std::int16_t;  // options, selectors, error numbers, counters
using XREAL = long double;     // intermediates within one expression

// ---------------------------------------------------------------------------
// The chain of active routines, for the "Called at" lines of the reports.
//
// Every routine of the system opens with `Routine r{"NAME"};`, which pushes its
// name; the destructor pops it. Before a call that may end in a report (a read,
// an elementary function, a routine below), the routine marks where it stands
// with `r.at(step)`.
//
// What the numbers of a report denote:
//  - "Error at line N": N is the number of the algorithm step of the routine
//    that issued the failing read (WWIN reads C at its step 3, so line 3);
//  - "Called at NAME + 0xHHHHH": HHHHH is the number, in hexadecimal, of the
//    step of NAME from which the call was made (BPMAIN calls the dialogs from
//    its step 6, so "+ 0x00006").
// Both depend only on the algorithms, never on the layout of the source.
namespace detail {
struct Chain {
  static constexpr int kMaxDepth = 32;  // deeper frames are counted but not named
  const char* names[kMaxDepth];
  int steps[kMaxDepth];
  int depth;
};
extern Chain chain;
}  // namespace detail

class Routine {
 public:
  explicit Routine(const char* name) noexcept;
  ~Routine() { --detail::chain.depth; }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

  // The step from which this routine makes its next call.
  void at(int step) noexcept {
    if (index_ < detail::Chain::kMaxDepth) detail::chain.steps[index_] = step;
  }

 private:
  int index_;
};

inline Routine::Routine(const char* name) noexcept : index_(detail::chain.depth++) {
  if (index_ < detail::Chain::kMaxDepth) {
    detail::chain.names[index_] = name;
    detail::chain.steps[index_] = 0;
  }
}

// ---------------------------------------------------------------------------
// Elementary functions. Each takes and returns the extended format; the caller
// rounds where it stores. On failure it writes its report ("Error in ") to the
// error stream and returns the default result; the run goes on.
XREAL EXP(XREAL x);             // 1008: |x| >= 88.72284, x infinite or NaN
XREAL LOG(XREAL x);             // 1012: x <= 0, NaN or infinite
XREAL SQRT(XREAL x);            // 1024: x < 0, NaN or infinite
XREAL POWER(XREAL x, XREAL y);  // 1230: see records.cpp

// ---------------------------------------------------------------------------
// Output records. The first character of a text is the carriage control
// (blank: new line, "0": empty line first, "1": form feed, "+": overwrite).
void write_record(std::string_view text);              // "(A)"; empty text ends the line
void write_record(std::string_view text, INTEGER n);   // "(A,I3)"
void write_record(std::string_view text, REAL value);  // "(A,F12.6)"
void write_progress(INTEGER iter);  // "('+ THE COMPUTATIONS ARE IN PROGRESS, ITERATION NO. =',I5)"

// Input records: one line each. `step` is the reading routine's step, shown as
// the line number of a failure report. A value that does not convert, an
// over-long line and the end of input end the run.
INTEGER read_integer(int width, int step);  // "(I1)" for width 1, a two-character field for width 2
REAL read_real(int step);                   // "(F12.0)"
char read_character(int step);              // "(A1)" and the A of "(A,F12.6)"

// Plain bytes for the non-interactive calculator, which writes no records:
// its results to the standard output, its messages to the error stream.
void write_output_bytes(std::string_view bytes);
void write_error_bytes(std::string_view bytes);

// The normal stop of the run, stop code 0. The other endings: 255 after a
// failed read or at the end of input, 254 on CTRL-BREAK, and
// kOutputLostStatus when a write to the standard output or the error stream
// fails (the run stops at the first such write).
[[noreturn]] void stop_run();
inline constexpr int kOutputLostStatus = 253;

// Installs the CTRL-BREAK (SIGINT) handler. Called once by the main program.
void catch_break();

// ---------------------------------------------------------------------------
// Field conversions and output fields, pure and testable on their own.
namespace fields {

constexpr int kMaxLine = 1024;

// An integer field of `width` characters at the start of `line`. Returns 0 or
// the failure number (2514, 2530).
int parse_integer(std::string_view line, int width, INTEGER& value);
// The "(F12.0)" field. Returns 0 or the failure number (2519, 4000).
int parse_real(std::string_view line, REAL& value);
// "(A1)".
char parse_character(std::string_view line);

std::string format_integer(long value, int width);  // "I3", "I5"
std::string format_fixed(REAL value);               // "F12.6"
constexpr std::size_t kFixedWidth = 12;
void format_fixed(REAL value, char (&field)[kFixedWidth]);  // the same, without allocating

}  // namespace fields

// ---------------------------------------------------------------------------
// Where the console traffic goes. The program uses the standard streams; a
// test or a fuzzer may install its own terminal and observe the ending without
// the process exiting.
struct Terminal {
  // Reads up to n bytes; returns the number read, 0 at the end of input.
  std::size_t (*read)(void* context, char* buffer, std::size_t n);
  void (*write_output)(void* context, const char* bytes, std::size_t n);
  void (*write_error)(void* context, const char* bytes, std::size_t n);
  // Ends the run with the exit status; must not return (it may throw).
  void (*finish)(void* context, int status);
  void* context;
};

// Installs a terminal (nullptr restores the standard streams) and resets the
// console state (pending-line flag, input buffer, routine chain).
void use_terminal(const Terminal* terminal);

// The terminal of the standard streams, for a terminal that filters what
// reaches them.
const Terminal& standard_streams();

// Writes every byte to the file descriptor, or returns false (errno tells
// why). Async-signal-safe.
bool write_all(int fd, const char* bytes, std::size_t n);

}  // namespace bcross
