// Records, line input and the endings of a run.
//
// Output is written with one write per record and never buffered, so a prompt
// is on the screen before the read that follows it, and the CTRL-BREAK handler
// can write its message without touching any buffer.
#include "console/records.h"

#include "console/fields.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace bcross {

namespace {

// --- the terminal -----------------------------------------------------------

std::size_t read_stdin(void*, char* buffer, std::size_t n) {
  const long got = read_some(STDIN_FILENO, buffer, n);
  return got > 0 ? static_cast<std::size_t>(got) : 0;  // an unreadable input is the end of input
}

// A write that fails (a full disk, a closed stream, a reader that has gone)
// ends the run at once with a status of its own: going on would answer
// questions nobody sees and end with the status of a run that was heard. The
// message goes to the error stream unless that is the stream that failed.
[[noreturn]] void output_lost(int fd) {
  const int cause = errno;
  if (fd != STDERR_FILENO) {
    std::string text = "\r\nOutput could not be written: ";
    text += std::strerror(cause);
    text += "\r\n";
    (void)write_all(STDERR_FILENO, text.data(), text.size());
  }
  ::_exit(kOutputLostStatus);
}

void write_stdout(void*, const char* bytes, std::size_t n) {
  if (!write_all(STDOUT_FILENO, bytes, n)) output_lost(STDOUT_FILENO);
}
void write_stderr(void*, const char* bytes, std::size_t n) {
  if (!write_all(STDERR_FILENO, bytes, n)) output_lost(STDERR_FILENO);
}
void exit_process(void*, int status) { std::exit(status); }

constexpr Terminal kStandardStreams{read_stdin, write_stdout, write_stderr, exit_process, nullptr};
const Terminal* terminal = &kStandardStreams;

// Set once the console output has been used: the last line has no line end
// yet, and every ending writes one. Read by the CTRL-BREAK handler.
volatile std::sig_atomic_t pending_line = 0;

void output(const char* bytes, std::size_t n) {
  terminal->write_output(terminal->context, bytes, n);
}
void output(std::string_view s) { output(s.data(), s.size()); }
void error(std::string_view s) { terminal->write_error(terminal->context, s.data(), s.size()); }

// --- the input buffer ---------------------------------------------------------

char input_buffer[4096];
std::size_t input_next = 0;
std::size_t input_end = 0;

// The next byte of the console input, or -1 at its end.
int next_byte(bool consume) {
  if (input_next == input_end) {
    input_next = 0;
    input_end = terminal->read(terminal->context, input_buffer, sizeof input_buffer);
    if (input_end > sizeof input_buffer) input_end = 0;
    if (input_end == 0) return -1;
  }
  unsigned char c = static_cast<unsigned char>(input_buffer[input_next]);
  if (consume) ++input_next;
  return c;
}

constexpr int kEndOfInput = -1;
constexpr int kLineTooLong = 3024;
constexpr char kCtrlZ = 26;

char line_buffer[fields::kMaxLine];

// Set when a CR ended the last line: an LF that comes next belongs to that
// line end. It is skipped by the next read, not looked for at once, since
// waiting for the byte after a CR would hold back the answer to a line typed
// with CR alone until more input comes.
bool after_cr = false;

// Reads one line up to CR (or LF; the LF after a CR belongs to the same line
// end). Returns 0, kEndOfInput or kLineTooLong.
int read_line(std::string_view& line) {
  std::size_t n = 0;
  int c = next_byte(true);
  if (after_cr && c == '\n') c = next_byte(true);
  after_cr = false;
  if (c < 0 || c == kCtrlZ) return kEndOfInput;
  for (; c >= 0; c = next_byte(true)) {
    if (c == '\r') {
      after_cr = true;
      break;
    }
    if (c == '\n') break;
    if (n == sizeof line_buffer) return kLineTooLong;
    line_buffer[n++] = static_cast<char>(c);
  }
  line = std::string_view(line_buffer, n);
  return 0;
}

// --- reports ------------------------------------------------------------------

[[noreturn]] void end_run(int status) {
  if (pending_line) output("\r\n");
  terminal->finish(terminal->context, status);
  std::abort();  // a terminal whose finish returns breaks its contract
}

// Input failure or end of input: the report, then the ending with status 255.
[[noreturn]] void input_failure(int number, int step) {
  ReportText r;
  r.add("\r\nError at line ");
  r.add_number(step);
  r.add(" in ");
  r.add_name(routine_name(innermost_routine()));
  r.add("  Error number ");
  r.add_number(number);
  r.add("\r\n");
  r.add_calls(innermost_routine() - 1);
  error(r.view());
  end_run(255);
}

// --- records --------------------------------------------------------------------

// Line movement selected by the carriage-control character.
std::string_view movement(char control) {
  switch (control) {
    case '0': return "\r\n\r\n";
    case '1': return "\f\r";
    case '+': return "\r";
    default: return "\r\n";
  }
}

void write_parts(std::string_view text, std::string_view field) {
  pending_line = 1;
  if (text.empty() && field.empty()) {
    output("\r\n");
    return;
  }
  char control = text.empty() ? field.front() : text.front();
  std::string_view shown_text = text.empty() ? text : text.substr(1);
  std::string_view shown_field = text.empty() ? field.substr(1) : field;
  std::string_view move = movement(control);
  char record[256];
  std::size_t size = move.size() + shown_text.size() + shown_field.size();
  if (size <= sizeof record) {
    // string_view::copy, not memcpy: an empty text or field may have no data
    // pointer at all, and memcpy from a null pointer is undefined even for 0 bytes.
    move.copy(record, move.size());
    shown_text.copy(record + move.size(), shown_text.size());
    shown_field.copy(record + move.size() + shown_text.size(), shown_field.size());
    output(record, size);
  } else {
    output(move);
    output(shown_text);
    output(shown_field);
  }
}

std::string_view line_or_fail(int step) {
  std::string_view line;
  if (int failure = read_line(line)) input_failure(failure, step);
  return line;
}

void break_handler(int) {
  static const char message[] = "\r\nExecution terminated because of CTRL-BREAK\r\n";
  (void)write_all(STDERR_FILENO, message, sizeof message - 1);
  if (pending_line) (void)write_all(STDOUT_FILENO, "\r\n", 2);
  ::_exit(254);
}

void report_to_console(void*, std::string_view text) { error(text); }
bool progress_to_console(void*, INTEGER iteration) {
  write_progress(iteration);
  return true;
}

constexpr ReportSink kConsoleReports{report_to_console, nullptr};
constexpr ProgressSink kConsoleProgress{progress_to_console, nullptr};

}  // namespace

ConsoleSinks::ConsoleSinks() noexcept : scope_(&kConsoleReports, &kConsoleProgress) {}

// --- records ----------------------------------------------------------------------

void write_record(std::string_view text) { write_parts(text, {}); }

void write_record(std::string_view text, INTEGER n) {
  write_parts(text, fields::format_integer(n, 3));
}

void write_record(std::string_view text, REAL value) {
  write_parts(text, fields::format_fixed(value));
}

void write_progress(INTEGER iter) {
  write_parts("+ THE COMPUTATIONS ARE IN PROGRESS, ITERATION NO. =",
              fields::format_integer(iter, 5));
}

INTEGER read_integer(int width, int step) {
  std::string_view line = line_or_fail(step);
  INTEGER value = 0;
  if (int failure = fields::parse_integer(line, width, value)) input_failure(failure, step);
  return value;
}

REAL read_real(int step) {
  std::string_view line = line_or_fail(step);
  REAL value = 0.0f;
  if (int failure = fields::parse_real(line, value)) input_failure(failure, step);
  return value;
}

char read_character(int step) { return fields::parse_character(line_or_fail(step)); }

void stop_run() {
  error("\r\nExecution terminated : 0\r\n");
  end_run(0);
}

void catch_break() {
  struct sigaction action {};
  action.sa_handler = break_handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

const Terminal& standard_streams() { return kStandardStreams; }

void use_terminal(const Terminal* t) {
  terminal = t ? t : &kStandardStreams;
  pending_line = 0;
  input_next = input_end = 0;
  after_cr = false;
  reset_routines();
}

}  // namespace bcross
