// Where the engine's reports and a solver's progress go.
//
// The engine writes to no stream. A failed elementary function hands its
// report, the whole text with its line ends, to the report sink of the calling
// thread; a solver hands each bisection step to the progress sink, which may
// cancel the solve. The console
// installs sinks that write the records of the dialogs; the library installs
// sinks that call the caller's functions. With no sink installed, reports and
// progress are dropped.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/types.h"

namespace bcross {

struct ReportSink {
  void (*write)(void* context, std::string_view report);
  void* context;
};

// step returns false to cancel the solve (which then ends with kCancelled).
struct ProgressSink {
  bool (*step)(void* context, INTEGER iteration);
  void* context;
};

// Installs sinks for the calling thread while the object lives, then puts
// back the ones it found. A null pointer drops what would go there.
class SinkScope {
 public:
  SinkScope(const ReportSink* report, const ProgressSink* progress) noexcept;
  ~SinkScope();
  SinkScope(const SinkScope&) = delete;
  SinkScope& operator=(const SinkScope&) = delete;

 private:
  const ReportSink* report_;
  const ProgressSink* progress_;
};

// Hands a report or a progress step to the calling thread's sink;
// report_progress is false where the sink asks to cancel.
void report(std::string_view text);
bool report_progress(INTEGER iteration);

// A report in the making, in a fixed buffer (nothing is allocated), so that it
// is handed on in one piece. Text beyond 4096 bytes is dropped.
class ReportText {
 public:
  void add(std::string_view s) noexcept;
  void add_number(long n) noexcept;
  void add_name(const char* name) noexcept;  // padded with blanks to 8 characters
  // The "Called at" lines of the frames `from`, from - 1, ..., 0 of the chain.
  void add_calls(int from) noexcept;
  std::string_view view() const noexcept { return std::string_view(text_, size_); }

 private:
  char text_[4096];
  std::size_t size_ = 0;
};

}  // namespace bcross
