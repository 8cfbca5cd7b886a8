// The shell completion of bcross-calc for bash, zsh and fish, made from the
// command line itself: the commands, the kinds of every family (the table of
// kinds), each kind's options as its command builds them, the unknowns of
// --for from the table, and the values of --format, --engine, --reports.
#include <CLI/CLI.hpp>
#include <set>
#include <sstream>

#include "calc/cli.h"
#include "calc/family.h"

namespace bcross::calc {

namespace {

using Words = std::vector<std::string>;

// What the scripts complete.
struct Model {
  Words commands{"prob", "solve", "batch", "completion"};
  Words globals;  // the options that may stand anywhere
  Words kinds;
  // `prob KIND` and `solve KIND`: their options and the unknowns of --for.
  struct KindCommand {
    std::string command, kind;
    Words options, unknowns;
  };
  std::vector<KindCommand> kind_commands;
  Words batch;                   // batch's own options
  std::set<std::string> valued;  // the options that take a value
};

// The names of an app's options, long and short, with --help but not -h;
// those that take a value go into `valued` too.
Words option_names(const CLI::App& app, std::set<std::string>& valued) {
  Words names;
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_positional()) continue;
    const std::size_t first = names.size();
    for (const std::string& s : option->get_snames())
      if (s != "h") names.push_back("-" + s);
    for (const std::string& l : option->get_lnames()) names.push_back("--" + l);
    if (option->get_expected_min() > 0)
      for (std::size_t i = first; i < names.size(); ++i) valued.insert(names[i]);
  }
  return names;
}

Model model() {
  Model m;
  CLI::App app;
  Globals globals;
  add_globals(app, globals, false);
  m.globals = option_names(app, m.valued);
  for (const Family* family : families()) {
    for (const KindEntry& kind : family->kinds) {
      m.kinds.emplace_back(kind.name);
      for (const bool solve : {false, true}) {
        if (solve && std::string_view(kind.precise_unknowns).empty()) continue;
        CLI::App command;
        const auto options = family->command(command, kind, solve);
        m.kind_commands.push_back({solve ? "solve" : "prob", kind.name,
                                   option_names(command, m.valued),
                                   solve ? names(kind.precise_unknowns) : Words{}});
      }
    }
  }
  CLI::App batch;
  BatchWords words;
  add_batch(batch, words, false);
  m.batch = option_names(batch, m.valued);
  return m;
}

std::string joined(const Words& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// The words as a shell pattern's alternatives: a|b|c.
std::string bar(std::string words) {
  for (char& c : words)
    if (c == ' ') c = '|';
  return words;
}

Words of(std::initializer_list<const char*> list) { return Words(list.begin(), list.end()); }

// The options whose value is the next word: the scripts skip it when they
// look for the command and the kind.
constexpr const char* kValued = "--format|--engine|--reports";

// The options that take a value the scripts cannot offer (a number, a
// line): after them nothing is completed.
std::string free_values(const Model& m) {
  Words words;
  for (const std::string& name : m.valued)
    if (name != "--format" && name != "--engine" && name != "--reports" && name != "--for" &&
        name != "--kind")
      words.push_back(name);
  return joined(words);
}

std::string bash(const Model& m) {
  std::ostringstream s;
  s << "# bash completion for bcross-calc (made by: bcross-calc completion bash)\n"
       "_bcross_calc() {\n"
       "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
       "  local globals='"
    << joined(m.globals)
    << "'\n"
       "  local i w cmd= kind= words= opts= unknowns=\n"
       "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
       "    w=${COMP_WORDS[i]}\n"
       "    case $w in\n"
       "      "
    << kValued
    << ") ((i++)) ;;\n"
       "      -*) ;;\n"
       "      *) if [[ -z $cmd ]]; then cmd=$w; elif [[ -z $kind ]]; then kind=$w; fi ;;\n"
       "    esac\n"
       "  done\n"
       "  case $prev in\n"
       "    --format) words='"
    << joined(of(kFormatNames)) << "' ;;\n    --engine) words='" << joined(of(kEngineNames))
    << "' ;;\n    --reports) words='" << joined(of(kReportNames))
    << "' ;;\n"
       "    "
    << bar(free_values(m))
    << ") return 0 ;;\n"
       "    *)\n"
       "      case $cmd in\n"
       "        '') words=\""
    << joined(m.commands)
    << " $globals\" ;;\n"
       "        prob|solve)\n"
       "          if [[ -z $kind ]]; then\n"
       "            words='"
    << joined(m.kinds)
    << "'\n"
       "          else\n"
       "            case \"$cmd $kind\" in\n";
  for (const auto& k : m.kind_commands)
    s << "              '" << k.command << " " << k.kind << "') opts='" << joined(k.options)
      << "' unknowns='" << joined(k.unknowns) << "' ;;\n";
  s << "            esac\n"
       "            if [[ $prev == --for ]]; then words=$unknowns; else words=\"$opts "
       "$globals\"; fi\n"
       "          fi ;;\n"
       "        batch)\n"
       "          case $prev in\n"
       "            --kind) words='"
    << joined(m.kinds) << "' ;;\n            --for) words='" << joined(of(kBatchUnknowns))
    << "' ;;\n"
       "            --jobs) return 0 ;;\n"
       "            *)\n"
       "              if [[ $cur != -* ]]; then\n"
       "                COMPREPLY=($(compgen -f -- \"$cur\"))\n"
       "                return 0\n"
       "              fi\n"
       "              words='"
    << joined(m.batch)
    << "'\" $globals\" ;;\n"
       "          esac ;;\n"
       "        completion) words='"
    << joined(of(kShells))
    << "' ;;\n"
       "      esac ;;\n"
       "  esac\n"
       "  COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
       "}\n"
       "complete -F _bcross_calc bcross-calc\n";
  return s.str();
}

std::string zsh(const Model& m) {
  std::ostringstream s;
  s << "#compdef bcross-calc\n"
       "# zsh completion for bcross-calc (made by: bcross-calc completion zsh)\n"
       "_bcross_calc() {\n"
       "  local prev=${words[CURRENT-1]} cmd= kind= w i\n"
       "  local -a globals opts unknowns\n"
       "  globals=("
    << joined(m.globals)
    << ")\n"
       "  for ((i = 2; i < CURRENT; i++)); do\n"
       "    w=${words[i]}\n"
       "    case $w in\n"
       "      "
    << kValued
    << ") ((i++)) ;;\n"
       "      -*) ;;\n"
       "      *) if [[ -z $cmd ]]; then cmd=$w; elif [[ -z $kind ]]; then kind=$w; fi ;;\n"
       "    esac\n"
       "  done\n"
       "  case $prev in\n"
       "    --format) compadd -- "
    << joined(of(kFormatNames)) << "; return ;;\n    --engine) compadd -- "
    << joined(of(kEngineNames)) << "; return ;;\n    --reports) compadd -- "
    << joined(of(kReportNames))
    << "; return ;;\n"
       "    "
    << bar(free_values(m))
    << ") return ;;\n"
       "  esac\n"
       "  case $cmd in\n"
       "    '') compadd -- "
    << joined(m.commands)
    << " $globals ;;\n"
       "    prob|solve)\n"
       "      if [[ -z $kind ]]; then\n"
       "        compadd -- "
    << joined(m.kinds)
    << "\n"
       "        return\n"
       "      fi\n"
       "      case \"$cmd $kind\" in\n";
  for (const auto& k : m.kind_commands)
    s << "        '" << k.command << " " << k.kind << "') opts=(" << joined(k.options)
      << ") unknowns=(" << joined(k.unknowns) << ") ;;\n";
  s << "      esac\n"
       "      if [[ $prev == --for ]]; then compadd -- $unknowns; else compadd -- $opts "
       "$globals; fi ;;\n"
       "    batch)\n"
       "      case $prev in\n"
       "        --kind) compadd -- "
    << joined(m.kinds) << " ;;\n        --for) compadd -- " << joined(of(kBatchUnknowns))
    << " ;;\n"
       "        --jobs) ;;\n"
       "        *) if [[ $PREFIX == -* ]]; then compadd -- "
    << joined(m.batch)
    << " $globals; else _files; fi ;;\n"
       "      esac ;;\n"
       "    completion) compadd -- "
    << joined(of(kShells))
    << " ;;\n"
       "  esac\n"
       "}\n"
       "_bcross_calc \"$@\"\n";
  return s.str();
}

// fish: `complete` lines under conditions on the command and the kind typed.
// An option under `condition`; `valued`: it takes a value, one of `values`
// where they are given.
std::string fish_option(const std::string& name, const std::string& condition,
                        const std::string& values, bool valued = false) {
  std::string line = "complete -c bcross-calc -n '" + condition + "'";
  line += name.size() == 2 ? " -s " + name.substr(1) : " -l " + name.substr(2);
  if (valued || !values.empty()) line += " -x";
  if (!values.empty()) line += " -a '" + values + "'";
  return line + "\n";
}

std::string fish(const Model& m) {
  std::ostringstream s;
  s << "# fish completion for bcross-calc (made by: bcross-calc completion fish)\n"
       "# The command and the kind typed so far, each after an x.\n"
       "function __bcross_calc_words\n"
       "    set -l cmd\n"
       "    set -l kind\n"
       "    set -l skip 0\n"
       "    for w in (commandline -opc)[2..-1]\n"
       "        if test $skip = 1\n"
       "            set skip 0\n"
       "            continue\n"
       "        end\n"
       "        switch $w\n"
       "            case --format --engine --reports\n"
       "                set skip 1\n"
       "            case '-*'\n"
       "            case '*'\n"
       "                if test -z \"$cmd\"\n"
       "                    set cmd $w\n"
       "                else if test -z \"$kind\"\n"
       "                    set kind $w\n"
       "                end\n"
       "        end\n"
       "    end\n"
       "    echo \"x$cmd\"\n"
       "    echo \"x$kind\"\n"
       "end\n"
       "# True when the command is $argv[1] and, with a second argument, the kind $argv[2].\n"
       "function __bcross_calc_at\n"
       "    set -l typed (__bcross_calc_words)\n"
       "    test $typed[1] = x$argv[1]; or return 1\n"
       "    test (count $argv) -lt 2; or test $typed[2] = x$argv[2]\n"
       "end\n"
       "complete -c bcross-calc -f\n"
       "complete -c bcross-calc -n '__bcross_calc_at \"\"' -a '"
    << joined(m.commands) << "'\n";
  for (const std::string& g : m.globals) {
    std::string values;
    if (g == "--format") values = joined(of(kFormatNames));
    if (g == "--engine") values = joined(of(kEngineNames));
    if (g == "--reports") values = joined(of(kReportNames));
    s << fish_option(g, "true", values);
  }
  for (const char* command : {"prob", "solve"})
    s << "complete -c bcross-calc -n '__bcross_calc_at " << command << " \"\"' -a '"
      << joined(m.kinds) << "'\n";
  for (const auto& k : m.kind_commands) {
    const std::string at = "__bcross_calc_at " + k.command + " " + k.kind;
    for (const std::string& o : k.options)
      if (o != "--help")
        s << fish_option(o, at, o == "--for" ? joined(k.unknowns) : "", m.valued.count(o) > 0);
  }
  for (const std::string& o : m.batch) {
    if (o == "--help") continue;
    std::string values;
    if (o == "--kind") values = joined(m.kinds);
    if (o == "--for") values = joined(of(kBatchUnknowns));
    s << fish_option(o, "__bcross_calc_at batch", values, m.valued.count(o) > 0);
  }
  s << "complete -c bcross-calc -n '__bcross_calc_at batch' -F\n"
       "complete -c bcross-calc -n '__bcross_calc_at completion' -a '"
    << joined(of(kShells)) << "'\n";
  return s.str();
}

}  // namespace

std::string completion_script(std::string_view shell) {
  const Model m = model();
  if (shell == "zsh") return zsh(m);
  if (shell == "fish") return fish(m);
  return bash(m);
}

}  // namespace bcross::calc
