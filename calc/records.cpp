// CSV and JSON records.
#include "calc/records.h"

#include <charconv>

namespace bcross::calc {

namespace {

// A double result is written in full (the general problem has no other
// engine, whatever the batch's).
bool outcome_precise(const Answer& answer) { return answer.precise || answer.outcome->precise; }

}  // namespace

// Each branch writes the same number of commas for a given answer.precise, so the columns line up
// whatever the outcome. A request that could not be read, with no reports and without the crossing
// column, gives ",,input,<problem>,0".
void add_csv_answer(Text& out, const Answer& answer) {
  const bool ok = answer.outcome && answer.outcome->error == 0;
  char value[kValueChars];
  out.add(',');
  // ok comes first: outcome_precise may read through answer.outcome, which is null for an
  // unreadable request.
  if (ok && outcome_precise(answer)) {
    out.add(std::string_view(value, format_exact(answer.outcome->exact, value)));
  } else if (ok) {
    out.add(std::string_view(value, format_value(answer.outcome->value, answer.full, value)));
  }
  out.add(',');
  if (answer.precise) {
    // A solve or a failure leaves the field empty, but its comma is still written.
    if (ok && answer.probability)
      out.add(std::string_view(value, format_exact(answer.outcome->complement, value)));
    out.add(',');
  }
  if (!answer.outcome) {
    out.add("input,");
    out.add_csv(answer.problem);
  } else if (answer.outcome->error != 0) {
    out.add_number(answer.outcome->error);
    out.add(',');
    // The wording follows the engine that computed this outcome, which can differ from the
    // batch's.
    out.add_csv(error_text(answer.outcome->error, answer.outcome->precise));
  } else {
    out.add(',');
  }
  out.add(',');
  out.add_number(answer.reports);
  out.add('\n');
}

// Needs a non-null outcome, and does not look at its error number: the caller must have dealt with
// failures.
void add_plain_value(Text& out, const Answer& answer, bool crossing) {
  const Outcome& outcome = *answer.outcome;
  char value[kValueChars];
  if (!outcome_precise(answer)) {
    out.add(std::string_view(value, format_value(outcome.value, answer.full, value)));
  } else {
    const double shown = crossing && answer.probability ? outcome.complement : outcome.exact;
    out.add(std::string_view(value, format_exact(shown, value)));
  }
  out.add('\n');
}

// Whole numbers go through long long, so large ones keep digits a double would lose; one too long
// for it falls through to the double. A number beyond the double range, such as 1e999, stays text.
nlohmann::ordered_json json_value(std::string_view text) {
  if (!is_json_number(text)) return std::string(text);
  if (text.find_first_of(".eE") == std::string_view::npos) {
    long long whole = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (error == std::errc{} && end == text.data() + text.size()) return whole;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::string(text);
  return value;
}

void add_json_answer(nlohmann::ordered_json& record, const Answer& answer) {
  const Outcome* outcome = answer.outcome;
  const bool ok = outcome && outcome->error == 0;
  if (ok && outcome_precise(answer)) {
    record["result"] = outcome->exact;
  } else if (ok) {
    // Through the text and back: a single-precision 0.1 written in full appears as 0.1, not as
    // 0.10000000149 from widening it. A nan or inf in that form stays a string.
    record["result"] = json_value(format_value(outcome->value, answer.full));
  } else {
    record["result"] = nullptr;
  }
  if (answer.precise) {
    if (ok && answer.probability) {
      record["crossing"] = outcome->complement;
    } else {
      // The key is kept with null, so every record of a double-precision batch has the same keys.
      record["crossing"] = nullptr;
    }
  }
  if (!outcome) {
    record["error"] = "input";
    record["message"] = answer.problem;
  } else if (outcome->error != 0) {
    record["error"] = outcome->error;
    record["message"] = error_text(outcome->error, outcome->precise);
  } else {
    record["error"] = nullptr;
    record["message"] = nullptr;
  }
  record["reports"] = answer.reports;
}

void add_json_record(Text& out, const nlohmann::ordered_json& record) {
  // Indent -1 keeps the object on one line, and line ends inside strings are escaped. Without the
  // replace handler, invalid UTF-8 would throw.
  out.add(record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  out.add('\n');
}

}  // namespace bcross::calc
