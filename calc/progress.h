// The progress line of a batch on the error stream: how many requests are
// done, how much of the input (where its size is known), the rate, the time
// elapsed and, with the size, the time left. Drawn at most four times a
// second, the first time a quarter of a second after the start (a short
// batch shows none), over itself ("\r" and erase to the end of the line),
// erased before any other text on the error stream and at the end.
#pragma once

#include <chrono>
#include <string>

namespace bcross::calc {

class ProgressLine {
 public:
  // `total`: the input's size in bytes, 0 where it is not known (a pipe).
  // Not `shown`: update does nothing.
  ProgressLine(bool shown, long long total);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` requests written, the input read up to byte `at`.
  void update(long done, long long at) {
    if (shown_) maybe_draw(done, at);
  }
  // The line's text at these counts, `seconds` after the start.
  static std::string text(long done, long long at, long long total, double seconds);

 private:
  void maybe_draw(long done, long long at);

  bool shown_;
  long long total_;
  std::chrono::steady_clock::time_point start_, next_;
};

// The line on the error stream, in place of the one there (empty: erased).
// write_error erases it before its own text.
void draw_progress(std::string_view line);

}  // namespace bcross::calc
