// bcross-calc's commands for the first passage: `prob passage` (when and
// through which line the general problem's motion first leaves its band)
// and `prob ddm` (the diffusion model of decisions): a density, its log, the
// distribution function or its complement per side, on the double-precision
// engine.
#pragma once

#include <string>
#include <string_view>

#include "api/bcross.h"
#include "calc/calc.h"

namespace CLI {
class App;
}

namespace bcross::calc {

class PassageCommands {
 public:
  // Adds the two commands under the given prob command.
  explicit PassageCommands(CLI::App* prob);
  // True when the command line chose one of them.
  bool parsed() const;
  // The chosen one's words ("prob ddm ").
  std::string command() const;
  // Runs the chosen one; the exit status (0, 1 computation error, 2 usage error).
  int run(Format format) const;

 private:
  struct Command {
    CLI::App* app = nullptr;
    bool model = false;  // ddm, else passage
    std::string t, side, of = "density";
    std::string lower, upper, drift, scale, start;  // passage
    std::string a, v, w, t0, sv, sw, st0;           // ddm
  };
  int run(const Command& c, Format format) const;
  Command commands_[2];
};

// The first passage in a batch. A record of kind `passage` reads the columns
// of, t, side and the general problem's lower_c, lower_d, upper_c, upper_d,
// drift, scale, start (lines as for `brownian`); one of kind `ddm` reads of,
// t, response, A (the model's a: column names are read in any case), v, w,
// t0, sv, sw, st0 (empty: 0). `of` is density (empty), log-density,
// distribution or survival; t may be inf.
struct PassageColumns {
  int of = -1, t = -1, side = -1, response = -1;
  int v = -1, w = -1, t0 = -1, sv = -1, sw = -1, st0 = -1;
  // The column of a header name (any case), or nullptr when it is none of these.
  int* find(std::string_view name);
};

struct PassageRequest {
  bool model = false;  // ddm, else passage
  int part = 0;        // density, log-density, distribution, survival
  double t = 0.0;
  Boundary side = Boundary::lower;
  DecisionParameters parameters;
  GeneralProblem problem;
};

// True for the kind names `passage` and `ddm`; `model` tells which.
bool passage_kind(std::string_view name, bool& model);

// The request of a record from the texts in the order of, t, side (or
// response), then lower_c, lower_d, upper_c, upper_d, drift, scale, start
// (passage) or a, v, w, t0, sv, sw, st0 (ddm). Returns what is wrong with it,
// or an empty string.
std::string read_passage(bool model, const std::string_view (&texts)[10], PassageRequest& request);

// The value through the library (a double result; no crossing probability).
Outcome evaluate(const PassageRequest& request);

}  // namespace bcross::calc
