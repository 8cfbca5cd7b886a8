// The progress line of a batch (calc/progress.h).
#include "calc/progress.h"

#include <cmath>
#include <cstdio>

namespace bcross::calc {

namespace {

// Throttles and words the progress line. maybe_draw compares the steady clock with next_ and, once
// that is due, passes the counts through text() to draw_progress; the destructor erases the line.
// text() reads no clock and no member, so its result depends on its arguments alone.
constexpr std::chrono::milliseconds kInterval{250};

// m:ss, or h:mm:ss from an hour on.
std::string clock_text(double seconds) {
  // Rounded before the split, so 59.6 seconds gives 1:00 and not 0:60.
  const long s = std::lround(std::max(0.0, seconds));
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// Requests a second; below one, seconds a request.
std::string rate_text(double rate) {
  char text[32];
  if (rate >= 10.0)
    std::snprintf(text, sizeof text, "%ld/s", std::lround(rate));
  else if (rate >= 1.0)
    std::snprintf(text, sizeof text, "%.1f/s", rate);
  else
    std::snprintf(text, sizeof text, "%.1f s each", 1.0 / rate);
  return text;
}

}  // namespace

ProgressLine::ProgressLine(bool shown, long long total)
    : shown_(shown),
      total_(total),
      start_(std::chrono::steady_clock::now()),
      next_(start_ + kInterval) {}

ProgressLine::~ProgressLine() {
  if (shown_) draw_progress({});
}

void ProgressLine::maybe_draw(long done, long long at) {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return;
  // Counted from now, not from the old deadline, so a long gap between updates brings no burst of
  // draws.
  next_ = now + kInterval;
  draw_progress(text(done, at, total_, std::chrono::duration<double>(now - start_).count()));
}

// For 10 requests, byte 25 of 100 and 20 seconds: 25% read, 2.0 s each (10 / 20 is below one),
// 0:20 elapsed, and 20 * 75 / 25 = 60 seconds, so 1:00 left.
std::string ProgressLine::text(long done, long long at, long long total, double seconds) {
  std::string line =
      "bcross-calc: " + std::to_string(done) + (done == 1 ? " request" : " requests");
  const bool sized = total > 0 && at > 0;
  if (sized) line += ", " + std::to_string(std::min(100LL, at * 100 / total)) + "% read";
  if (seconds > 0.0 && done > 0) line += ", " + rate_text(static_cast<double>(done) / seconds);
  line += ", " + clock_text(seconds) + " elapsed";
  // The rest of the input at the rate of its bytes so far.
  if (sized && at < total)
    line += ", " + clock_text(seconds * static_cast<double>(total - at) / static_cast<double>(at)) +
            " left";
  return line;
}

}  // namespace bcross::calc
