// The calculator's standard output and error stream: every write checked,
// the first that fails ends the program.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include <csv.h>
#include <nlohmann/json.hpp>

#include <mutex>

#include "calc/calc.h"
#include "calc/progress.h"

namespace bcross::calc {

namespace {

// Output that did not arrive must not end as a success: the program stops at
// once (other threads may still be computing, so without unwinding), saying
// why on the error stream unless that is what failed.
[[noreturn]] void output_lost(int fd) {
  const int cause = errno;
  if (fd != STDERR_FILENO) {
    std::string text = "bcross-calc: the output could not be written: ";
    text += std::strerror(cause);
    text += '\n';
    (void)write_all(STDERR_FILENO, text.data(), text.size());
  }
  std::_Exit(kOutputLost);
}

}  // namespace

void Text::add_number(long n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void Text::add_csv(std::string_view text, bool quote_empty) {
  // The bytes that make a field need quotes, as a table: this runs for
  // every field of every record.
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> special{};
    for (unsigned char c : {',', '"', '\r', '\n'}) special[c] = true;
    return special;
  }();
  bool quote = text.empty() ? quote_empty
                            : text.front() == ' ' || text.front() == '\t' || text.back() == ' ' ||
                                  text.back() == '\t';
  for (std::size_t i = 0; i < text.size() && !quote; ++i)
    quote = kSpecial[static_cast<unsigned char>(text[i])];
  if (!quote) return add(text);
  // The library's quoting: the field in quotes, a quote inside doubled.
  const std::size_t at = bytes_.size();
  const std::size_t room = 2 * text.size() + 2;
  bytes_.resize(at + room);
  bytes_.resize(at + csv_write(bytes_.data() + at, room, text.data(), text.size()));
}

void Output::flush() {
  if (bytes_.empty()) return;
  if (!write_all(fd_, bytes_.data(), bytes_.size())) output_lost(fd_);
  bytes_.clear();
}

namespace {

// The error stream is written by the reader and the workers of a batch: a
// progress line drawn is erased before any other text.
std::mutex error_stream;
bool progress_drawn = false;

void write_error_locked(std::string_view bytes) {
  if (!write_all(STDERR_FILENO, bytes.data(), bytes.size())) output_lost(STDERR_FILENO);
}

constexpr std::string_view kEraseLine = "\r\x1b[K";

}  // namespace

void write_error(std::string_view bytes) {
  const std::lock_guard lock(error_stream);
  if (progress_drawn) write_error_locked(kEraseLine);
  progress_drawn = false;
  write_error_locked(bytes);
}

void draw_progress(std::string_view line) {
  const std::lock_guard lock(error_stream);
  if (line.empty() && !progress_drawn) return;
  std::string text(kEraseLine);
  text += line;
  write_error_locked(text);
  progress_drawn = !line.empty();
}

void message(std::string_view text) {
  std::string line = "bcross-calc: ";
  line += text;
  line += '\n';
  write_error(line);
}

std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace bcross::calc
