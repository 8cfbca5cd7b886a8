/*
 * Builds report text in a fixed buffer and hands reports and iteration numbers to the calling
 * thread's sinks. The thread keeps only pointers to the sinks, so whoever installs one must keep
 * it alive as long as its scope. All text enters the buffer through one bounded add, so the cut at
 * its end holds for every piece.
 */
#include "core/report.h"

#include <cstring>

#include "core/routine.h"

namespace bcross {

namespace {

constinit thread_local const ReportSink* report_sink = nullptr;
constinit thread_local const ProgressSink* progress_sink = nullptr;

}  // namespace

SinkScope::SinkScope(const ReportSink* report, const ProgressSink* progress) noexcept
    : report_(report_sink), progress_(progress_sink) {
  // The initialisers have already saved the old pointers, so nested scopes restore them in reverse
  // order.
  report_sink = report;
  progress_sink = progress;
}

SinkScope::~SinkScope() {
  report_sink = report_;
  progress_sink = progress_;
}

void report(std::string_view text) {
  if (const ReportSink* sink = report_sink) sink->write(sink->context, text);
}

bool report_progress(INTEGER iteration) {
  // With no sink the answer is true, so the solve goes on.
  if (const ProgressSink* sink = progress_sink) return sink->step(sink->context, iteration);
  return true;
}

void ReportText::add(std::string_view s) noexcept {
  // size_ never passes the buffer size, so the subtraction cannot wrap.
  const std::size_t n = s.size() < sizeof text_ - size_ ? s.size() : sizeof text_ - size_;
  if (n > 0) std::memcpy(text_ + size_, s.data(), n);
  size_ += n;
}

void ReportText::add_number(long n) noexcept {
  char digits[24];  // a sign and the 19 digits of any long
  char* first = digits + sizeof digits;
  // Digits of the magnitude, taken from the negative value so that the most
  // negative long needs no negation.
  long rest = n < 0 ? n : -n;
  // Runs at least once, so 0 gives a digit. For -32768 the first remainder is -8, which becomes
  // '8'.
  do {
    *--first = static_cast<char>('0' - rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (n < 0) *--first = '-';
  add(std::string_view(first, static_cast<std::size_t>(digits + sizeof digits - first)));
}

void ReportText::add_name(const char* name) noexcept {
  const std::size_t length = strnlen(name, 24);  // at most 24 characters of a name
  add(std::string_view(name, length));
  if (length < 8) add(std::string_view("        ", 8 - length));
}

void ReportText::add_calls(int from) noexcept {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = from; i >= 0; --i) {
    // Frames this deep have no stored name; the loop goes on to the outer ones that do.
    if (i >= detail::Chain::kMaxDepth) continue;
    // Keeps the low 20 bits, which fit the five hexadecimal digits.
    const unsigned step = static_cast<unsigned>(routine_step(i)) & 0xFFFFFu;
    char position[] = " + 0x00000\r\n";
    // Index 9 is the last digit, so the digits fill from the right: step 6 gives 00006.
    for (int k = 0; k < 5; ++k) position[9 - k] = kHex[(step >> (4 * k)) & 0xFu];
    add("Called at ");
    add_name(routine_name(i));
    add(std::string_view(position, sizeof position - 1));
  }
}

}  // namespace bcross
