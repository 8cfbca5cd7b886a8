// For unit tests: sinks that keep what the engine reports, so that a test can
// read the failure reports of the elementary functions (`error`, the text the
// console writes on its error stream) and a solver's progress (`output`, the
// progress records the console writes). Installed on the calling thread for
// the lifetime of the object.
#pragma once

#include <string>

#include "core/report.h"

namespace bcross::testing_support {

class CapturedStreams {
 public:
  CapturedStreams() : scope_(&reports_, &progress_) {}
  CapturedStreams(const CapturedStreams&) = delete;
  CapturedStreams& operator=(const CapturedStreams&) = delete;

  std::string output;
  std::string error;

 private:
  static void keep_report(void* self, std::string_view text) {
    static_cast<CapturedStreams*>(self)->error.append(text);
  }
  // The console's progress record: overwrites the line, the number in I5.
  static bool keep_progress(void* self, INTEGER iteration) {
    std::string number = std::to_string(iteration);
    if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
    static_cast<CapturedStreams*>(self)->output +=
        "\r THE COMPUTATIONS ARE IN PROGRESS, ITERATION NO. =" + number;
    return true;
  }

  const ReportSink reports_{keep_report, this};
  const ProgressSink progress_{keep_progress, this};
  SinkScope scope_;
};

}  // namespace bcross::testing_support
