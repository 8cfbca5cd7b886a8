// The console layer: every byte the program exchanges with the terminal and
// the four endings of a run. The engine beneath writes to no stream: its
// reports and a solver's progress reach the terminal through ConsoleSinks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/fields.h"
#include "core/core.h"

namespace bcross {

// The console's sinks for the engine beneath it, installed on the calling
// thread while the object lives: a report goes to the error stream as it is,
// a solver's bisection step becomes the progress record.
class ConsoleSinks {
 public:
  ConsoleSinks() noexcept;

 private:
  SinkScope scope_;
};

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

// The normal stop of the run, stop code 0. The other endings: 255 after a
// failed read or at the end of input, 254 on CTRL-BREAK, and
// kOutputLostStatus when a write to the standard output or the error stream
// fails (the run stops at the first such write).
[[noreturn]] void stop_run();
inline constexpr int kOutputLostStatus = 253;

// Installs the CTRL-BREAK (SIGINT) handler. Called once by the main program.
void catch_break();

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
// console state (pending-line flag, input buffer, the calling thread's routine
// chain).
void use_terminal(const Terminal* terminal);

// The terminal of the standard streams, for a terminal that filters what
// reaches them.
const Terminal& standard_streams();

}  // namespace bcross
