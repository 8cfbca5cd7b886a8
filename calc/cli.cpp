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
#include <thread>

#include "calc/general.h"
#include "calc/records.h"

namespace bcross::calc {

namespace {

constexpr const char* kKindList = "wiener, wiener2, line, line2, bridge, bridge2";

constexpr const char* kDescription =
    "Boundary-crossing probabilities of the standard Wiener process and the Brownian bridge, "
    "and their inverse problems, without prompts. The values are those of the interactive "
    "program bcross: the same routines, the same six decimals.";

constexpr const char* kFooter =
    "\nCommands:\n"
    "  prob KIND -A a -B b -C c [-D d]    the probability over the window A < t < B\n"
    "  solve KIND --for X -P p ...        the parameter X at which the probability is P\n"
    "  batch [FILE]                       CSV requests (standard input without FILE),\n"
    "                                     one result record each\n"
    "Kinds (see 'bcross-calc prob --help'): wiener, wiener2, line, line2, bridge, bridge2.\n"
    "Values are printed with six decimals as in bcross; --full prints the shortest decimal\n"
    "that reads back as the same single-precision value.\n"
    "Reports of failed elementary functions go to standard error: one line per request with\n"
    "their number and the first (--reports all: every report, --reports none: none).\n"
    "Exit status: 0 success, 1 computation error (an error number), 2 usage error,\n"
    "3 the output could not be written.\n"
    "\nExamples:\n"
    "  bcross-calc prob wiener -A 1 -B 2 -C 1\n"
    "  bcross-calc prob line2 -A 0 -B 1 -C 1 -D 0.5 --format json\n"
    "  bcross-calc solve wiener --for C -A 0 -B 1 -P 0.5\n"
    "  printf 'kind,A,B,C\\nwiener,1,2,1\\nbridge,0,1,1\\n' | bcross-calc batch\n";

constexpr const char* kKindsFooter =
    "\nKinds:\n"
    "  wiener    P{ W(t) < C for A < t < B }, W the standard Wiener process\n"
    "  wiener2   P{ -C < W(t) < C for A < t < B }\n"
    "  line      P{ W(t) < C + D*t for A < t < B }\n"
    "  line2     P{ -C - D*t < W(t) < C + D*t for A < t < B }\n"
    "  bridge    P{ B(t) < C for A < t < B }, B the Brownian bridge on [0, 1]\n"
    "  bridge2   P{ -C < B(t) < C for A < t < B }\n"
    "The windows are 0 <= A <= B (error 101), for the bridge 0 <= A <= B <= 1 (error 102).\n";

constexpr const char* kSolveFooter =
    "\nProblems (--for: the options to give besides -P):\n"
    "  wiener, wiener2   --for C: -A -B    --for A: -B -C    --for B: -A -C\n"
    "  line, line2       --for C: -A -B -D    --for D: -A -B -C\n"
    "  bridge, bridge2   --for C: -A -B    --for A: -B -C    --for B: -A -C\n"
    "The search intervals: C and D in [0, 8], A in [0, B], B in [A, 64] for wiener,\n"
    "[A, 128] for wiener2 and [A, 1] for the bridge (error 131, 132 outside them).\n";

constexpr const char* kBatchFooter =
    "\nThe input is CSV (RFC 4180: quoted fields may hold commas, quotes and line ends;\n"
    "lines end in LF, CR LF or CR; a UTF-8 byte-order mark is allowed): a header naming the\n"
    "columns, then one request per record. Columns read (names in any case): kind, for\n"
    "(empty: a probability; C, A, B or D: a solve), A, B, C, D, P, and with --precise Q\n"
    "(a solve's target 1 - P instead of P); a column of another name is only repeated.\n"
    "The kinds brownian and pinned read A, B, P, Q and lower_c, lower_d, upper_c, upper_d,\n"
    "drift, scale, start, end, horizon (see bcross-calc(1)); their for lower-c, lower-d,\n"
    "upper-c, upper-d, A, B or drift. --kind and --for stand in for a missing column or\n"
    "an empty field. Every record repeats the request's fields and adds result, error\n"
    "(the error number, 'input' for a request that could not be read), message and\n"
    "reports (the number of elementary-function reports; an input column of such a name,\n"
    "or crossing with --precise, is written input_result and so on); a bad record never\n"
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
  bool precise = false;   // --precise: the double-precision engine
  bool crossing = false;  // --crossing: Q = 1 - P rather than P
};

void add_parameters(KindCommand& k, bool solve) {
  for (int i = 0; i < 5; ++i) {
    if (kLetters[i] == 'D' && !k.kind->has_slope) continue;
    if (kLetters[i] == 'P' && !solve) continue;
    const char* text =
        kLetters[i] == 'C' && k.kind->has_slope ? "height C of the line at t = 0" : kOptionText[i];
    k.option[i] = k.app->add_option(std::string("-") + kLetters[i], k.text[i], text);
    k.option[i]->type_name("NUMBER");
    if (!solve) k.option[i]->required();
  }
  if (solve) {
    k.crossing_option = k.app->add_option("-Q", k.crossing_text,
                                          "the given crossing probability Q = 1 - P, 0 <= Q <= 1 "
                                          "(with --precise), instead of -P");
    k.crossing_option->type_name("NUMBER")->excludes(k.option[4]);
  }
}

// The word after `command` on the command line: the kind that was typed.
std::string typed_kind(int argc, const char* const* argv, const char* command) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], command) == 0) return argv[i + 1];
  return {};
}

int usage_error(const std::string& text, const std::string& command) {
  message(text);
  message("see 'bcross-calc " + command + "--help'");
  return 2;
}

// Without --precise a request asks for the single-precision engine, which a
// build for a processor without the x87 extended format lacks.
constexpr const char* kNoSingleEngine =
    "this build has no single-precision engine (it needs the x87 extended format): use --precise";

bool engine_missing(Engine engine) {
  return !engine.precise && !engine_available(bcross::Engine::single);
}

int single_request(const KindCommand& k, bool solve, Format format, bool full, ReportPolicy reports,
                   Engine engine) {
  std::string problem;
  char solve_for = 0;
  const bool crossing_target = solve && k.crossing_option->count() > 0;
  if (solve && !crossing_target && k.option[4]->count() == 0) problem = "-P or -Q is required";
  if (crossing_target && !engine.precise) problem = "-Q needs --precise";
  if (engine.crossing && !engine.precise) problem = "--crossing needs --precise";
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
  message(std::to_string(outcome.error) + ": " + error_text(outcome.error));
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
    return usage_error("--crossing is for prob (a batch's records carry Q with --precise)",
                       "batch ");
  if (engine_missing(engine)) return usage_error(kNoSingleEngine, "batch ");
  BatchOptions options;
  options.precise = engine.precise;
  options.reports = reports;
  options.jobs = jobs > 0 ? jobs : cores_available();
  options.format = format == Format::kJson ? Format::kJson : Format::kCsv;
  options.full = full;
  bool pinned = false;
  if (general_kind(kind, pinned))
    options.general_kind = pinned ? "pinned" : "brownian";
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
  app.footer(kFooter);
  app.require_subcommand(1);
  std::string format_name = "plain";
  bool full = false;
  app.add_option("--format", format_name, "plain (the value alone), csv or json")
      ->check(CLI::IsMember({"plain", "csv", "json"}))
      ->capture_default_str();
  app.add_flag("--full", full, "every digit of the single-precision result");
  std::string reports_name = "summary";
  app.add_option("--reports", reports_name,
                 "reports of failed elementary functions: summary (one line per request), all "
                 "(one line per report) or none")
      ->check(CLI::IsMember({"summary", "all", "none"}))
      ->capture_default_str();
  app.set_version_flag("--version", std::string("bcross-calc ") + BCROSS_VERSION);
  Engine engine;
  app.add_flag("--precise", engine.precise,
               "the double-precision engine: every digit of its double result (CSV and JSON "
               "records add crossing, Q = 1 - P)");
  app.add_flag("--crossing", engine.crossing, "with --precise: print Q = 1 - P instead of P");

  CLI::App* prob = app.add_subcommand("prob", "a boundary-crossing probability");
  CLI::App* solve =
      app.add_subcommand("solve", "the parameter at which the probability is a given P");
  prob->footer(kKindsFooter);
  solve->footer(std::string(kSolveFooter) + kKindsFooter);
  KindCommand kinds[2][6];
  for (int s = 0; s < 2; ++s) {
    CLI::App* parent = s == 0 ? prob : solve;
    parent->fallthrough();
    parent->require_subcommand(0, 1);
    for (int i = 0; i < 6; ++i) {
      KindCommand& k = kinds[s][i];
      k.kind = &kKinds[i];
      k.app = parent->add_subcommand(k.kind->name, k.kind->event);
      k.app->fallthrough();
      k.app->footer(std::string("\n") + k.kind->name + ": " + k.kind->event + "\n" + kFormatNote);
      if (s == 1) {
        std::vector<std::string> letters;
        for (const char* c = k.kind->solvable; *c; ++c) letters.emplace_back(1, *c);
        k.app->add_option("--for", k.solve_for, "the parameter to find")
            ->required()
            ->check(CLI::IsMember(letters, CLI::ignore_case))
            ->type_name("LETTER");
        k.app->footer(std::string("\n") + k.kind->name + ": " + k.kind->event + "\n" +
                      kSolveFooter + kFormatNote);
      }
      add_parameters(k, s == 1);
    }
  }

  const GeneralCommands general(prob, solve);

  CLI::App* batch = app.add_subcommand("batch", "CSV requests, one result record each");
  std::string file = "-";
  std::string batch_kind, batch_for;
  batch->fallthrough();
  batch->footer(kBatchFooter);
  batch->add_option("file", file, "the CSV file; standard input without it or for -");
  std::vector<std::string> kind_names;
  for (const KindInfo& k : kKinds) kind_names.emplace_back(k.name);
  kind_names.insert(kind_names.end(), {"brownian", "pinned"});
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
          return usage_error(parent->get_name() + " needs a kind: " + kKindList, command);
        return usage_error("unknown kind '" + typed + "' (kinds: " + kKindList + ")", command);
      }
    }
    if (app.get_subcommands().empty()) {
      for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--format") == 0)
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
    return usage_error(e.what(), command);
  }

  const Format format = format_name == "csv"    ? Format::kCsv
                        : format_name == "json" ? Format::kJson
                                                : Format::kPlain;
  const ReportPolicy reports = reports_name == "all"    ? ReportPolicy::kAll
                               : reports_name == "none" ? ReportPolicy::kNone
                                                        : ReportPolicy::kSummary;
  if (batch->parsed())
    return batch_request(file, batch_kind, batch_for, format, full, reports, jobs, engine);
  // The general problem has the double-precision engine only.
  if (general.parsed()) return general.run(format, engine.crossing);
  for (int s = 0; s < 2; ++s)
    for (const KindCommand& k : kinds[s])
      if (k.app->parsed()) return single_request(k, s == 1, format, full, reports, engine);
  CLI::App* parent = prob->parsed() ? prob : solve;
  return usage_error(parent->get_name() + " needs a kind: " + kKindList, parent->get_name() + " ");
}

}  // namespace bcross::calc
