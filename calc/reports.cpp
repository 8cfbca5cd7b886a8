// The reports of failed elementary functions, per request: counted, and
// written in one line each or summed up in one line for the request.
#include "calc/calc.h"

namespace bcross::calc {

namespace {

void add_count(std::string& line, long n) { line += std::to_string(n); }

}  // namespace

void append_one_line(std::string& line, std::string_view report) {
  bool first = true;
  while (!report.empty()) {
    std::size_t end = report.find_first_of("\r\n");
    if (end == std::string_view::npos) end = report.size();
    const std::string_view part = trim(report.substr(0, end));
    report.remove_prefix(std::min(end + 1, report.size()));
    if (part.empty()) continue;
    if (!first) line += "; ";
    first = false;
    bool blank = false;
    for (char c : part) {
      const bool is_blank = c == ' ' || c == '\t';
      if (!is_blank || !blank) line += is_blank ? ' ' : c;
      blank = is_blank;
    }
  }
}

// The reports come from the single-precision engine only.
ReportLog::ReportLog() : options_(single_options()), quiet_(single_options()) {
  options_.report = [this](std::string_view report) { add(report); };
}

void ReportLog::take_turns(void (*wait)(void*, long), void* context) {
  wait_ = wait;
  wait_context_ = context;
}

void ReportLog::start(ReportPolicy policy, long line, bool stream, long index) {
  index_ = index;
  policy_ = policy;
  line_ = line;
  stream_ = stream;
  have_first_ = false;
  summarised_ = false;
  first_.clear();
  pending_.clear();
}

void ReportLog::add_line(std::string_view text, std::string_view report) {
  std::string& to = pending_;
  to += "bcross-calc: ";
  if (line_ > 0) {
    to += "line ";
    add_count(to, line_);
    to += ": ";
  }
  to += text;
  append_one_line(to, report);
  to += '\n';
}

void ReportLog::add(std::string_view report) {
  switch (policy_) {
    case ReportPolicy::kNone: break;
    case ReportPolicy::kSummary:
      if (!have_first_) append_one_line(first_, report);
      have_first_ = true;
      break;
    case ReportPolicy::kAll:
      add_line({}, report);
      if (!stream_ && wait_ && pending_.size() > kKeep) {
        wait_(wait_context_, index_);
        stream_ = true;
      }
      if (stream_) write_pending(0);
      break;
  }
}

void ReportLog::write_pending(int count) {
  if (policy_ == ReportPolicy::kSummary && count > 0 && !summarised_) {
    std::string text = std::to_string(count);
    // What the reports are, before the first of them: the computation went
    // on with each function's default result, and the value stands.
    text += count == 1 ? " elementary-function report" : " elementary-function reports";
    text +=
        " (an argument out of a function's range took its default result; the value "
        "stands; --reports all lists them)";
    text += count == 1 ? ": " : ", the first: ";
    add_line(text, first_);
    summarised_ = true;
  }
  if (!pending_.empty()) write_error(pending_);
  pending_.clear();
}

}  // namespace bcross::calc
