// bcross-calc's commands for the first passage: `prob passage` (when and
// through which line the general problem's motion first leaves its band)
// and `prob ddm` (the diffusion model of decisions): a density, its log, the
// distribution function or its complement per side, on the double-precision
// engine.
#pragma once

#include <string>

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

}  // namespace bcross::calc
