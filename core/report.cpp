#include "core/report.h"

#include <cstdio>
#include <cstring>

#include "core/routine.h"

namespace bcross {

namespace {

constinit thread_local const ReportSink* report_sink = nullptr;
constinit thread_local const ProgressSink* progress_sink = nullptr;

}  // namespace

SinkScope::SinkScope(const ReportSink* report, const ProgressSink* progress) noexcept
    : report_(report_sink), progress_(progress_sink) {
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

void report_progress(INTEGER iteration) {
  if (const ProgressSink* sink = progress_sink) sink->step(sink->context, iteration);
}

void ReportText::add(std::string_view s) noexcept {
  const std::size_t n = s.size() < sizeof text_ - size_ ? s.size() : sizeof text_ - size_;
  if (n > 0) std::memcpy(text_ + size_, s.data(), n);
  size_ += n;
}

void ReportText::add_number(long n) noexcept {
  char digits[24];
  const int len = std::snprintf(digits, sizeof digits, "%ld", n);
  add(std::string_view(digits, static_cast<std::size_t>(len)));
}

void ReportText::add_name(const char* name) noexcept {
  char padded[32];
  const int len = std::snprintf(padded, sizeof padded, "%-8.24s", name);
  add(std::string_view(padded, static_cast<std::size_t>(len)));
}

void ReportText::add_calls(int from) noexcept {
  for (int i = from; i >= 0; --i) {
    if (i >= detail::Chain::kMaxDepth) continue;
    char position[16];
    const int len = std::snprintf(position, sizeof position, " + 0x%05X\r\n",
                                  static_cast<unsigned>(routine_step(i)) & 0xFFFFFu);
    add("Called at ");
    add_name(routine_name(i));
    add(std::string_view(position, static_cast<std::size_t>(len)));
  }
}

}  // namespace bcross
