// The command line of bcross-calc: prob, solve and batch.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "calc/first_passage.h"
#include "calc/general.h"
#include "calc/records.h"

namespace bcross::calc {

namespace {

constexpr const char* kDescription =
    "Boundary-crossing probabilities of the standard Wiener process, the Brownian bridge and "
    "the general Brownian motion, and their inverse problems, without prompts, in double "
    "precision: P and Q = 1 - P each to a relative error below 1E-12.";

constexpr const char* kFooter =
    "\nCommands:\n"
    "  prob KIND -A a -B b -C c [-D d]    the probability over the window A < t < B\n"
    "  solve KIND --for X -P p ...        the parameter X at which the probability is P\n"
    "  batch [FILE]                       CSV requests (standard input without FILE),\n"
    "                                     one result record each\n"
    "Kinds: %s\n(see 'bcross-calc prob --help').\n"
    "Values are the double-precision engine's, printed as the shortest decimal that reads\n"
    "back as the same double. --engine single computes with the single-precision engine of\n"
    "the interactive program bcross instead, for its numbers to the last bit: the same\n"
    "routines and six decimals (--full: the shortest decimal of its single-precision value);\n"
    "in the tails its values can be wrong in every digit.\n"
    "Reports of the single engine's failed elementary functions go to standard error: one\n"
    "line per request with their number and the first (--reports all: every report,\n"
    "--reports none: none).\n"
    "Exit status: 0 success, 1 computation error (an error number), 2 usage error,\n"
    "3 the output could not be written.\n"
    "\nExamples:\n"
    "  bcross-calc prob wiener -A 1 -B 2 -C 1\n"
    "  bcross-calc prob line2 -A 0 -B 1 -C 1 -D 0.5 --format json\n"
    "  bcross-calc solve wiener --for C -A 0 -B 1 -P 0.5\n"
    "  printf 'kind,A,B,C\\nwiener,1,2,1\\nbridge,0,1,1\\n' | bcross-calc batch\n";

// The kinds, one a line with the event, from the table of kinds.
std::string kinds_footer() {
  std::string text = "\nKinds:\n";
  for (const KindEntry& k : kKindTable) {
    std::string name = k.name;
    name.resize(std::max<std::size_t>(name.size() + 1, 10), ' ');
    text += "  " + name + k.event + "\n";
  }
  text +=
      "W is the standard Wiener process, B the Brownian bridge on [0, 1]. The general\n"
      "problem (see 'bcross-calc prob brownian --help') has the double-precision engine only.\n";
  text += "The windows are 0 <= A <= B (error " + std::to_string(kWienerWindow) +
          "), for the bridge 0 <= A <= B <= 1 (error " + std::to_string(kBridgeWindow) + ").\n";
  return text;
}

// "-A -B" for the letters of a request but P.
std::string option_list(std::string_view letters) {
  std::string text;
  for (char letter : letters) {
    if (letter == 'P') continue;
    if (!text.empty()) text += ' ';
    text += '-';
    text += letter;
  }
  return text;
}

// The problems of each kind, from the table of kinds, and each engine's
// search.
std::string solve_footer() {
  std::string text = "\nProblems (--for: the options to give besides -P or -Q):\n";
  std::string single_only;
  for (const KindEntry& k : kKindTable) {
    std::string name = k.name;
    name.resize(std::max<std::size_t>(name.size() + 1, 10), ' ');
    text += "  " + name;
    if (k.general) {
      text += " --for " + spoken(k.precise_unknowns);
    } else {
      const char* gap = " ";
      for (const std::string& u : names(k.precise_unknowns)) {
        text += gap + ("--for " + u + ": ") + option_list(inputs(k.kind, u[0]));
        gap = "    ";
      }
      if (std::string_view(k.single_unknowns) != k.precise_unknowns)
        single_only += std::string(single_only.empty() ? "" : ", ") + k.name;
    }
    text += "\n";
  }
  text +=
      "The single-precision engine solves " + single_only +
      " for C and D only, by bisection of fixed\n"
      "search intervals: C and D in [0, 8], A in [0, B], B in [A, 64] for wiener, [A, 128] for\n"
      "wiener2 and [A, 1] for the bridge (error " +
      std::to_string(kWienerRange) + ", " + std::to_string(kBridgeRange) +
      " outside them). --precise steps outward\n"
      "from the parameters given, without a fixed interval, and narrows the bracket by TOMS 748\n"
      "(error " +
      std::to_string(kWienerRange) + ", " + std::to_string(kBridgeRange) +
      " where no value attains the probability).\n";
  return text;
}

constexpr const char* kBatchFooter =
    "\nThe input is CSV (RFC 4180: quoted fields may hold commas, quotes and line ends;\n"
    "lines end in LF, CR LF or CR; a UTF-8 byte-order mark is allowed): a header naming the\n"
    "columns, then one request per record. Columns read (names in any case): kind, for\n"
    "(empty: a probability; C, A, B or D: a solve), A, B, C, D, P, and Q (not with\n"
    "--engine single)\n"
    "(a solve's target 1 - P instead of P); a column of another name is only repeated.\n"
    "The kinds brownian and pinned read A, B, P, Q and lower_c, lower_d, upper_c, upper_d,\n"
    "drift, scale, start, end, horizon (see bcross-calc(1)); their for lower-c, lower-d,\n"
    "upper-c, upper-d, A, B or drift. --kind and --for stand in for a missing column or\n"
    "an empty field. Every record repeats the request's fields and adds result, error\n"
    "(the error number, 'input' for a request that could not be read), message and\n"
    "reports (the number of elementary-function reports; an input column of such a name,\n"
    "or crossing, is written input_result and so on); a bad record never\n"
    "stops the batch. Blank lines are skipped; a record longer than 8192 characters is an\n"
    "input error. A record spanning lines that cannot be read is one error for its first\n"
    "line, and reading starts again at the line after it.\n"
    "The records are CSV, or JSON objects one a line with --format json (the request's\n"
    "fields under \"input\"); --full as above.\n"
    "Exit status: 0 all requests succeeded, 1 some failed, 2 the header or the input\n"
    "cannot be used (or the input is the output file), 3 the output could not be written,\n"
    "128 + the signal after SIGINT or SIGTERM (the records computed by then written whole).\n"
    "\nExample:\n"
    "  printf 'kind,for,A,B,C,P\\nwiener,C,0,1,,0.5\\nwiener2,,1,2,1,\\n' | bcross-calc batch\n";

const char* const kOptionText[5] = {"window start A", "window end B", "level C",
                                    "slope D of the line C + D*t",
                                    "the given probability P, 0 <= P <= 1"};

constexpr const char* kFormatNote =
    "\n--format plain|csv|json and --full may stand anywhere (see 'bcross-calc --help').\n";

constexpr const char kLetters[] = "ABCDP";

// A kind under prob or solve, with the texts of its options as typed.
struct KindCommand {
  const KindInfo* kind = nullptr;
  CLI::App* app = nullptr;
  CLI::Option* option[5] = {};
  std::string text[5];
  std::string solve_for;
  CLI::Option* crossing_option = nullptr;  // -Q, the crossing-probability target of a solve
  std::string crossing_text;
};

// The engine and what is printed of its result.
struct Engine {
  bool precise = true;    // the double-precision engine; false: --engine single
  bool crossing = false;  // --crossing: Q = 1 - P rather than P
};

void add_parameters(KindCommand& k, bool solve) {
  for (int i = 0; i < 5; ++i) {
    if (kLetters[i] == 'D' && !k.kind->slope) continue;
    if (kLetters[i] == 'P' && !solve) continue;
    const char* text =
        kLetters[i] == 'C' && k.kind->slope ? "height C of the line at t = 0" : kOptionText[i];
    k.option[i] = k.app->add_option(std::string("-") + kLetters[i], k.text[i], text);
    k.option[i]->type_name("NUMBER");
    if (!solve) k.option[i]->required();
  }
  if (solve) {
    k.crossing_option = k.app->add_option("-Q", k.crossing_text,
                                          "the given crossing probability Q = 1 - P, 0 <= Q <= 1 "
                                          "(not with --engine single), instead of -P");
    k.crossing_option->type_name("NUMBER")->excludes(k.option[4]);
  }
}

// The word after `command` on the command line: the kind that was typed.
std::string typed_kind(int argc, const char* const* argv, const char* command) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], command) == 0) return argv[i + 1];
  return {};
}

// Matches `text` against `pattern`, whose "{}" each stand for a nonempty
// piece of text (the shortest that lets the rest match), and gives the pieces.
bool match(std::string_view text, std::string_view pattern, std::vector<std::string>& pieces) {
  pieces.clear();
  while (!pattern.empty()) {
    const std::size_t hole = pattern.find("{}");
    const std::string_view literal = pattern.substr(0, hole);
    if (text.substr(0, literal.size()) != literal) return false;
    text.remove_prefix(literal.size());
    if (hole == std::string_view::npos) return text.empty();
    pattern.remove_prefix(hole + 2);
    const std::string_view next = pattern.substr(0, pattern.find("{}"));
    const std::size_t at = next.empty() ? text.size() : text.find(next, 1);
    if (at == std::string_view::npos || at == 0) return false;
    pieces.emplace_back(text.substr(0, at));
    text.remove_prefix(at);
  }
  return text.empty();
}

bool is_word(const std::string& s) { return s.find(' ') == std::string::npos; }

bool is_number(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string spaced_list(std::string list) {
  for (std::size_t at = list.find(','); at != std::string::npos; at = list.find(',', at + 2))
    list.replace(at, 1, ", ");
  return list;
}

// CLI11's complaint about arguments that were not expected, said as the
// first option that does not belong, or the first stray value.
std::string unexpected(const std::string& words_given, const std::string& command) {
  std::istringstream words(words_given);
  std::string first, word;
  while (words >> word) {
    if (word.size() > 1 && word[0] == '-')
      return word + " is not an option of " +
             std::string(trim(command.empty() ? "bcross-calc" : command));
    if (first.empty()) first = word;
  }
  return "'" + first + "' stands where an option is expected (a value follows its option)";
}

// CLI11's message about a command line, said the way the calculator's own
// messages are ("-D is not an option of prob wiener"); a message of another
// form as it is.
std::string plain_message(const std::string& text, const std::string& command) {
  std::vector<std::string> m;
  if (match(text, "{}: {} required {} missing", m) && is_word(m[0]) && is_number(m[1]))
    return m[0] + " needs a value";
  if (match(text, "{}: Value {} not in range {} to {}", m) && is_word(m[0]))
    return m[0] + " must be a whole number from " + m[2] + " to " + m[3] + ", not " + m[1];
  if (match(text, "{}: {} not in {{}}", m) && is_word(m[0]))
    return m[0] + " must be one of " + spaced_list(m[2]) + ", not '" + m[1] + "'";
  if (match(text, "{}: At Most 1 required but received {}", m) && is_word(m[0]) && is_number(m[1]))
    return m[0] + " is given more than once";
  if (match(text, "{} excludes {}", m) && is_word(m[0]) && is_word(m[1]))
    return "give one of " + m[0] + " and " + m[1] + ", not both";
  if (match(text, "The following arguments were not expected: {}", m) ||
      match(text, "The following argument was not expected: {}", m))
    return unexpected(m[0], command);
  return text;
}

int usage_error(const std::string& text, const std::string& command) {
  message(text);
  message("see 'bcross-calc " + command + "--help'");
  return 2;
}

// Without --precise a request asks for the single-precision engine, which a
// build for a processor without the x87 extended format lacks.
constexpr const char* kNoSingleEngine =
    "this build has no single-precision engine (it needs the x87 extended format): leave out "
    "--engine single";

bool engine_missing(Engine engine) {
  return !engine.precise && !engine_available(bcross::Engine::single);
}

int single_request(const KindCommand& k, bool solve, Format format, bool full, ReportPolicy reports,
                   Engine engine) {
  std::string problem;
  char solve_for = 0;
  const bool crossing_target = solve && k.crossing_option->count() > 0;
  if (solve && !crossing_target && k.option[4]->count() == 0) problem = "-P or -Q is required";
  if (crossing_target && !engine.precise)
    problem = "-Q needs the double-precision engine (not --engine single)";
  if (engine.crossing && !engine.precise)
    problem = "--crossing needs the double-precision engine (not --engine single)";
  if (engine_missing(engine)) problem = kNoSingleEngine;
  if (solve && problem.empty()) {
    solve_for = static_cast<char>(std::toupper(static_cast<unsigned char>(k.solve_for[0])));
    const int solved = static_cast<int>(std::string_view(kLetters).find(solve_for));
    if (k.option[solved] && k.option[solved]->count() > 0)
      problem =
          std::string("-") + solve_for + " is what --for " + solve_for + " finds; leave it out";
  }
  ParameterTexts texts;
  for (int i = 0; i < 5; ++i) texts[i] = k.text[i];
  if (crossing_target) texts[4] = k.crossing_text;
  Request request;
  if (problem.empty()) {
    // A missing parameter the solve needs is named as an option.
    for (char letter : inputs(k.kind->kind, solve_for)) {
      const int i = static_cast<int>(std::string_view(kLetters).find(letter));
      if (letter == 'P') continue;  // -P or -Q, checked above
      if (k.option[i]->count() == 0 && problem.empty())
        problem = std::string("-") + letter + " is required for --for " + solve_for;
    }
  }
  if (problem.empty())
    problem =
        make_request(*k.kind, solve_for, texts, "-", request, engine.precise, crossing_target);
  const std::string command = std::string(solve ? "solve " : "prob ") + k.kind->name + " ";
  if (!problem.empty()) return usage_error(problem, command);

  ReportLog log;
  log.start(reports, 0, true);
  const Outcome outcome = evaluate(request, &log);
  log.write_pending(outcome.reports);
  const Answer answer{&outcome, {}, outcome.reports, full, engine.precise, !solve};
  Output out;
  if (format == Format::kPlain) {
    if (outcome.error == 0) {
      char value[kValueChars];
      if (!engine.precise) {
        out.add(std::string_view(value, format_value(outcome.value, full, value)));
      } else {
        const double shown = engine.crossing && !solve ? outcome.complement : outcome.exact;
        out.add(std::string_view(value, format_exact(shown, value)));
      }
      out.add('\n');
    }
  } else if (format == Format::kCsv) {
    out.add(solve ? "kind,for," : "kind,");
    std::string_view letters = inputs(k.kind->kind, solve_for);
    for (char letter : letters) {
      out.add(letter == 'P' && crossing_target ? 'Q' : letter);
      out.add(',');
    }
    out.add(engine.precise ? kPreciseAnswerColumns : kAnswerColumns);
    out.add('\n');
    out.add(k.kind->name);
    if (solve) {
      out.add(',');
      out.add(solve_for);
    }
    for (char letter : letters) {
      out.add(',');
      out.add_csv(trim(texts[std::string_view(kLetters).find(letter)]));
    }
    add_csv_answer(out, answer);
  } else {
    nlohmann::ordered_json record;
    record["kind"] = k.kind->name;
    if (solve) record["for"] = std::string(1, solve_for);
    for (char letter : inputs(k.kind->kind, solve_for))
      record[std::string(1, letter == 'P' && crossing_target ? 'Q' : letter)] =
          json_value(trim(texts[std::string_view(kLetters).find(letter)]));
    add_json_answer(record, answer);
    add_json_record(out, record);
  }
  out.flush();
  if (outcome.error == 0) return 0;
  message(std::to_string(outcome.error) + ": " + error_text(outcome.error, outcome.precise));
  return 1;
}

// The cores this process may run on.
int cores_available() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int batch_request(const std::string& file, const std::string& kind, const std::string& solve_for,
                  Format format, bool full, ReportPolicy reports, int jobs, Engine engine) {
  if (engine.crossing)
    return usage_error("--crossing is for prob (a batch's records carry Q)", "batch ");
  if (engine_missing(engine)) return usage_error(kNoSingleEngine, "batch ");
  BatchOptions options;
  options.precise = engine.precise;
  options.reports = reports;
  options.jobs = jobs > 0 ? jobs : cores_available();
  options.format = format == Format::kJson ? Format::kJson : Format::kCsv;
  options.full = full;
  bool pinned = false;
  if (general_kind(kind, pinned))
    options.general_kind = find_kind_entry(kind)->name;
  else if (!kind.empty())
    options.kind = find_kind(kind);
  if (!solve_for.empty())
    options.solve_for = static_cast<char>(std::toupper(static_cast<unsigned char>(solve_for[0])));
  int fd = STDIN_FILENO;
  if (file != "-") {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      message("cannot open '" + file + "': " + std::strerror(errno));
      return 2;
    }
  }
  // An input that is the output file would read its own records for ever.
  struct stat in {
  }, out_file{};
  if (::fstat(fd, &in) == 0 && ::fstat(STDOUT_FILENO, &out_file) == 0 && S_ISREG(in.st_mode) &&
      in.st_dev == out_file.st_dev && in.st_ino == out_file.st_ino) {
    if (fd != STDIN_FILENO) ::close(fd);
    message(file == "-" ? "the standard input is the output file"
                        : "input file '" + file + "' is the output file");
    return 2;
  }
  Output out;
  const int status = run_batch(fd, options, out);
  if (fd != STDIN_FILENO) ::close(fd);
  return status;
}

}  // namespace

int run_command_line(int argc, const char* const* argv) {
  CLI::App app{kDescription, "bcross-calc"};
  std::string footer = kFooter;
  footer.replace(footer.find("%s"), 2, kind_list());
  app.footer(footer);
  app.require_subcommand(1);
  std::string format_name = "plain";
  bool full = false;
  app.add_option("--format", format_name, "plain (the value alone), csv or json")
      ->check(CLI::IsMember({"plain", "csv", "json"}))
      ->capture_default_str();
  app.add_flag("--full", full, "with --engine single: every digit of its single-precision result");
  std::string reports_name = "summary";
  app.add_option("--reports", reports_name,
                 "reports of failed elementary functions: summary (one line per request), all "
                 "(one line per report) or none")
      ->check(CLI::IsMember({"summary", "all", "none"}))
      ->capture_default_str();
  app.set_version_flag("--version", std::string("bcross-calc ") + BCROSS_VERSION);
  Engine engine;
  std::string engine_name = "precise";
  CLI::Option* engine_option =
      app.add_option("--engine", engine_name,
                     "precise (the double-precision engine: every digit of its double result; "
                     "CSV and JSON records add crossing, Q = 1 - P) or single (the dialogs' "
                     "engine and six decimals)")
          ->check(CLI::IsMember({"precise", "single"}))
          ->capture_default_str();
  bool precise_flag = false;
  app.add_flag("--precise", precise_flag, "the same as --engine precise, the default")
      ->excludes(engine_option);
  app.add_flag("--crossing", engine.crossing, "print Q = 1 - P instead of P");

  CLI::App* prob = app.add_subcommand("prob", "a boundary-crossing probability");
  CLI::App* solve =
      app.add_subcommand("solve", "the parameter at which the probability is a given P");
  const std::string kinds_text = kinds_footer(), solve_text = solve_footer();
  prob->footer(kinds_text);
  solve->footer(solve_text + kinds_text);
  KindCommand kinds[2][kSixKinds];
  for (int s = 0; s < 2; ++s) {
    CLI::App* parent = s == 0 ? prob : solve;
    parent->fallthrough();
    parent->require_subcommand(0, 1);
    for (int i = 0; i < kSixKinds; ++i) {
      KindCommand& k = kinds[s][i];
      k.kind = &kKindTable[i];
      k.app = parent->add_subcommand(k.kind->name, k.kind->event);
      k.app->fallthrough();
      k.app->footer(std::string("\n") + k.kind->name + ": " + k.kind->event + "\n" + kFormatNote);
      if (s == 1) {
        k.app->add_option("--for", k.solve_for, "the parameter to find")
            ->required()
            ->check(CLI::IsMember(names(k.kind->precise_unknowns), CLI::ignore_case))
            ->type_name("LETTER");
        k.app->footer(std::string("\n") + k.kind->name + ": " + k.kind->event + "\n" + solve_text +
                      kFormatNote);
      }
      add_parameters(k, s == 1);
    }
  }

  const GeneralCommands general(prob, solve);
  const PassageCommands passage(prob);

  CLI::App* batch = app.add_subcommand("batch", "CSV requests, one result record each");
  std::string file = "-";
  std::string batch_kind, batch_for;
  batch->fallthrough();
  batch->footer(kBatchFooter);
  batch->add_option("file", file, "the CSV file; standard input without it or for -");
  std::vector<std::string> kind_names;
  for (const KindEntry& k : kKindTable) kind_names.emplace_back(k.name);
  batch->add_option("--kind", batch_kind, "the kind of the lines that name none")
      ->check(CLI::IsMember(kind_names));
  int jobs = 0;
  batch
      ->add_option("--jobs", jobs,
                   "requests computed side by side (default: the cores available); the output "
                   "is the same for any number")
      ->check(CLI::Range(1, 1024))
      ->type_name("N");
  batch->add_option("--for", batch_for, "the parameter to find on the lines that name none")
      ->check(CLI::IsMember({"C", "A", "B", "D"}, CLI::ignore_case));

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, anywhere
    std::ostringstream out, err;
    app.exit(e, out, err);
    Output o;
    o.add(out.str());
    return 0;
  } catch (const CLI::ParseError& e) {
    for (CLI::App* parent : {prob, solve}) {
      if (parent->parsed() && parent->get_subcommands().empty()) {
        const std::string typed = typed_kind(argc, argv, parent->get_name().c_str());
        const std::string command = parent->get_name() + " ";
        if (typed.empty() || typed[0] == '-')
          return usage_error(parent->get_name() + " needs a kind: " + kind_list(), command);
        return usage_error("unknown kind '" + typed + "' (kinds: " + kind_list() + ")", command);
      }
    }
    if (app.get_subcommands().empty()) {
      for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--format") == 0 || std::strcmp(argv[i], "--engine") == 0 ||
            std::strcmp(argv[i], "--reports") == 0)
          ++i;
        else if (argv[i][0] != '-')
          return usage_error(
              std::string("unknown command '") + argv[i] + "' (commands: prob, solve, batch)", "");
      }
      return usage_error("a command is needed: prob, solve or batch", "");
    }
    std::string command;
    for (const CLI::App* sub = &app; !sub->get_subcommands().empty();) {
      sub = sub->get_subcommands().front();
      command += sub->get_name() + " ";
    }
    return usage_error(plain_message(e.what(), command), command);
  }

  const Format format = format_name == "csv"    ? Format::kCsv
                        : format_name == "json" ? Format::kJson
                                                : Format::kPlain;
  const ReportPolicy reports = reports_name == "all"    ? ReportPolicy::kAll
                               : reports_name == "none" ? ReportPolicy::kNone
                                                        : ReportPolicy::kSummary;
  engine.precise = engine_name == "precise";  // --precise: the default, kept as a spelling
  if (batch->parsed())
    return batch_request(file, batch_kind, batch_for, format, full, reports, jobs, engine);
  // The general problem has the double-precision engine only.
  if (general.parsed()) {
    if (!engine.precise)
      return usage_error(
          "the general problem has the double-precision engine only: leave out "
          "--engine single",
          general.command());
    return general.run(format, engine.crossing);
  }
  if (passage.parsed()) {
    if (!engine.precise)
      return usage_error(
          "the first passage has the double-precision engine only: leave out "
          "--engine single",
          passage.command());
    return passage.run(format);
  }
  for (int s = 0; s < 2; ++s)
    for (const KindCommand& k : kinds[s])
      if (k.app->parsed()) return single_request(k, s == 1, format, full, reports, engine);
  CLI::App* parent = prob->parsed() ? prob : solve;
  return usage_error(parent->get_name() + " needs a kind: " + kind_list(),
                     parent->get_name() + " ");
}

}  // namespace bcross::calc
