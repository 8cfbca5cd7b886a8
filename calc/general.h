// bcross-calc's commands for the general problem: `prob brownian`,
// `prob pinned`, `solve brownian` and `solve pinned` (a Brownian motion with
// drift and scale, or a pinned Brownian bridge, between two optional lines).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calc.h"

namespace CLI {
class App;
}

namespace bcross::calc {

class GeneralCommands {
 public:
  // Adds the four commands under the given prob and solve commands.
  GeneralCommands(CLI::App* prob, CLI::App* solve);
  // True when the command line chose one of them.
  bool parsed() const;
  // The chosen one's words ("solve pinned ").
  std::string command() const;
  // Runs the chosen one; the exit status (0, 1 computation error, 2 usage error).
  // `crossing`: --crossing given before the command.
  int run(Format format, bool crossing = false) const;

 private:
  struct Command {
    CLI::App* app = nullptr;
    bool pinned = false, solve = false;
    std::string A, B, lower, upper, drift, scale, start, end, horizon, unknown, P, Q;
    bool crossing = false;
  };
  int run(const Command& c, Format format, bool crossing) const;
  Command commands_[4];
};

// The general problem in a batch. A record of kind `brownian` or `pinned`
// reads the columns A, B, P of the six kinds and its own: lower_c, lower_d,
// upper_c, upper_d (the two lines, each present when a field of it is given
// or the solve finds one of its numbers; an empty slope is 0), drift, scale,
// start, end, horizon (empty: their defaults), and Q (a crossing-probability
// target instead of P). Columns the process does not read are ignored, as
// those the six kinds do not read are.
struct GeneralColumns {
  int lower_c = -1, lower_d = -1, upper_c = -1, upper_d = -1;
  int drift = -1, scale = -1, start = -1, end = -1, horizon = -1, Q = -1;
  // The column of a header name (any case), or nullptr when it is none of these.
  int* find(std::string_view name);
};

struct GeneralRequest {
  GeneralProblem problem;
  bool solve = false;
  GeneralUnknown unknown = GeneralUnknown::A;
  double target = 0.0;
  bool crossing_target = false;  // the target is Q = 1 - P
};

// True for the kind names of the general problem; `pinned` tells which.
bool general_kind(std::string_view name, bool& pinned);

// The fields of a general record: `field(column)` is the trimmed text of a
// column (empty for -1); A, B and P are the columns of the six kinds, `solve_for`
// the text of the `for` field (empty: a probability; lower-c or lower_c, ...,
// A, B, drift in any case). Returns what is wrong with the request, or an empty string.
template <class Field>
std::string read_general(bool pinned, std::string_view solve_for, const GeneralColumns& columns,
                         int A, int B, int P, const Field& field, GeneralRequest& request) {
  const std::string_view texts[] = {field(A),
                                    field(B),
                                    field(P),
                                    field(columns.Q),
                                    field(columns.lower_c),
                                    field(columns.lower_d),
                                    field(columns.upper_c),
                                    field(columns.upper_d),
                                    field(columns.drift),
                                    field(columns.scale),
                                    field(columns.start),
                                    field(columns.end),
                                    field(columns.horizon)};
  return read_general(pinned, solve_for, texts, request);
}
// The same from the texts in the order A, B, P, Q, lower_c, lower_d, upper_c,
// upper_d, drift, scale, start, end, horizon.
std::string read_general(bool pinned, std::string_view solve_for,
                         const std::string_view (&texts)[13], GeneralRequest& request);

// The request through the library on the double-precision engine.
Outcome evaluate(const GeneralRequest& request);

// What the commands of the double-precision engine share: a double as
// typed (the whole text, blanks around it aside, a decimal number; "inf"
// only where `infinite` allows it), the shortest decimal that reads back as
// the same double, and a line's text 'c,d' or 'c' (with `open`, 0 the
// intercept or 1 the slope, that number left empty for a solve); read_line
// gives what is wrong with the text, or an empty string.
std::optional<double> number(std::string_view text, bool infinite = false);
std::string shortest(double v);
std::string read_line(const std::string& text, const char* name, int open,
                      std::optional<Line>& line);

// A field of a command's record: its name, its text (empty: null in JSON),
// and whether JSON writes it as a number.
struct RecordField {
  const char* name;
  std::string text;
  bool number;
};
// The record as a CSV header and row, or as one JSON object.
void add_record(Text& out, const std::vector<RecordField>& fields, Format format);

}  // namespace bcross::calc
