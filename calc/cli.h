// The pieces of bcross-calc's command line that the shell completion reads
// too (calc/completion.cpp): the options that may stand anywhere, those of
// batch, and the values they take.
#pragma once

#include <initializer_list>
#include <string>

namespace CLI {
class App;
}

namespace bcross::calc {

inline constexpr std::initializer_list<const char*> kFormatNames = {"plain", "csv", "json"};
inline constexpr std::initializer_list<const char*> kEngineNames = {"precise", "single"};
inline constexpr std::initializer_list<const char*> kReportNames = {"summary", "all", "none"};
// The values of batch's --for (a record's own `for` may name any unknown).
inline constexpr std::initializer_list<const char*> kBatchUnknowns = {"C", "A", "B", "D"};
inline constexpr std::initializer_list<const char*> kShells = {"bash", "zsh", "fish"};

// The options that may stand anywhere; `help`: with the help text's footer.
struct Globals {
  std::string format = "plain", reports = "summary", engine = "precise";
  bool full = false, precise = false, crossing = false;
};
void add_globals(CLI::App& app, Globals& g, bool help);

// batch's own options.
struct BatchWords {
  std::string file = "-", kind, solve_for;
  int jobs = 0;
  bool progress = false, no_progress = false;
};
void add_batch(CLI::App& batch, BatchWords& b, bool help);

// The completion script of bcross-calc for `shell` (one of kShells).
std::string completion_script(std::string_view shell);

}  // namespace bcross::calc
