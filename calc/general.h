// bcross-calc's commands for the general problem: `prob brownian`,
// `prob pinned`, `solve brownian` and `solve pinned` (a Brownian motion with
// drift and scale, or a pinned Brownian bridge, between two optional lines).
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "calc/calc.h"

namespace bcross::calc {

class GeneralCommands {
 public:
  // Adds the four commands under the given prob and solve commands.
  GeneralCommands(CLI::App* prob, CLI::App* solve);
  // True when the command line chose one of them.
  bool parsed() const;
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

}  // namespace bcross::calc
