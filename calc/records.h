// The records the calculator writes: CSV lines and JSON objects, one a line,
// with a request's fields and what the request gave.
#pragma once

#include <nlohmann/json.hpp>

#include "calc/calc.h"

namespace bcross::calc {

// What a request gave, for its record.
struct Answer {
  const Outcome* outcome = nullptr;  // nullptr: the request could not be read
  std::string_view problem;          // then: why
  int reports = 0;                   // elementary-function reports
  bool full = false;                 // every digit of the value
  bool precise = false;              // the double-precision engine: with a crossing field
  bool probability = true;           // a probability (a solve has no crossing probability)
};

// The names of the answer's columns, after the request's own (the
// double-precision engine adds Q = 1 - P as "crossing").
inline constexpr std::string_view kAnswerColumns = "result,error,message,reports";
inline constexpr std::string_view kPreciseAnswerColumns = "result,crossing,error,message,reports";

// ",result,[crossing,]error,message,reports" of a CSV record and its line end.
void add_csv_answer(Text& out, const Answer& answer);

// The value alone and its line end, as a command prints it: Q instead of P
// with `crossing` (a probability only).
void add_plain_value(Text& out, const Answer& answer, bool crossing);

// The answer's keys of a JSON record.
void add_json_answer(nlohmann::ordered_json& record, const Answer& answer);

// A number given as text as a JSON number where it is one in JSON's syntax
// (read as the nearest double, so "0.50" is 0.5), otherwise the text.
nlohmann::ordered_json json_value(std::string_view text);

// The record on one line; invalid UTF-8 replaced by U+FFFD.
void add_json_record(Text& out, const nlohmann::ordered_json& record);

}  // namespace bcross::calc
