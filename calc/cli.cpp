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

#include "calc/batch.h"
#include "calc/cli.h"

namespace bcross::calc {

namespace {

constexpr const char* kDescription =
    "Boundary-crossing probabilities of the standard Wiener process, the Brownian bridge and "
    "the general Brownian motion, and their inverse problems, without prompts, in double "
    "precision: P and Q = 1 - P each to a relative error below 1E-12.";

// Plain text rather than a printf format, so a percent sign needs no doubling. add_globals looks
// for the one "%s" and puts the list of kinds in its place. The marker must stay, because
// replacing at a position that was not found throws std::out_of_range.
constexpr const char* kFooter =
    "\nCommands:\n"
    "  prob KIND -A a -B b -C c [-D d]    the probability over the window A < t < B\n"
    "  solve KIND --for X -P p ...        the parameter X at which the probability is P\n"
    "  batch [FILE]                       CSV requests (standard input without FILE),\n"
    "                                     one result record each\n"
    "  completion bash|zsh|fish           the shell's completion script\n"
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
  for (const Family* family : families())
    for (const KindEntry& k : family->kinds) {
      std::string name = k.name;
      // Pads the name to ten columns so that the events line up. A name of ten or more characters
      // gets its own length plus one instead, which keeps at least one blank before the event:
      // "wiener" fills 10 columns, a name of 12 characters 13.
      name.resize(std::max<std::size_t>(name.size() + 1, 10), ' ');
      text += "  " + name + k.event + "\n";
    }
  text +=
      "W is the standard Wiener process, B the Brownian bridge on [0, 1]. The general\n"
      "problem (see 'bcross-calc prob brownian --help') has the double-precision engine only.\n";
  // The error numbers come from the constants, so the help follows when one of them changes.
  text += "The windows are 0 <= A <= B (error " + std::to_string(kWienerWindow) +
          "), for the bridge 0 <= A <= B <= 1 (error " + std::to_string(kBridgeWindow) + ").\n";
  return text;
}

// "-A -B" for the letters of a request but P.
std::string option_list(std::string_view letters) {
  // The letters come from inputs(). For the bridge solved for B these are "ACP", which gives "-A
  // -C": P is left out because the heading of the list already names it.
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
std::string problems_footer() {
  std::string text = "\nProblems (--for: the options to give besides -P or -Q):\n";
  // Collects the kinds whose unknowns differ between the two engines, for the sentence after the
  // list. The general kinds take the other branch and are not entered here.
  std::string single_only;
  for (const KindEntry& k : kKindTable) {
    std::string name = k.name;
    name.resize(std::max<std::size_t>(name.size() + 1, 10), ' ');
    text += "  " + name;
    if (k.general) {
      text += " --for " + spoken(k.precise_unknowns);
    } else {
      // One blank before the first problem of a kind and four before each later one, so that
      // several problems can share a line. In the sum below, the parentheses make a std::string
      // first; without them two character pointers would be added, which does not compile.
      const char* gap = " ";
      for (const std::string& u : names(k.precise_unknowns)) {
        text += gap + ("--for " + u + ": ") + option_list(inputs(k.kind, u[0]));
        gap = "    ";
      }
      // The string_view makes this a comparison of the characters. Two plain pointers would
      // compare as addresses, and equal lists stored in two places would count as different.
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

// Shown as it stands, with nothing filled in. The record length, the column names and the exit
// statuses are written out here, so a change to any of them in the code needs the same change in
// this text.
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
    "fields under \"input\"); --full as above. On a terminal a progress line on standard\n"
    "error shows the requests done, the rate and the time (--progress: also into a file\n"
    "or a pipe; --no-progress: never).\n"
    "Exit status: 0 all requests succeeded, 1 some failed, 2 the header or the input\n"
    "cannot be used (or the input is the output file), 3 the output could not be written,\n"
    "128 + the signal after SIGINT or SIGTERM (the records computed by then written whole).\n"
    "\nExample:\n"
    "  printf 'kind,for,A,B,C,P\\nwiener,C,0,1,,0.5\\nwiener2,,1,2,1,\\n' | bcross-calc batch\n";

// The word after `command` on the command line: the kind that was typed.
std::string typed_kind(int argc, const char* const* argv, const char* command) {
  // Stops one short of the end so that argv[i + 1] is a real argument. A command that is the last
  // word gives an empty string, and the word returned may be an option; parse_error tests for
  // both.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], command) == 0) return argv[i + 1];
  return {};
}

// Matches `text` against `pattern`, whose "{}" each stand for a nonempty
// piece of text (the shortest that lets the rest match), and gives the pieces.
bool match(std::string_view text, std::string_view pattern, std::vector<std::string>& pieces) {
  // Each turn checks the literal text before the next hole, then ends the piece where the
  // following literal first occurs. "--jobs: Value 0 not in range 1 to 1024" against "{}: Value {}
  // not in range {} to {}" gives "--jobs", "0", "1" and "1024". After a failed match the pieces
  // may be partly filled, so they count only when the result is true.
  pieces.clear();
  while (!pattern.empty()) {
    const std::size_t hole = pattern.find("{}");
    const std::string_view literal = pattern.substr(0, hole);
    if (text.substr(0, literal.size()) != literal) return false;
    text.remove_prefix(literal.size());
    // No hole is left, so this literal was the end of the pattern and the text must end here too.
    if (hole == std::string_view::npos) return text.empty();
    pattern.remove_prefix(hole + 2);
    const std::string_view next = pattern.substr(0, pattern.find("{}"));
    // A hole at the end of the pattern takes the whole rest. Otherwise the search starts at 1, not
    // 0, so that the piece holds at least one character; an empty rest is refused below.
    const std::size_t at = next.empty() ? text.size() : text.find(next, 1);
    if (at == std::string_view::npos || at == 0) return false;
    pieces.emplace_back(text.substr(0, at));
    text.remove_prefix(at);
  }
  return text.empty();
}

// Used on pieces from match(), which are not empty. An option name has no blank, so this keeps a
// sentence that happens to contain the same phrase from being taken for a complaint about an
// option.
bool is_word(const std::string& s) { return s.find(' ') == std::string::npos; }

// Digits only: a sign, a point or an empty string makes it false.
bool is_number(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string spaced_list(std::string list) {
  // The search goes on two characters later, past the comma just written and its blank. Starting
  // again at the same place would find that comma for ever. "csv,json" becomes "csv, json".
  for (std::size_t at = list.find(','); at != std::string::npos; at = list.find(',', at + 2))
    list.replace(at, 1, ", ");
  return list;
}

// CLI11's complaint about arguments that were not expected, said as the
// first option that does not belong, or the first stray value.
std::string unexpected(const std::string& words_given, const std::string& command) {
  // An option anywhere among the words wins over a stray value before it, so "x --foo" is reported
  // as --foo. A lone "-" counts as a value. The command arrives with a blank at its end, as in
  // "prob wiener ", hence the trim.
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
  // The patterns follow the wording of CLI11's messages, so a release that words one differently
  // falls through to the last line and its text is shown unchanged. match() empties the vector at
  // each try, so one vector serves them all.
  std::vector<std::string> m;
  if (match(text, "{}: {} required {} missing", m) && is_word(m[0]) && is_number(m[1]))
    return m[0] + " needs a value";
  if (match(text, "{}: Value {} not in range {} to {}", m) && is_word(m[0]))
    return m[0] + " must be a whole number from " + m[2] + " to " + m[3] + ", not " + m[1];
  // The inner "{}" of "{{}}" is the hole and the outer braces are literal text, because match()
  // finds the first "{" that is directly followed by "}". From "--format: xml not in
  // {plain,csv,json}" the third piece is "plain,csv,json".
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

// `command` is empty or ends in a blank, since "--help" is joined directly to it: "prob " gives
// "bcross-calc prob --help". The 2 returned is the exit status of a usage error, so callers can
// return this call's result as their own.
int usage_error(const std::string& text, const std::string& command) {
  message(text);
  message("see 'bcross-calc " + command + "--help'");
  return 2;
}

// The cores this process may run on.
int cores_available() {
  // The affinity mask counts only the processors allowed to this process, so a run bound to 2 of
  // 16 cores starts 2 jobs. If the call fails, the hardware's count is used; that may be 0 when
  // unknown, so both ways are held to at least 1.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// What the command line asks before CLI11 reads it: the command, the word
// after it (the kind of prob and solve), and whether help is asked for. Only
// what these need is built: making the options of every command was most of
// the cost of a request.
struct Words {
  // Views into argv, which outlives them; nothing is copied. For batch, `kind` holds the first
  // word after the command, such as the file, and is not used.
  std::string_view command, kind;
  bool help = false;
};

Words scan(int argc, const char* const* argv) {
  Words words;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") {
      // These global options take their value as the next word, which must be stepped over: in
      // "--format json prob wiener" the command would otherwise be "json". A new global option
      // with a value has to be added here and in the same list in parse_error. The form
      // "--format=json" is one word and is passed over as an option.
      words.help = true;
    } else if (word == "--format" || word == "--engine" || word == "--reports") {
      ++i;  // its value
    } else if (word.empty() || word[0] != '-') {
      if (words.command.empty())
        words.command = word;
      else if (words.kind.empty())
        words.kind = word;
    }
  }
  return words;
}

// The order counts: run_command_line takes entries 0 to 3 as prob, solve, batch and completion by
// their index.
constexpr const char* kCommands[4][2] = {
    {"prob", "a boundary-crossing probability"},
    {"solve", "the parameter at which the probability is a given P"},
    {"batch", "CSV requests, one result record each"},
    {"completion", "the shell completion script of bcross-calc for bash, zsh or fish"}};

bool is_command(std::string_view word) {
  for (const auto& command : kCommands)
    if (word == command[0]) return true;
  return false;
}

}  // namespace

// `g` is bound by reference and filled during the parse, so it must outlive `app`'s parsing. The
// footer is put together only for help, as other runs do not show it.
void add_globals(CLI::App& app, Globals& g, bool help) {
  if (help) {
    std::string footer = kFooter;
    footer.replace(footer.find("%s"), 2, kind_list());
    app.footer(footer);
  }
  app.require_subcommand(1);
  app.add_option("--format", g.format, "plain (the value alone), csv or json")
      ->check(CLI::IsMember(std::vector<std::string>(kFormatNames.begin(), kFormatNames.end())))
      ->capture_default_str();
  app.add_flag("--full", g.full,
               "with --engine single: every digit of its single-precision result");
  app.add_option("--reports", g.reports,
                 "reports of failed elementary functions: summary (one line per request), all "
                 "(one line per report) or none")
      ->check(CLI::IsMember(std::vector<std::string>(kReportNames.begin(), kReportNames.end())))
      ->capture_default_str();
  app.set_version_flag("--version", std::string("bcross-calc ") + BCROSS_VERSION);
  // The pointer is kept so that --precise can exclude this option. With --precise given, --engine
  // therefore still has its default, and options_of needs to look at g.engine alone.
  CLI::Option* engine =
      app.add_option("--engine", g.engine,
                     "precise (the double-precision engine: every digit of its double result; "
                     "CSV and JSON records add crossing, Q = 1 - P) or single (the dialogs' "
                     "engine and six decimals)")
          ->check(CLI::IsMember(std::vector<std::string>(kEngineNames.begin(), kEngineNames.end())))
          ->capture_default_str();
  app.add_flag("--precise", g.precise, "the same as --engine precise, the default")
      ->excludes(engine);
  app.add_flag("--crossing", g.crossing, "print Q = 1 - P instead of P");
}

namespace {

BatchOptions options_of(const Globals& g) {
  BatchOptions options;
  // A word other than "csv" and "json" would count as plain; the IsMember check on --format has
  // refused such words before this runs. The reports below work the same way, with summary as the
  // remaining case.
  options.format = g.format == "csv"    ? Format::kCsv
                   : g.format == "json" ? Format::kJson
                                        : Format::kPlain;
  options.reports = g.reports == "all"    ? ReportPolicy::kAll
                    : g.reports == "none" ? ReportPolicy::kNone
                                          : ReportPolicy::kSummary;
  options.full = g.full;
  options.precise = g.engine == "precise";  // --precise: the default, kept as a spelling
  options.crossing = g.crossing;
  return options;
}

// Without --precise a request asks for the single-precision engine, which a
// build for a processor without the x87 extended format lacks.
constexpr const char* kNoSingleEngine =
    "this build has no single-precision engine (it needs the x87 extended format): leave out "
    "--engine single";

// ---------------------------------------------------------------------------
// prob KIND and solve KIND: a batch of one.

// The kind typed, with its family and options.
struct KindChoice {
  // `app` stays null unless the word typed is a kind in the tables, and kind_request takes that as
  // a missing kind. `command` is owned here because it is asked for its row after the parse, so
  // the struct must live until then.
  const KindEntry* entry = nullptr;
  const Family* family = nullptr;
  CLI::App* app = nullptr;
  std::unique_ptr<Command> command;
};

// The kind typed with its options; every kind as a name only where help is
// asked for (the list of the command's kinds).
KindChoice add_kinds(CLI::App& parent, const Words& words, bool solve) {
  // Lets global options stand after the command or the kind, as in "prob wiener --format json". An
  // option the kind does not know is handed to its parent, so both levels need the setting.
  parent.fallthrough();
  // A missing kind is allowed here, so that kind_request can report it with the list of kinds
  // rather than in CLI11's words.
  parent.require_subcommand(0, 1);
  KindChoice k;
  k.family = find_family(words.kind, &k.entry);
  if (words.help) parent.footer(solve ? solve_footer() + kinds_footer() : kinds_footer());
  for (const Family* family : families()) {
    for (const KindEntry& entry : family->kinds) {
      // Entries are told apart by address, which works because the loop takes them by reference
      // from the same tables find_family points into. A loop by value would compare the address of
      // a copy and would not find the kind typed.
      if (&entry != k.entry && !words.help) continue;
      CLI::App* app = parent.add_subcommand(entry.name, entry.event);
      if (&entry != k.entry) continue;
      app->fallthrough();
      if (words.help) app->footer(family->footer(entry, solve));
      k.app = app;
      k.command = family->command(*app, entry, solve);
    }
  }
  return k;
}

// The request through the batch's steps, as a batch of one: one function
// makes every record. A request that cannot be read is a usage error.
int run_one(const Row& row, const BatchOptions& options, const std::string& command) {
  // Builds a record in the CSV reader's form: all fields joined in one text, with the position
  // where each ends. The fields "wiener", "2" and "" give "wiener2" with the ends 6, 7 and 7; an
  // empty field repeats the end before it.
  const auto record = [](const std::vector<std::string>& fields) {
    Record r;
    for (const std::string& f : fields) {
      r.text += f;
      r.ends.push_back(static_cast<std::uint32_t>(r.text.size()));
    }
    return r;
  };
  Output out;
  Batch batch(options, out);
  batch.header(record(row.names));
  Slot slot;
  slot.record = record(row.texts);
  batch.prepare(slot);
  batch.compute(slot, true);
  // Comes before format() and emit(), so an unreadable request ends with a message and status 2
  // instead of becoming an error record.
  if (!slot.readable) return usage_error(slot.problem, command);
  batch.format(slot);
  batch.emit(slot);
  return batch.finish({});
}

int kind_request(const KindChoice& k, BatchOptions options, const CLI::App& parent) {
  const std::string verb = parent.get_name() + " ";
  // This test has to come first, since the lines below use k.entry and k.family. `verb` and
  // `command` keep a blank at the end for usage_error.
  if (!k.app || !k.app->parsed()) return usage_error(verb + "needs a kind: " + kind_list(), verb);
  const std::string command = verb + k.entry->name + " ";
  // `precise_only` is itself the message to show, and is set for a family the single-precision
  // engine cannot compute. It is tested before the engine's availability, so that such a kind gets
  // its own reason on every build.
  if (!options.precise && k.family->precise_only)
    return usage_error(k.family->precise_only, command);
  if (!options.precise && !engine_available(bcross::Engine::single))
    return usage_error(kNoSingleEngine, command);
  if (options.crossing && !options.precise)
    return usage_error("--crossing needs the double-precision engine (not --engine single)",
                       command);
  Row row;
  if (std::string problem = k.command->row(row); !problem.empty())
    return usage_error(problem, command);
  options.command_line = true;
  // Q is printed if either the option or the row asks for it.
  options.crossing = options.crossing || row.crossing;
  return run_one(row, options, command);
}

// ---------------------------------------------------------------------------
// batch.

}  // namespace

void add_batch(CLI::App& batch, BatchWords& b, bool help) {
  batch.fallthrough();
  if (help) batch.footer(kBatchFooter);
  batch.add_option("file", b.file, "the CSV file; standard input without it or for -");
  std::vector<std::string> kind_names;
  for (const Family* family : families())
    for (const KindEntry& k : family->kinds) kind_names.emplace_back(k.name);
  // The names of all families are allowed, so batch_request can look the kind up without a check
  // of its own.
  batch.add_option("--kind", b.kind, "the kind of the lines that name none")
      ->check(CLI::IsMember(kind_names));
  batch
      .add_option("--jobs", b.jobs,
                  "requests computed side by side (default: the cores available); the output "
                  "is the same for any number")
      ->check(CLI::Range(1, 1024))
      ->type_name("N");
  batch.add_option("--for", b.solve_for, "the parameter to find on the lines that name none")
      ->check(CLI::IsMember(std::vector<std::string>(kBatchUnknowns.begin(), kBatchUnknowns.end()),
                            CLI::ignore_case));
  CLI::Option* on = batch.add_flag(
      "--progress", b.progress,
      "a progress line on standard error even where it is not a terminal (default: only on a "
      "terminal)");
  batch.add_flag("--no-progress", b.no_progress, "no progress line, not even on a terminal")
      ->excludes(on);
}

namespace {

int batch_request(const BatchWords& b, BatchOptions options) {
  // Refused before a file is opened, like the engine test below.
  if (options.crossing)
    return usage_error("--crossing is for prob (a batch's records carry Q)", "batch ");
  if (!options.precise && !engine_available(bcross::Engine::single))
    return usage_error(kNoSingleEngine, "batch ");
  // The range check on --jobs lets only 1 to 1024 through, so a value of 0 or less means that the
  // option was not given.
  options.jobs = b.jobs > 0 ? b.jobs : cores_available();
  // A batch has no plain form: plain, whether by default or typed, becomes CSV.
  if (options.format == Format::kPlain) options.format = Format::kCsv;
  options.progress = b.progress      ? ProgressPolicy::kOn
                     : b.no_progress ? ProgressPolicy::kOff
                                     : ProgressPolicy::kAuto;
  if (!b.kind.empty()) find_family(b.kind, &options.kind);
  // Letters may be typed in either case, so "c" becomes 'C'. The cast to unsigned char is needed
  // because toupper is undefined for negative values other than EOF.
  if (!b.solve_for.empty())
    options.solve_for = static_cast<char>(std::toupper(static_cast<unsigned char>(b.solve_for[0])));
  int fd = STDIN_FILENO;
  if (b.file != "-") {
    fd = ::open(b.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      message("cannot open '" + b.file + "': " + std::strerror(errno));
      return 2;
    }
  }
  // An input that is the output file would read its own records for ever.
  struct stat in {
  }, out_file{};
  // Device and inode together identify a file whatever path or link led to it. Only regular files
  // are refused: a terminal may well be both input and output. If either fstat fails, the test is
  // passed over and the batch runs.
  if (::fstat(fd, &in) == 0 && ::fstat(STDOUT_FILENO, &out_file) == 0 && S_ISREG(in.st_mode) &&
      in.st_dev == out_file.st_dev && in.st_ino == out_file.st_ino) {
    if (fd != STDIN_FILENO) ::close(fd);
    message(b.file == "-" ? "the standard input is the output file"
                          : "input file '" + b.file + "' is the output file");
    return 2;
  }
  Output out;
  const int status = run_batch(fd, options, out);
  // Closes only what was opened here; standard input stays open.
  if (fd != STDIN_FILENO) ::close(fd);
  return status;
}

// ---------------------------------------------------------------------------
// Parsing.

// CLI11's complaint about a command line, said the calculator's way.
int parse_error(const CLI::ParseError& e, const CLI::App& app, int argc, const char* const* argv) {
  // get_subcommands() gives the commands that were parsed. If prob or solve is among them without
  // a kind below it, the kind is what is wrong, whatever CLI11 complained of: "prob wienr -A 1" is
  // reported as the unknown kind 'wienr', not as unexpected arguments.
  for (const CLI::App* parent : app.get_subcommands()) {
    const bool kinds = parent->get_name() == "prob" || parent->get_name() == "solve";
    if (!kinds || !parent->get_subcommands().empty()) continue;
    const std::string typed = typed_kind(argc, argv, parent->get_name().c_str());
    const std::string command = parent->get_name() + " ";
    if (typed.empty() || typed[0] == '-')
      return usage_error(parent->get_name() + " needs a kind: " + kind_list(), command);
    return usage_error("unknown kind '" + typed + "' (kinds: " + kind_list() + ")", command);
  }
  if (app.get_subcommands().empty()) {
    // No command was recognised, so the first word that is neither an option nor the value of a
    // global option is named as the unknown one. "--format json foo" skips "json" and reports
    // 'foo'.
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
  // Walks down to the innermost command parsed and gathers its path, "prob wiener " for instance,
  // so that the message and the help hint name the right level.
  for (const CLI::App* sub = &app; !sub->get_subcommands().empty();) {
    sub = sub->get_subcommands().front();
    command += sub->get_name() + " ";
  }
  return usage_error(plain_message(e.what(), command), command);
}

}  // namespace

std::string solve_footer() { return problems_footer(); }

int run_command_line(int argc, const char* const* argv) {
  // Runs before any option exists, because its result decides which commands, options and footers
  // are built below.
  const Words words = scan(argc, argv);
  CLI::App app{kDescription, "bcross-calc"};
  Globals globals;
  add_globals(app, globals, words.help);
  // The command typed; all three where help is asked for or none is typed.
  CLI::App* commands[4] = {};
  // An empty or unknown first word also builds every command. For a known command without help the
  // other pointers stay null, which is why they are tested before use after the parse.
  for (int i = 0; i < 4; ++i)
    if (words.help || words.command == kCommands[i][0] || !is_command(words.command))
      commands[i] = app.add_subcommand(kCommands[i][0], kCommands[i][1]);
  CLI::App *prob = commands[0], *solve = commands[1], *batch = commands[2];
  // This, `globals` and `shell` are written by the parse through references held in the options,
  // so they are declared outside the try block and read only after it.
  BatchWords batch_words;
  if (words.command == "batch") add_batch(*batch, batch_words, words.help);
  std::string shell;
  if (words.command == "completion")
    commands[3]
        ->add_option("shell", shell, "bash, zsh or fish")
        ->required()
        ->check(CLI::IsMember(std::vector<std::string>(kShells.begin(), kShells.end())));
  KindChoice kind;
  if (words.command == "prob" || words.command == "solve")
    kind = add_kinds(words.command == "prob" ? *prob : *solve, words, words.command == "solve");
  try {
    // --help and --version leave by an exception too. CLI::Success derives from CLI::ParseError,
    // so its handler must come first; in the other order a request for help would be reported as a
    // usage error.
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, anywhere
    std::ostringstream out, err;
    // CLI11 writes the help or version text into the string stream, and the text then goes out
    // through Output like the program's other results.
    app.exit(e, out, err);
    Output o;
    o.add(out.str());
    return 0;
  } catch (const CLI::ParseError& e) {
    return parse_error(e, app, argc, argv);
  }
  const BatchOptions options = options_of(globals);
  if (batch && batch->parsed()) return batch_request(batch_words, options);
  if (commands[3] && commands[3]->parsed()) {
    Output out;
    out.add(completion_script(shell));
    return 0;
  }
  // Exactly one command is required and batch and completion are dealt with above, so what remains
  // is prob or solve. `prob` is null when solve was typed, hence the test before parsed().
  return kind_request(kind, options, prob && prob->parsed() ? *prob : *solve);
}

}  // namespace bcross::calc
