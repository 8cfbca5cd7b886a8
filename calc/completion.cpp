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

// The loop of bash and zsh that finds the command and the kind typed before
// the word being completed (`words`[`current`] in the shell's names),
// passing over the value of an option that takes one.
std::string scan_loop(const char* first, const char* words, const char* current) {
  return std::string("  for ((i = ") + first + "; i < " + current + "; i++)); do\n    w=${" +
         words + "[i]}\n    case $w in\n      " + kValued +
         ") ((i++)) ;;\n"
         "      -*) ;;\n"
         "      *) if [[ -z $cmd ]]; then cmd=$w; elif [[ -z $kind ]]; then kind=$w; fi ;;\n"
         "    esac\n"
         "  done\n";
}

// The cases of the word before the one being completed: the values of
// --format, --engine and --reports (`offer` and `done` around them), and
// nothing (`none`) after an option whose value is a number or a line.
std::string value_cases(const Model& m, const char* offer, const char* done, const char* none) {
  std::string text;
  const std::pair<const char*, Words> lists[] = {{"--format", of(kFormatNames)},
                                                 {"--engine", of(kEngineNames)},
                                                 {"--reports", of(kReportNames)}};
  for (const auto& [option, values] : lists)
    text += std::string("    ") + option + ") " + offer + joined(values) + done + "\n";
  return text + "    " + bar(free_values(m)) + ") " + none + "\n";
}

// The options and unknowns of each `prob KIND` and `solve KIND`, as the
// cases of bash and zsh that set opts and unknowns (lists between `open` and
// `close`).
std::string kind_cases(const Model& m, const char* indent, const char* open, const char* close) {
  std::string text;
  for (const auto& k : m.kind_commands)
    text += std::string(indent) + "'" + k.command + " " + k.kind + "') opts=" + open +
            joined(k.options) + close + " unknowns=" + open + joined(k.unknowns) + close + " ;;\n";
  return text;
}

// The template with each @NAME@ replaced by its text.
std::string fill(std::string text,
                 std::initializer_list<std::pair<const char*, std::string>> parts) {
  for (const auto& [name, part] : parts)
    for (std::size_t at = text.find(name); at != std::string::npos;
         at = text.find(name, at + part.size()))
      text.replace(at, std::string_view(name).size(), part);
  return text;
}

constexpr const char* kBash =
    R"(# bash completion for bcross-calc (made by: bcross-calc completion bash)
_bcross_calc() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local globals='@GLOBALS@'
  local i w cmd= kind= words= opts= unknowns=
@SCAN@  case $prev in
@VALUES@    *)
      case $cmd in
        '') words="@COMMANDS@ $globals" ;;
        prob|solve)
          if [[ -z $kind ]]; then
            words='@KINDS@'
          else
            case "$cmd $kind" in
@KIND_CASES@            esac
            if [[ $prev == --for ]]; then words=$unknowns; else words="$opts $globals"; fi
          fi ;;
        batch)
          case $prev in
            --kind) words='@KINDS@' ;;
            --for) words='@BATCH_UNKNOWNS@' ;;
            --jobs) return 0 ;;
            *)
              if [[ $cur != -* ]]; then
                COMPREPLY=($(compgen -f -- "$cur"))
                return 0
              fi
              words="@BATCH@ $globals" ;;
          esac ;;
        completion) words='@SHELLS@' ;;
      esac ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _bcross_calc bcross-calc
)";

constexpr const char* kZsh = R"(#compdef bcross-calc
# zsh completion for bcross-calc (made by: bcross-calc completion zsh)
_bcross_calc() {
  local prev=${words[CURRENT-1]} cmd= kind= w i
  local -a globals opts unknowns
  globals=(@GLOBALS@)
@SCAN@  case $prev in
@VALUES@  esac
  case $cmd in
    '') compadd -- @COMMANDS@ $globals ;;
    prob|solve)
      if [[ -z $kind ]]; then
        compadd -- @KINDS@
        return
      fi
      case "$cmd $kind" in
@KIND_CASES@      esac
      if [[ $prev == --for ]]; then compadd -- $unknowns; else compadd -- $opts $globals; fi ;;
    batch)
      case $prev in
        --kind) compadd -- @KINDS@ ;;
        --for) compadd -- @BATCH_UNKNOWNS@ ;;
        --jobs) ;;
        *) if [[ $PREFIX == -* ]]; then compadd -- @BATCH@ $globals; else _files; fi ;;
      esac ;;
    completion) compadd -- @SHELLS@ ;;
  esac
}
_bcross_calc "$@"
)";

// A template of bash or zsh filled in: the model's words, and the parts
// written in the shell's own terms.
std::string script(const char* shell, const Model& m, const std::string& scan,
                   const std::string& values, const std::string& kinds) {
  return fill(shell, {{"@GLOBALS@", joined(m.globals)},
                      {"@SCAN@", scan},
                      {"@VALUES@", values},
                      {"@COMMANDS@", joined(m.commands)},
                      {"@KINDS@", joined(m.kinds)},
                      {"@KIND_CASES@", kinds},
                      {"@BATCH_UNKNOWNS@", joined(of(kBatchUnknowns))},
                      {"@BATCH@", joined(m.batch)},
                      {"@SHELLS@", joined(of(kShells))}});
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
  if (shell == "zsh")
    return script(kZsh, m, scan_loop("2", "words", "CURRENT"),
                  value_cases(m, "compadd -- ", "; return ;;", "return ;;"),
                  kind_cases(m, "        ", "(", ")"));
  if (shell == "fish") return fish(m);
  return script(kBash, m, scan_loop("1", "COMP_WORDS", "COMP_CWORD"),
                value_cases(m, "words='", "' ;;", "return 0 ;;"),
                kind_cases(m, "              ", "'", "'"));
}

}  // namespace bcross::calc
