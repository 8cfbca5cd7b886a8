// bcross-calc end to end: the same digits as the dialogs of bcross for every
// probability family and every solver problem, the batch and its bad lines,
// and the usage errors.
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/vocabulary.h"

#include "testing/process.h"

namespace {

using Result = bcross::testing::Outcome;

// Runs `exe` with `args`, feeding `input` on standard input.
Result run(const char* exe, const std::vector<std::string>& args, const std::string& input = "") {
  return bcross::testing::run_program(exe, args, input);
}

// The calculator as the dialogs compute, which these tests hold it to:
// --engine single, unless a case names the engine or asks for the general
// problem (double precision only).
std::vector<std::string> single(std::vector<std::string> args) {
  for (const std::string& a : args)
    if (a == "--precise" || a == "--engine" || a == "brownian" || a == "pinned") return args;
  args.insert(args.begin(), {"--engine", "single"});
  return args;
}

Result calc(const std::vector<std::string>& args, const std::string& input = "") {
  return run(BCROSS_CALC_EXE, single(args), input);
}

// The lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::string trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first);
}

// The answers of a dialog run, in order: the six-decimal field of every
// result line, or "error N" for every error line.
std::vector<std::string> dialog_answers(const std::string& input) {
  const Result r = run(BCROSS_EXE, {}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  static const std::string kResults[] = {"GIVEN PARAMETERS, PROBABILITY = ",
                                         "GIVEN PROBABILITY, PARAMETER = "};
  static const std::string kError = "ERROR OCCURS, ERROR NUMBER = ";
  std::vector<std::string> answers;
  for (std::size_t at = 0;;) {
    std::size_t next = std::string::npos, length = 0;
    bool error = false;
    for (const std::string& text : kResults) {
      const std::size_t p = r.out.find(text, at);
      if (p < next) next = p, length = text.size(), error = false;
    }
    const std::size_t p = r.out.find(kError, at);
    if (p < next) next = p, length = kError.size(), error = true;
    if (next == std::string::npos) break;
    const std::string field = r.out.substr(next + length, error ? 3 : 12);
    answers.push_back(error ? "error " + trimmed(field) : trimmed(field));
    at = next + length;
  }
  return answers;
}

// What bcross-calc answers in the same terms.
std::string calc_answer(std::vector<std::string> args) {
  args.insert(args.end(), {"--reports", "none"});
  const Result r = calc(args);
  if (r.status == 0) {
    EXPECT_EQ(r.out.back(), '\n');
    return r.out.substr(0, r.out.size() - 1);
  }
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  const std::size_t at = r.err.find("bcross-calc: ");
  if (at == std::string::npos) return "no message: " + r.err;
  return "error " + r.err.substr(at + 13, 3);
}

// Runs every case through the dialog of its menu option (one for the Wiener
// process, one for the bridge, the cases of each as passes one after another)
// and through bcross-calc, and expects the same answer of both.
template <class Case, std::size_t N, class Pass, class Args>
void expect_dialog_digits(const Case (&cases)[N], const char* wiener_option,
                          const char* bridge_option, Pass pass, Args args) {
  std::string input[2] = {std::string(wiener_option) + "\n", std::string(bridge_option) + "\n"};
  std::size_t count[2] = {0, 0};
  std::size_t place[N];
  for (std::size_t i = 0; i < N; ++i) {
    const int side = cases[i].kind[0] == 'b';
    if (count[side] > 0) input[side] += "Y\n";
    input[side] += pass(cases[i]);
    place[i] = count[side]++;
  }
  const std::vector<std::string> dialog = dialog_answers(input[0] + "N\n" + input[1] + "N\n5\n");
  ASSERT_EQ(dialog.size(), N);
  for (std::size_t i = 0; i < N; ++i) {
    const std::vector<std::string> a = args(cases[i]);
    std::string line;
    for (const std::string& word : a) line += " " + word;
    const int side = cases[i].kind[0] == 'b';
    EXPECT_EQ(calc_answer(a), dialog[side == 0 ? place[i] : count[0] + place[i]]) << line;
  }
}

// ---------------------------------------------------------------------------
// Probabilities: the dialogs of menu options 1 and 2.

struct ProbabilityCase {
  const char* kind;  // wiener, wiener2, bridge, bridge2
  const char* A;
  const char* B;
  const char* C;
};

// Every branch of the four entry routines: the window errors, the single
// times 0 and B, windows from 0 and late windows, the whole bridge and a
// window ending at 1; a negative and a non-representable level; windows so
// short that the quadratures integrate across their boundary layers.
constexpr ProbabilityCase kProbabilities[] = {
    {"wiener", "1", "2", "1"},
    {"wiener", "0", "1", "1.959964"},
    {"wiener", "0", "0", "-3"},
    {"wiener", "4", "4", "2"},
    {"wiener", "0", "1", "-0.5"},
    {"wiener", "0.3", "7.5", "0.1"},
    {"wiener", "1", "0.5", "1"},
    {"wiener", "-1", "2", "1"},
    {"wiener2", "0", "1", "1"},
    {"wiener2", "1", "2", "1"},
    {"wiener2", "2", "2", "1"},
    {"wiener2", "0", "0", "1"},
    {"wiener2", "0.5", "3", "2.5"},
    {"wiener2", "3", "1", "1"},
    {"bridge", "0", "1", "1"},
    {"bridge", "0", "0.5", "0.5"},
    {"bridge", "0.25", "0.75", "0.7"},
    {"bridge", "0.4", "1", "0.6"},
    {"bridge", "0.5", "0.5", "0.3"},
    {"bridge", "0", "1.5", "1"},
    {"bridge2", "0", "1", "1"},
    {"bridge2", "0", "0.3", "0.5"},
    {"bridge2", "0.1", "0.9", "1.2"},
    {"bridge2", "0.6", "1", "0.8"},
    {"bridge2", "0.7", "0.2", "1"},
    // Boundaries that exclude the start and empty bands (0 at once), negative
    // levels after time 0, a start so small that the reversal rounds to [0, 1].
    {"wiener", "0", "1", "-1"},
    {"wiener", "0.5", "1", "-1"},
    {"wiener2", "0.5", "1", "-1"},
    {"bridge", "0", "1", "-0.5"},
    {"bridge", "0.2", "0.6", "-0.5"},
    {"bridge2", "0.2", "0.6", "-0.5"},
    {"bridge", "1E-8", "1", "1"},
    {"bridge2", "1E-8", "1", "1"},
    // Short windows, split at the boundary layer below the upper limit.
    {"wiener", "10", "10.001", "1"},
    {"wiener2", "10", "10.00001", "1"},
    {"bridge", "0.5", "0.50001", "0.1"},
    {"bridge2", "0.5", "0.500001", "1"},
};

TEST(CalcAgainstDialog, ProbabilitiesHaveTheSameDigits) {
  expect_dialog_digits(
      kProbabilities, "1", "2",
      [](const ProbabilityCase& c) {
        const std::string kind = std::string(c.kind).back() == '2' ? "1" : "0";
        return kind + "\n" + c.C + "\n" + c.A + "\n" + c.B + "\n";
      },
      [](const ProbabilityCase& c) {
        return std::vector<std::string>{"prob", c.kind, "-A", c.A, "-B", c.B, "-C", c.C};
      });
}

// ---------------------------------------------------------------------------
// Solves: the dialogs of menu options 3 and 4.

struct SolveCase {
  const char* kind;
  char solve_for;
  const char* A;
  const char* B;
  const char* C;
  const char* D;
  const char* P;
};

// Every problem of both solvers, the search-range errors (among them roots at
// a negative level), the window errors of the line problems (checked before
// any evaluation), a zero-length window of a line problem, probabilities the
// tolerance cannot reach (in the jump at level 0 of the single time 0), a
// band closed for every level, a bridge window from a start near 0 to 1.
constexpr SolveCase kSolves[] = {
    {"wiener", 'C', "0", "1", "", "", "0.5"},
    {"wiener", 'C', "1", "2", "", "", "0.7"},
    {"wiener", 'A', "", "2", "1", "", "0.6"},
    {"wiener", 'B', "0.5", "", "1", "", "0.5"},
    {"wiener", 'C', "0", "100", "", "", "0.9"},  // 131
    {"wiener", 'B', "70", "", "1", "", "0.5"},   // 101 from the end at 64
    {"wiener", 'C', "1", "2", "", "", "0.1"},    // 131: below the level 0's 1/4
    {"wiener", 'C', "0", "0", "", "", "0.5"},    // 133
    {"wiener2", 'C', "0", "1", "", "", "0.5"},
    {"wiener2", 'A', "", "3", "2", "", "0.6"},
    {"wiener2", 'A', "", "3", "2", "", "0.4"},  // 131
    {"wiener2", 'B', "1", "", "2", "", "0.3"},
    {"line", 'C', "0", "1", "", "0.5", "0.8"},
    {"line", 'C', "1", "2", "", "0.5", "0.6"},
    {"line", 'D', "0", "2", "1", "", "0.7"},
    {"line", 'D', "0.5", "1", "0.8", "", "0.8"},
    {"line", 'C', "2", "1", "", "0.5", "0.5"},  // 101
    {"line2", 'C', "0", "1", "", "0.5", "0.6"},
    {"line2", 'C', "2", "2", "", "0.5", "0.842701"},  // the single time B
    {"line2", 'D', "0", "1", "1", "", "0.7"},
    {"line2", 'D', "0.5", "1.5", "1", "", "0.6"},
    {"line2", 'D', "-1", "1", "1", "", "0.5"},     // 101
    {"line2", 'C', "0.5", "16", "", "-1", "0.3"},  // 131: closed at B up to C = 8
    {"bridge", 'C', "0", "1", "", "", "0.5"},
    {"bridge", 'A', "", "0.8", "0.6", "", "0.7"},
    {"bridge", 'B', "0", "", "1", "", "0.9"},
    {"bridge", 'B', "0", "", "1", "", "0.5"},    // 132
    {"bridge", 'B', "1.5", "", "1", "", "0.5"},  // 102
    {"bridge2", 'C', "0.2", "0.6", "", "", "0.5"},
    {"bridge2", 'A', "", "0.5", "0.8", "", "0.8"},
    {"bridge2", 'B', "0.1", "", "1", "", "0.9"},
    {"bridge2", 'B', "0.1", "", "1", "", "0.7"},    // 132
    {"bridge", 'C', "0.2", "0.6", "", "", "0.05"},  // 132: below the level 0's 0.134
    {"bridge", 'C', "0", "0", "", "", "0.5"},       // 134
    {"bridge", 'C', "1E-8", "1", "", "", "0.5"},
    {"line2", 'D', "10", "10.00001", "1", "", "0.5"},  // a short window
    // 131: a band whose C/sqrt(B) is beyond the REAL range is certain for
    // every slope (its evaluations were NaN, and the solve ended in 133).
    {"line2", 'D', "0", "1E-20", "1E38", "", "0.5"},
};

int problem_number(const SolveCase& c) {
  const std::string kind = c.kind;
  const int offset = c.solve_for == 'C' ? 0 : c.solve_for == 'B' ? 2 : 1;
  if (kind == "line") return 7 + offset;
  if (kind == "line2") return 9 + offset;
  return (kind.back() == '2' ? 4 : 1) + offset;
}

// The dialog's reads after P, by problem (a value the problem does not use
// is typed as 0).
std::string dialog_values(const SolveCase& c, bool wiener) {
  auto v = [](const char* s) { return std::string(*s ? s : "0") + "\n"; };
  switch (problem_number(c)) {
    case 1:
    case 4: return v(c.A) + v(c.B) + (wiener ? v(c.C) : "");
    case 7:
    case 9: return v(c.A) + v(c.B) + v(c.D);
    case 8:
    case 10: return v(c.A) + v(c.B) + v(c.C);
    case 2:
    case 5: return v(c.C) + v(c.B);
    default: return v(c.C) + v(c.A);
  }
}

TEST(CalcAgainstDialog, SolvesHaveTheSameDigits) {
  expect_dialog_digits(
      kSolves, "3", "4",
      [](const SolveCase& c) {
        // The kind typed first only chooses the option table.
        const int jopt = problem_number(c);
        const bool bridge = c.kind[0] == 'b';
        const int iopt = bridge ? jopt > 3 : jopt <= 3 ? 0 : jopt <= 6 ? 1 : jopt <= 8 ? 2 : 3;
        return std::to_string(iopt) + "\n" + std::to_string(jopt) + "\n" + c.P + "\n" +
               dialog_values(c, !bridge);
      },
      [](const SolveCase& c) {
        std::vector<std::string> args{"solve", c.kind, "--for", std::string(1, c.solve_for),
                                      "-P",    c.P};
        const char* given[] = {c.A, c.B, c.C, c.D};
        for (int i = 0; i < 4; ++i)
          if (*given[i]) args.insert(args.end(), {std::string("-") + "ABCD"[i], given[i]});
        return args;
      });
}

// The line families have no probability dialog: a solve and the probability
// at the parameter it found meet within the solver's tolerance.
TEST(CalcLines, ProbabilityAtTheSolvedParameterIsTheGivenOne) {
  struct Case {
    const char* kind;
    char solve_for;
    const char* A;
    const char* B;
    const char* fixed;  // D for --for C, C for --for D
    double P;
  };
  const Case cases[] = {{"line", 'C', "0", "1", "0.5", 0.8},
                        {"line", 'D', "0.5", "1", "0.8", 0.8},
                        {"line2", 'C', "0", "1", "0.5", 0.6},
                        {"line2", 'D', "0.5", "1.5", "1", 0.6}};
  for (const Case& c : cases) {
    const std::string other = c.solve_for == 'C' ? "-D" : "-C";
    char p[32];
    std::snprintf(p, sizeof p, "%g", c.P);
    const Result solved = calc({"solve", c.kind, "--for", std::string(1, c.solve_for), "-A", c.A,
                                "-B", c.B, other, c.fixed, "-P", p, "--full"});
    ASSERT_EQ(solved.status, 0) << solved.err;
    const std::string x = solved.out.substr(0, solved.out.size() - 1);
    const std::string mine = c.solve_for == 'C' ? "-C" : "-D";
    const Result forward =
        calc({"prob", c.kind, "-A", c.A, "-B", c.B, mine, x, other, c.fixed, "--full"});
    ASSERT_EQ(forward.status, 0) << forward.err;
    EXPECT_NEAR(std::stod(forward.out), c.P, 1.0e-6) << c.kind << " " << mine << " " << x;
  }
}

TEST(CalcLines, WindowOfZeroLengthIsTheSingleTimeB) {
  // P{|W(2)| < 1 + 0.5*2} = 2*PHI(2/sqrt(2)) - 1.
  EXPECT_EQ(calc({"prob", "line2", "-A", "2", "-B", "2", "-C", "1", "-D", "0.5"}).out,
            "0.842701\n");
  EXPECT_EQ(calc({"prob", "line", "-A", "0", "-B", "0", "-C", "1", "-D", "0"}).out, "1.000000\n");
  EXPECT_EQ(calc({"prob", "line", "-A", "0", "-B", "0", "-C", "-1", "-D", "0"}).out, "0.000000\n");
  const Result bad = calc({"prob", "line", "-A", "-1", "-B", "2", "-C", "1", "-D", "0"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "bcross-calc: 101: the window must satisfy 0 <= A <= B\n");
}

// C/sqrt(B) beyond the REAL range: P = 1 (it printed question marks with
// status 0).
TEST(CalcLines, BandBeyondTheRangeOfItsWindowIsCertain) {
  for (const char* D : {"-1e20", "0", "3e38"}) {
    const Result r = calc({"prob", "line2", "-A", "0", "-B", "1e-20", "-C", "1e38", "-D", D});
    EXPECT_EQ(r.status, 0) << D;
    EXPECT_EQ(r.out, "1.000000\n") << D;
    EXPECT_EQ(r.err, "") << D;
  }
}

// ---------------------------------------------------------------------------
// Output formats.

TEST(CalcFormats, CsvJsonAndFullPrecision) {
  const std::vector<std::string> request{"prob", "wiener", "-A", "1", "-B", "2", "-C", "1"};
  const std::string six = calc(request).out;
  ASSERT_EQ(six.size(), 9u);  // "0.5779xx\n"
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = request;
    args.insert(args.end(), extra.begin(), extra.end());
    return calc(args);
  };
  const std::string full = with({"--full"}).out;
  EXPECT_NEAR(std::stod(full), std::stod(six), 5.0e-7);
  EXPECT_EQ(with({"--format", "csv"}).out,
            "kind,A,B,C,result,error,message,reports\nwiener,1,2,1," + six.substr(0, 8) + ",,,0\n");
  EXPECT_EQ(with({"--format", "json"}).out,
            "{\"kind\":\"wiener\",\"A\":1,\"B\":2,\"C\":1,\"result\":" + six.substr(0, 7) +
                ",\"error\":null,\"message\":null,\"reports\":0}\n");
  // The format may stand before the command too.
  EXPECT_EQ(calc({"--format", "csv", "prob", "wiener", "-A", "1", "-B", "2", "-C", "1"}).out,
            with({"--format", "csv"}).out);

  const Result error = calc(
      {"solve", "wiener", "--for", "C", "-A", "0", "-B", "100", "-P", "0.9", "--format", "json"});
  EXPECT_EQ(error.status, 1);
  EXPECT_NE(error.out.find("\"error\":131,\"message\":\"the probability is not attained"),
            std::string::npos)
      << error.out;
}

// The solvers' progress records stay off the standard output, and reports of
// failed elementary functions go to the error stream as in the dialogs.
TEST(CalcFormats, StandardOutputCarriesOnlyResults) {
  const Result r = calc({"solve", "bridge", "--for", "C", "-A", "0", "-B", "1", "-P", "0.5"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find_first_not_of("0123456789.\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("bcross-calc: 1 elementary-function report (an argument out of a function's "
                       "range took its "
                       "default result; the value stands; --reports all lists them): Error in EXP"),
            0u)
      << r.err;
}

// ---------------------------------------------------------------------------
// The batch.

TEST(CalcBatch, EveryLineAnsweredInOrderAndBadLinesDoNotStopIt) {
  const std::string input =
      "id,kind,for,A,B,C,D,P\r\n"
      "1,wiener,,1,2,1,,\r\n"
      "2,wiener,,1,0.5,1,,\r\n"     // 101
      "3,nosuch,,1,2,1,,\r\n"       // unknown kind
      "4,wiener,,1,2,1\"x,,\r\n"    // a quote inside an unquoted field
      "5,wiener,,1,2\r\n"           // too few fields
      "\r\n"                        // skipped
      "6,wiener,,1,two,1,,\r\n"     // not a number
      "7,wiener,C,0,1,,,1.5\r\n"    // P outside [0, 1]
      "8,wiener,C,0,,,,0.5\r\n"     // B missing
      "9,line,A,0,1,1,0.5,0.5\r\n"  // no such solve
      "\"10, quoted\",wiener,c,0,1,,,0.5\r\n"
      "11,bridge2,,0.2,0.6,1,,\r\n";
  const Result r = calc({"batch"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "bcross-calc: 8 of 11 requests failed, the first on line 3\n");
  const std::string p1 = calc({"prob", "wiener", "-A", "1", "-B", "2", "-C", "1"}).out;
  const std::string c10 =
      calc({"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-P", "0.5"}).out;
  const std::string p11 = calc({"prob", "bridge2", "-A", "0.2", "-B", "0.6", "-C", "1"}).out;
  const std::string expected =
      "id,kind,for,A,B,C,D,P,result,error,message,reports\n"
      "1,wiener,,1,2,1,,," +
      p1.substr(0, p1.size() - 1) +
      ",,,0\n"
      "2,wiener,,1,0.5,1,,,,101,the window must satisfy 0 <= A <= B,0\n"
      "3,nosuch,,1,2,1,,,,input,line 4: unknown kind 'nosuch',0\n"
      ",,,,,,,,,input,\"line 5: a quote inside an unquoted field, or text after a closing "
      "quote\",0\n"
      ",,,,,,,,,input,\"line 6: the record has 5 fields, the header 8\",0\n"
      "6,wiener,,1,two,1,,,,input,line 8: B: 'two' is not a number,0\n"
      "7,wiener,C,0,1,,,1.5,,input,\"line 9: P must lie in [0, 1]\",0\n"
      "8,wiener,C,0,,,,0.5,,input,line 10: B is missing,0\n"
      "9,line,A,0,1,1,0.5,0.5,,input,line 11: line cannot be solved for A by the single-precision "
      "engine (only for C or D),0\n"
      "\"10, quoted\",wiener,c,0,1,,,0.5," +
      c10.substr(0, c10.size() - 1) +
      ",,,0\n"
      "11,bridge2,,0.2,0.6,1,,," +
      p11.substr(0, p11.size() - 1) + ",,,0\n";
  EXPECT_EQ(r.out, expected);
}

TEST(CalcBatch, DefaultsJsonAndFiles) {
  const std::string input = "B,C\n1,1\n2,0.5\n";
  const Result csv = calc({"batch", "--kind", "wiener2", "--full"}, input);
  EXPECT_EQ(csv.status, 1);  // A is missing on both lines
  EXPECT_NE(csv.out.find("1,1,,input,line 2: A is missing,0\n"), std::string::npos) << csv.out;

  const Result json =
      calc({"batch", "--kind", "wiener", "--for", "A", "--format", "json"}, "B,C,P\n2,1,0.6\n");
  const std::string a =
      calc({"solve", "wiener", "--for", "A", "-B", "2", "-C", "1", "-P", "0.6"}).out;
  EXPECT_EQ(json.status, 0) << json.err;
  const std::string head =
      "{\"line\":2,\"input\":{\"B\":\"2\",\"C\":\"1\",\"P\":\"0.6\"},\"result\":";
  const std::string tail = ",\"error\":null,\"message\":null,\"reports\":0}\n";
  ASSERT_GT(json.out.size(), head.size() + tail.size()) << json.out;
  EXPECT_EQ(json.out.substr(0, head.size()), head);
  EXPECT_EQ(json.out.substr(json.out.size() - tail.size()), tail);
  EXPECT_EQ(std::stod(json.out.substr(head.size())), std::stod(a));

  char path[] = "/tmp/calc_batch_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "\xEF\xBB\xBFkind,A,B,C\nwiener,0,1,1\n";  // with a byte-order mark
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  const Result from_file = calc({"batch", path});
  unlink(path);
  EXPECT_EQ(from_file.status, 0);
  EXPECT_EQ(from_file.out, "kind,A,B,C,result,error,message,reports\nwiener,0,1,1,0.682690,,,0\n");
}

TEST(CalcBatch, UnusableHeaderOrInputIsAUsageError) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string message;
  };
  const Case cases[] = {
      {{"batch"},
       "A,B,C\n0,1,1\n",
       "header: the header names no kind column, and no --kind is given"},
      {{"batch"}, "kind,A,a\n", "header: the header names the column a twice"},
      {{"batch", "/nonexistent/requests.csv"}, "", "cannot open '/nonexistent/requests.csv'"},
  };
  for (const Case& c : cases) {
    const Result r = calc(c.args, c.input);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("bcross-calc: " + c.message), std::string::npos) << r.err;
  }
}

// "batch f.csv >> f.csv" read its own records for ever: an input that is the
// output file is refused before anything is read, the file left as it was.
TEST(CalcBatch, InputThatIsTheOutputFileIsRefused) {
  char path[] = "/tmp/calc_batch_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "kind,A,B,C\nwiener,0,1,1\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  const std::string exe = BCROSS_CALC_EXE, file = path;
  const struct {
    std::string command, message;
  } cases[] = {
      {exe + " batch " + file + " >> " + file, "input file '" + file + "' is the output file"},
      {exe + " batch < " + file + " >> " + file, "the standard input is the output file"},
      {exe + " batch - < " + file + " 1<> " + file, "the standard input is the output file"},
  };
  for (const auto& c : cases) {
    const Result r = run("/bin/sh", {"-c", "exec " + c.command});
    EXPECT_EQ(r.status, 2) << c.command;
    EXPECT_EQ(r.err, "bcross-calc: " + c.message + "\n");
    std::FILE* f = std::fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    char bytes[256];
    const std::size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    EXPECT_EQ(std::string(bytes, n), text) << c.command;
  }
  unlink(path);
}

// An input column named as an answer column is written as input_ and its
// name (in any case; again while that is taken), so that no CSV header names
// a column twice; the input's own columns are still read by their names.
TEST(CalcBatch, InputColumnsNamedAsAnswerColumnsAreRenamed) {
  const struct {
    std::vector<std::string> args;
    std::string header, row;
    std::string written;
  } cases[] = {
      {{"batch"},
       "kind,result,error,message,reports,A,B,C",
       "wiener,r,e,m,9,1,2,1",
       "kind,input_result,input_error,input_message,input_reports,A,B,C,result,error,message,"
       "reports"},
      {{"batch"},
       "Result,input_result,crossing,kind,A,B,C",
       "r,i,c,wiener,1,2,1",
       "input_input_Result,input_result,crossing,kind,A,B,C,result,error,message,reports"},
      {{"batch", "--precise"},
       "REPORTS,crossing,kind,A,B,C",
       "9,c,wiener,1,2,1",
       "input_REPORTS,input_crossing,kind,A,B,C,result,crossing,error,message,reports"},
  };
  for (const auto& c : cases) {
    const Result r = calc(c.args, c.header + "\n" + c.row + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0], c.written);
    EXPECT_EQ(lines[1].substr(0, c.row.size() + 7), c.row + ",0.5779") << lines[1];
  }
}

TEST(CalcBatch, OverlongLineIsAnsweredAndSkipped) {
  const std::string input =
      "kind,A,B,C\nwiener," + std::string(10000, '1') + ",2,1\nwiener,0,1,1\n";
  const Result r = calc({"batch"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "kind,A,B,C,result,error,message,reports\n"
            ",,,,,input,line 2: the record is longer than 8192 characters,0\n"
            "wiener,0,1,1,0.682690,,,0\n");
}

// One stray opening quote swallowed some 8 KB of the requests after it; an
// over-long quoted note spanning lines lost the requests among its lines.
// Now a record that cannot be read costs its first line only: every valid
// request after it is answered, with one job or several.
TEST(CalcBatch, EveryValidRequestAfterAStrayQuoteIsAnswered) {
  std::string stray = "id,kind,A,B,C\n", answers = "id,kind,A,B,C,result,error,message,reports\n";
  for (int i = 1; i <= 1001; ++i) {
    const std::string id = std::to_string(i);
    if (i == 10) {
      stray += id + ",\"wiener,0,1,1\n";
      answers += ",,,,,,input,line 11: the record is longer than 8192 characters,0\n";
    } else {
      stray += id + ",wiener,0,1,1\n";
      answers += id + ",wiener,0,1,1,0.682690,,,0\n";
    }
  }
  std::string note = "note,kind,A,B,C\n\"a note begins\n", noted = "note,kind,A,B,C";
  noted +=
      ",result,error,message,reports\n,,,,,,input,line 2: the record is longer than 8192 "
      "characters,0\n";
  for (int i = 0; i < 900; ++i) {
    note += "x" + std::to_string(i) + ",wiener,0,1,1\n";
    noted += "x" + std::to_string(i) + ",wiener,0,1,1,0.682690,,,0\n";
  }
  note += "and ends\",wiener,1,2,1\n";
  noted +=
      ",,,,,,input,\"line 903: a quote inside an unquoted field, or text after a closing "
      "quote\",0\n";
  const struct {
    const std::string& input;
    const std::string& output;
    const char* message;
  } cases[] = {
      {stray, answers, "bcross-calc: 1 of 1001 requests failed, the first on line 11\n"},
      {note, noted, "bcross-calc: 2 of 902 requests failed, the first on line 2\n"},
  };
  for (const auto& c : cases)
    for (const char* jobs : {"1", "4"}) {
      const Result r = calc({"batch", "--jobs", jobs}, c.input);
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out == c.output) << jobs << "\n" << r.out.substr(0, 400);
      EXPECT_EQ(r.err, c.message);
    }
}

// A data frame's index column has no name; a spreadsheet on an old system
// ends its lines with CR alone; a note may hold a line end.
TEST(CalcBatch, AnyCsvIsReadRight) {
  Result r = calc({"batch"}, ",kind,A,B,C\r0,wiener,1,2,1\r1,wiener,0,1,1\r");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "\"\",kind,A,B,C,result,error,message,reports\n"
            "0,wiener,1,2,1,0.577980,,,0\n1,wiener,0,1,1,0.682690,,,0\n");
  r = calc(
      {"batch"},
      "note,kind,A,B,C\r\n\"two\r\nlines, \"\"quoted\"\"\",wiener,0,1,1\r\nx,wiener,1,2,1\r\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "note,kind,A,B,C,result,error,message,reports\n"
            "\"two\r\nlines, \"\"quoted\"\"\",wiener,0,1,1,0.682690,,,0\n"
            "x,wiener,1,2,1,0.577980,,,0\n");
}

TEST(CalcBatch, InputWithoutLineEndsIsBounded) {
  // The header would never end: over the limit at once.
  Result r = calc({"batch", "/dev/zero"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "bcross-calc: header: the record is longer than 8192 characters\n");
  // A request that never ends is answered at the limit; the search for the
  // line end after it gives up.
  r = calc({"batch"}, "kind,A,B,C\nwiener,0,1,1\nwiener," + std::string(3 << 20, '1'));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "kind,A,B,C,result,error,message,reports\nwiener,0,1,1,0.682690,,,0\n"
            ",,,,,input,line 3: the record is longer than 8192 characters,0\n");
  EXPECT_EQ(r.err,
            "bcross-calc: no line end within 1048576 bytes after the over-long record of line 3\n");
}

TEST(CalcBatch, JsonRecordsAreValidAndKeepTheInputApart) {
  const Result r = calc({"batch", "--format", "json"},
                        "line,result,error,message,kind,A,B,C,id,id,n\xc5,n\xb8\n"
                        "7,x,y,z,wiener,0,1,1,\xff\xfe,\"a\nb\",1,2\n"
                        "8,x,y,z,wiener,0,1,1e39,,,,\n");
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<std::string> records = lines_of(r.out);
  ASSERT_EQ(records.size(), 2u) << r.out;
  nlohmann::json first, second;
  ASSERT_NO_THROW(first = nlohmann::json::parse(records[0])) << records[0];
  ASSERT_NO_THROW(second = nlohmann::json::parse(records[1])) << records[1];
  EXPECT_EQ(first["line"], 2);
  EXPECT_EQ(first["input"]["line"], "7");
  EXPECT_EQ(first["input"]["result"], "x");
  EXPECT_EQ(first["input"]["id"], "\xef\xbf\xbd\xef\xbf\xbd");  // each invalid byte replaced
  EXPECT_EQ(first["input"]["id#2"], "a\nb");
  // Names that differ only in bytes that are not UTF-8 stay two keys.
  EXPECT_EQ(first["input"]["n\xef\xbf\xbd"], "1");
  EXPECT_EQ(first["input"]["n\xef\xbf\xbd#2"], "2");
  EXPECT_EQ(first["input"].size(), 12u);
  EXPECT_EQ(first["result"], 0.68269);
  EXPECT_EQ(first["error"], nullptr);
  EXPECT_EQ(first["reports"], 0);
  EXPECT_EQ(second["line"], 4);
  EXPECT_EQ(second["error"], "input");
  EXPECT_EQ(second["message"],
            "line 4: C: '1e39' is beyond the single-precision range (largest 3.4028235e38)");
}

// ---------------------------------------------------------------------------
// Reports of failed elementary functions: one line per request by default,
// a count in every record, every report on request; the values never change.

// A successful bridge solve whose integrand underflows an exponential at
// every point, and the dialog's count of its reports.
const std::vector<std::string> kFlood = {"solve", "bridge", "--for", "C",  "-A",
                                         "0.259", "-B",     "0.648", "-P", "0.384"};
constexpr const char* kFloodFirst =
    "Error in EXP Error number 1008; Called at GWP0B + 0x00003; Called at WFUNC3 + 0x00004; "
    "Called at QNG + 0x00003; Called at GWPAB + 0x00003; Called at BBAB + 0x00002; "
    "Called at BBPR + 0x00004; Called at INVBB + 0x00004";
// The summary before the first report: what the reports are, that the value stands.
const std::string kFloodSummary =
    "87 elementary-function reports (an argument out of a function's range took its default "
    "result; the value stands; --reports all lists them), the first: ";

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CalcReports, OneLinePerRequestUnlessAskedForAll) {
  const Result dialog = run(BCROSS_EXE, {}, "4\n0\n1\n0.384\n0.259\n0.648\nN\n5\n");
  const std::size_t reports = count_of(dialog.err, "Error in EXP");
  ASSERT_EQ(reports, 87u) << dialog.err.substr(0, 300);

  auto with = [](std::vector<std::string> extra) {
    std::vector<std::string> args = kFlood;
    args.insert(args.end(), extra.begin(), extra.end());
    return calc(args);
  };
  const Result summary = with({});
  EXPECT_EQ(summary.status, 0);
  EXPECT_EQ(summary.err, "bcross-calc: " + kFloodSummary + std::string(kFloodFirst) + "\n");
  const Result all = with({"--reports", "all"});
  const std::vector<std::string> lines = lines_of(all.err);
  ASSERT_EQ(lines.size(), reports);
  EXPECT_EQ(lines[0], "bcross-calc: " + std::string(kFloodFirst));
  for (const std::string& line : lines)
    EXPECT_EQ(line.rfind("bcross-calc: Error in EXP", 0), 0u) << line;
  const Result none = with({"--reports", "none"});
  EXPECT_EQ(none.err, "");
  EXPECT_EQ(all.out, summary.out);
  EXPECT_EQ(none.out, summary.out);
  EXPECT_EQ(with({"--format", "csv"}).out,
            "kind,for,A,B,P,result,error,message,reports\nbridge,C,0.259,0.648,0.384," +
                summary.out.substr(0, summary.out.size() - 1) + ",,,87\n");

  // In a batch the line says which request it is about.
  const std::string input = "kind,for,A,B,C,P\nwiener,,1,2,1,\nbridge,C,0.259,0.648,,0.384\n";
  const Result batch = calc({"batch"}, input);
  EXPECT_EQ(batch.status, 0);
  EXPECT_EQ(batch.err, "bcross-calc: line 3: " + kFloodSummary + std::string(kFloodFirst) + "\n");
  EXPECT_EQ(
      lines_of(batch.out).back(),
      "bridge,C,0.259,0.648,,0.384," + summary.out.substr(0, summary.out.size() - 1) + ",,,87");
  const Result batch_all = calc({"batch", "--reports", "all"}, input);
  EXPECT_EQ(batch_all.out, batch.out);
  EXPECT_EQ(count_of(batch_all.err, "bcross-calc: line 3: Error in EXP"), reports);
  EXPECT_EQ(lines_of(batch_all.err).size(), reports);
}

// ---------------------------------------------------------------------------
// Several jobs: the same bytes on both streams, and the same status, for any
// number of them.

TEST(CalcJobs, OutputIsTheSameForAnyNumberOfJobs) {
  // Cheap and costly requests, failures, unreadable records, a solve with
  // dozens of reports and two requests with thousands (more than a request
  // keeps before it must wait for its turn).
  std::string input = "id,kind,for,A,B,C,D,P\n";
  for (int i = 0; i < 400; ++i) {
    const std::string id = std::to_string(i) + ",";
    switch (i % 10) {
      case 0: input += id + "wiener,,0," + std::to_string(0.5 + i / 400.0) + ",1,,\n"; break;
      case 1: input += id + "line2,,0.5,1.5,1,0,\n"; break;
      case 2: input += id + "wiener,,1,0.5,1,,\n"; break;  // 101
      case 3: input += id + "nosuch,,1,2,1,,\n"; break;
      case 4: input += id + "bridge,C,0.259,0.648,,,0.384\n"; break;
      case 5: input += id + "wiener2,A,,3,2,,0.6\n"; break;
      case 6: input += id + "wiener,,1,2\n"; break;  // too few fields
      default: input += id + "bridge2,,0.1,0.9,1.2,,\n"; break;
    }
    if (i == 101 || i == 333) input += id + "bridge2,,0.2,0.6,1e30,,\n";
  }
  // Long runs of cheap requests and of costlier ones, so that the work moves
  // between the reader and the workers and back.
  for (int run = 0; run < 6; ++run)
    for (int i = 0; i < 1500; ++i)
      input += run % 2 ? "x,line2,,0.5,1.5,1,0,\n" : "x,wiener,,0,1,1,,\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"batch"}, {"batch", "--format", "json", "--reports", "all"}}) {
    std::vector<std::string> one = args;
    one.insert(one.end(), {"--jobs", "1"});
    const Result sequential = calc(one, input);
    EXPECT_EQ(sequential.status, 1);
    EXPECT_EQ(count_of(sequential.out, "\n"),
              args.size() == 1 ? 9403u : 9402u);  // CSV has a header
    for (const char* jobs : {"2", "7"}) {
      std::vector<std::string> many = args;
      many.insert(many.end(), {"--jobs", jobs});
      const Result parallel = calc(many, input);
      EXPECT_EQ(parallel.status, sequential.status) << jobs;
      EXPECT_TRUE(parallel.out == sequential.out) << args.size() << " " << jobs;
      EXPECT_TRUE(parallel.err == sequential.err) << args.size() << " " << jobs;
    }
  }
}

// ---------------------------------------------------------------------------
// Output that does not arrive is a failure (status 3), never a success.

TEST(CalcOutput, LostOutputEndsWithStatusThree) {
  using bcross::testing::StandardOutput;
  const std::vector<std::string> prob{"prob", "wiener", "-A", "1", "-B", "2", "-C", "1"};
  const struct {
    std::vector<std::string> args;
    std::string input;
    StandardOutput where;
    const char* reason;
  } cases[] = {
      {prob, "", StandardOutput::kFull, "No space left on device"},
      {prob, "", StandardOutput::kClosed, "Bad file descriptor"},
      {prob, "", StandardOutput::kReaderGone, "Broken pipe"},
      {{"batch"}, "kind,A,B,C\nwiener,1,2,1\n", StandardOutput::kFull, "No space left on device"},
      {{"batch", "--format", "json"},
       "kind,A,B,C\nwiener,1,2,1\n",
       StandardOutput::kReaderGone,
       "Broken pipe"},
      {{"--help"}, "", StandardOutput::kFull, "No space left on device"},
  };
  for (const auto& c : cases) {
    const Result r = bcross::testing::run_program(BCROSS_CALC_EXE, single(c.args), c.input, nullptr,
                                                  60, c.where);
    EXPECT_EQ(r.status, 3) << c.args[0] << " " << c.reason;
    EXPECT_EQ(r.err,
              std::string("bcross-calc: the output could not be written: ") + c.reason + "\n");
  }
}

// A non-blocking standard output whose reader is slow counted as lost after
// 64 KiB (status 3), and a non-blocking standard input with nothing in it yet
// as unreadable: the batch waits for either, its bytes those of ordinary pipes.
TEST(CalcOutput, NonBlockingStreamsAreWaitedFor) {
  std::string input = "id,kind,A,B,C\n";
  for (int i = 0; i < 10000; ++i) input += std::to_string(i) + ",wiener,0,1,1\n";
  for (const char* jobs : {"1", "4"}) {
    const std::vector<std::string> args{"batch", "--jobs", jobs};
    const Result plain = calc(args, input);
    ASSERT_EQ(plain.status, 0);
    ASSERT_GT(plain.out.size(), std::size_t(4) << 16);
    for (const auto& c : bcross::testing::kNonBlockingStreams) {
      const Result r = bcross::testing::run_program(BCROSS_CALC_EXE, single(args), input, nullptr,
                                                    60, c.where, c.from);
      EXPECT_EQ(r.status, 0) << jobs << " " << r.err;
      EXPECT_TRUE(r.out == plain.out) << jobs << " " << r.out.size() << " of " << plain.out.size();
      EXPECT_EQ(r.err, "");
    }
  }
}

// A batch killed by SIGTERM or SIGINT while writing to a pipe left half a
// record: now it stops reading, writes the records computed by then whole
// and ends with 128 + the signal, whether it was writing to a slow reader or
// waiting for more input, with one job or several.
TEST(CalcBatch, StopSignalLeavesWholeRecords) {
  using bcross::testing::StandardInput;
  using bcross::testing::StandardOutput;
  std::string many = "id,kind,A,B,C\n", few = many;
  for (int i = 0; i < 10000; ++i) many += std::to_string(i) + ",wiener,0,1,1\n";
  for (int i = 0; i < 20; ++i) few += std::to_string(i) + ",wiener,1,2,1\n";
  for (const char* jobs : {"1", "4"}) {
    const std::vector<std::string> args{"batch", "--jobs", jobs};
    for (const int number : {SIGTERM, SIGINT}) {
      const char* name = number == SIGTERM ? "SIGTERM" : "SIGINT";
      for (const bool writing : {true, false}) {
        const std::string& input = writing ? many : few;
        const Result plain = calc(args, input);
        ASSERT_EQ(plain.status, 0);
        // Writing: blocked on a reader that takes its time; otherwise all
        // answered, and waiting for input that does not come.
        const bcross::testing::Signal signal{number, writing ? 100000 : plain.out.size()};
        const Result r = bcross::testing::run_program(
            BCROSS_CALC_EXE, single(args), input, nullptr, 60,
            writing ? StandardOutput::kSlowNonBlocking : StandardOutput::kPipe,
            StandardInput::kPipe, &signal);
        const std::string what = std::string(jobs) + " " + name + (writing ? " writing" : "");
        EXPECT_EQ(r.status, 128 + number) << what;
        ASSERT_FALSE(r.out.empty()) << what;
        EXPECT_EQ(r.out.back(), '\n') << what;
        EXPECT_EQ(plain.out.compare(0, r.out.size(), r.out), 0) << what;
        if (!writing) {
          EXPECT_EQ(r.out.size(), plain.out.size()) << what;
        }
        const std::size_t records = lines_of(r.out).size() - 1;
        EXPECT_EQ(r.err, std::string("bcross-calc: stopped by ") + name + " after " +
                             std::to_string(records) + " requests\n")
            << what;
      }
    }
  }
}

TEST(CalcUsage, VersionIsTheProjectVersion) {
  const Result r = calc({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "bcross-calc " BCROSS_VERSION "\n");
}

// ---------------------------------------------------------------------------
// The double-precision engine: every digit of its double, Q beside P, a
// crossing-probability target.

TEST(CalcPrecise, DoubleValuesQBesidePAndCrossingTargets) {
  // P{ W(t) < 1 for 0 < t < 1 } = 2*PHI(1) - 1; the level with P = 0.9 is
  // the 0.95 quantile (mpmath, 30 digits).
  constexpr double kP = 0.682689492137085897170465091264;
  constexpr double kQ = 0.317310507862914102829534908736;
  constexpr double kLevel = 1.64485362695147271486384890799;
  const std::vector<std::string> prob{"prob", "wiener", "-A", "0",        "-B",
                                      "1",    "-C",     "1",  "--precise"};
  auto with = [](std::vector<std::string> args, std::vector<std::string> extra) {
    args.insert(args.end(), extra.begin(), extra.end());
    return calc(args);
  };
  const Result p = with(prob, {});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_NEAR(std::stod(p.out), kP, 1e-12 * kP);
  EXPECT_NE(p.out, calc({"prob", "wiener", "-A", "0", "-B", "1", "-C", "1", "--full"}).out);
  const Result q = with(prob, {"--crossing"});
  EXPECT_NEAR(std::stod(q.out), kQ, 1e-12 * kQ);
  EXPECT_EQ(with(prob, {"--format", "csv"}).out,
            "kind,A,B,C,result,crossing,error,message,reports\nwiener,0,1,1," +
                p.out.substr(0, p.out.size() - 1) + "," + q.out.substr(0, q.out.size() - 1) +
                ",,,0\n");
  for (const char* target : {"-P", "-Q"}) {
    const Result level = calc({"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", target,
                               target[1] == 'P' ? "0.9" : "0.1", "--precise"});
    ASSERT_EQ(level.status, 0) << target << level.err;
    EXPECT_NEAR(std::stod(level.out), kLevel, 1e-10 * kLevel) << target;
  }
  const Result json = calc({"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-Q", "0.1",
                            "--precise", "--format", "json"});
  EXPECT_NE(json.out.find("\"Q\":0.1,\"result\":1.64485362695147"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"crossing\":null"), std::string::npos) << json.out;

  // --crossing before the command counts for the general problem too.
  const Result general = calc({"prob", "brownian", "-A", "0", "-B", "1", "--lower", "-1,0",
                               "--upper", "1,0", "--crossing"});
  ASSERT_EQ(general.status, 0) << general.err;
  EXPECT_EQ(calc({"--crossing", "prob", "brownian", "-A", "0", "-B", "1", "--lower", "-1,0",
                  "--upper", "1,0"})
                .out,
            general.out);

  const Result batch =
      calc({"batch", "--precise"}, "kind,for,A,B,C,P\nwiener,,0,1,1,\nbridge,,0,1.5,1,\n");
  EXPECT_EQ(batch.status, 1);
  EXPECT_EQ(batch.out,
            "kind,for,A,B,C,P,result,crossing,error,message,reports\nwiener,,0,1,1,," +
                p.out.substr(0, p.out.size() - 1) + "," + q.out.substr(0, q.out.size() - 1) +
                ",,,0\nbridge,,0,1.5,1,,,,102,the window must satisfy 0 <= A <= B <= 1,0\n");
}

// ---------------------------------------------------------------------------
// The general problem in a batch: its own columns beside those of the six
// kinds, the same doubles as its commands.

// The value a command prints, without its line end.
std::string printed(const std::vector<std::string>& args) {
  const Result r = calc(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out.empty() ? "" : r.out.substr(0, r.out.size() - 1);
}

TEST(CalcBatch, GeneralRowsBesideTheSixKinds) {
  const std::string header =
      "id,kind,for,A,B,C,P,Q,lower_c,lower_d,upper_c,upper_d,drift,scale,start,end,horizon\n";
  // Each row beside the command that poses it: a column read into the wrong
  // parameter changes the value.
  struct Row {
    std::string fields;
    std::vector<std::string> command;  // empty: the row fails
  };
  const Row rows[] = {
      {"1,wiener,,0,1,1,,,,,,,,,,,",
       {"prob", "wiener", "-A", "0", "-B", "1", "-C", "1", "--precise"}},
      {"2,brownian,,0.5,inf,,,,-1,-0.25,2,0.5,0.25,1.5,0.1,,",
       {"prob", "brownian", "-A", "0.5", "-B", "inf", "--lower=-1,-0.25", "--upper", "2,0.5",
        "--drift", "0.25", "--scale", "1.5", "--start", "0.1"}},
      {"3,pinned,,0.5,1.5,,,,-1,0.1,2,,,1.5,0.2,0.5,2",
       {"prob", "pinned", "-A", "0.5", "-B", "1.5", "--lower=-1,0.1", "--upper", "2", "--scale",
        "1.5", "--start", "0.2", "--end", "0.5", "--horizon", "2"}},
      // the upper line is there because the solve finds its intercept
      {"4,brownian,upper-c,0,1,,0.5,,,,,,,,,,",
       {"solve", "brownian", "--for", "upper-c", "-A", "0", "-B", "1", "--upper=,0", "-P", "0.5"}},
      {"5,pinned,lower_d,0,1,,,0.25,-1,,1,,,,,0.3,",
       {"solve", "pinned", "--for", "lower-d", "-A", "0", "-B", "1", "--lower=-1,", "--upper", "1",
        "--end", "0.3", "-Q", "0.25"}},
      {"6,pinned,,0,2,,,,,,1,,,,,,", {}},  // the window beyond the horizon: 103
      {"7,wiener,C,0,1,,,0.1,,,,,,,,,",
       {"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-Q", "0.1", "--precise"}},
  };
  std::string input = header;
  for (const Row& row : rows) input += row.fields + "\n";

  const Result csv = calc({"batch", "--precise"}, input);
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(csv.err, "bcross-calc: 1 of 7 requests failed, the first on line 7\n");
  std::string expected =
      header.substr(0, header.size() - 1) + ",result,crossing,error,message,reports\n";
  for (const Row& row : rows) {
    expected += row.fields + ",";
    if (row.command.empty()) {
      expected += ",,103,the window must satisfy 0 <= A <= B <= T,0\n";
      continue;
    }
    expected += printed(row.command) + ",";
    if (row.command[0] == "prob") {  // Q beside P
      std::vector<std::string> q = row.command;
      q.push_back("--crossing");
      expected += printed(q);
    }
    expected += ",,,0\n";
  }
  EXPECT_EQ(csv.out, expected);

  // Without --precise the six kinds keep their six decimals, the general
  // problem its doubles, and there is no crossing column.
  const Result single = calc({"batch"}, header + rows[0].fields + "\n" + rows[1].fields + "\n");
  EXPECT_EQ(single.status, 0) << single.err;
  EXPECT_EQ(single.out, header.substr(0, header.size() - 1) + ",result,error,message,reports\n" +
                            rows[0].fields + ",0.682690,,,0\n" + rows[1].fields + "," +
                            printed(rows[1].command) + ",,,0\n");

  // --kind stands in for the kind column: the bridge over [0, 1] below 1 is 1 - exp(-2).
  const Result pinned = calc({"batch", "--kind", "pinned"}, "A,B,upper_c\n0,1,1\n");
  EXPECT_EQ(pinned.out,
            "A,B,upper_c,result,crossing,error,message,reports\n0,1,1,0.8646647167633873,"
            "0.1353352832366127,,,0\n");

  const Result json = calc({"batch", "--precise", "--format", "json", "--jobs", "2"}, input);
  EXPECT_EQ(json.status, 1);
  const std::vector<std::string> records = lines_of(json.out);
  ASSERT_EQ(records.size(), std::size(rows)) << json.out;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const nlohmann::json record = nlohmann::json::parse(records[i]);
    EXPECT_EQ(record["line"], i + 2);
    if (rows[i].command.empty()) {
      EXPECT_EQ(record["result"], nullptr);
      EXPECT_EQ(record["error"], 103);
    } else {
      EXPECT_EQ(record["result"].get<double>(), std::stod(printed(rows[i].command))) << i;
      EXPECT_EQ(record["crossing"].is_null(), rows[i].command[0] == "solve") << i;
      EXPECT_EQ(record["error"], nullptr);
    }
  }
}

TEST(CalcBatch, UnreadableGeneralRowsSayWhy) {
  struct Case {
    const char* fields;  // kind,for,A,B,P,Q,lower_c,lower_d,upper_c,end
    const char* problem;
  };
  const Case cases[] = {
      {"brownian,,0,1,,,,0.5,,", "lower_c is missing (lower_d is given)"},
      {"pinned,,0,1,,,,,,", "a line is needed: lower_c or upper_c"},
      {"pinned,,0,inf,,,,,1,", "B: 'inf' is not a number"},  // only the motion runs for ever
      {"pinned,,0,1,,,,,1,x", "end: 'x' is not a number"},
      {"brownian,,,1,,,,,1,", "A is missing"},
      {"pinned,drift,0,1,0.5,,,,1,",
       "'drift' is not one of lower-c, lower-d, upper-c, upper-d, A or B"},
      {"brownian,upper-c,0,1,0.5,0.5,,,,", "give one of P and Q"},
      {"brownian,upper-d,0,1,,,,,2,", "P (or Q) is missing"},
      {"brownian,lower-c,0,1,,1.5,,,1,", "Q must lie in [0, 1]"},
      // the six kinds take Q as a target too, on the double-precision engine
      {"wiener,C,0,1,,0.1,,,,", "Q needs the double-precision engine (not --engine single)"},
      {"wiener,C,0,1,0.9,0.1,,,,", "give one of P and Q"},
  };
  std::string input = "kind,for,A,B,P,Q,lower_c,lower_d,upper_c,end\n";
  for (const Case& c : cases) input += std::string(c.fields) + "\n";
  std::string expected =
      "kind,for,A,B,P,Q,lower_c,lower_d,upper_c,end,result,error,message,reports\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string message = "line " + std::to_string(i + 2) + ": " + cases[i].problem;
    expected += std::string(cases[i].fields) + ",,input," +
                (message.find(',') == std::string::npos ? message : "\"" + message + "\"") + ",0\n";
  }
  const Result r = calc({"batch"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected);
}

// ---------------------------------------------------------------------------
// Usage errors: exit status 2, a message naming what is wrong, nothing on the
// standard output.

TEST(CalcUsage, BadCommandLinesAreRejected) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "a command is needed: prob, solve or batch"},
      {{"prob", "wien", "-A", "1", "-B", "2", "-C", "1"},
       "unknown kind 'wien' (kinds: wiener, wiener2, line, line2, bridge, bridge2, brownian, "
       "pinned, passage, ddm, curve)"},
      {{"prob"},
       "prob needs a kind: wiener, wiener2, line, line2, bridge, bridge2, brownian, pinned, "
       "passage, ddm, curve\n"},
      {{"prob", "wiener", "-A", "1", "-B", "2"}, "-C is required"},
      {{"prob", "wiener", "-A", "1", "-B", "2", "-C", "x1"}, "-C: 'x1' is not a number"},
      {{"prob", "wiener", "-A", "1", "-B", "2", "-C", "nan"}, "-C: 'nan' is not a number"},
      // Beyond the range of REAL: no longer read as an infinite level.
      {{"prob", "wiener", "-A", "1", "-B", "2", "-C", "1e39"},
       "-C: '1e39' is beyond the single-precision range"},
      {{"prob", "wiener", "-A", "1", "-B", "2", "-C", "-1e39"}, "-C: '-1e39' is beyond"},
      {{"prob", "line", "-A", "0", "-B", "1", "-C", "1", "-D", "00000000001e99999"},
       "-D: '00000000001e99999' is beyond"},
      // CLI11's own findings, said as the calculator's messages are
      {{"prob", "wiener", "-A", "1", "-B", "2", "-C", "1", "-D", "1"},
       "bcross-calc: -D is not an option of prob wiener\n"},
      {{"prob", "wiener", "-A", "1", "-B", "2", "-C", "1", "1"},
       "bcross-calc: '1' stands where an option is expected (a value follows its option)\n"},
      {{"prob", "wiener", "-B", "2", "-C", "1", "-A"}, "bcross-calc: -A needs a value\n"},
      {{"batch", "--jobs", "0"},
       "bcross-calc: --jobs must be a whole number from 1 to 1024, not 0\n"},
      {{"solve", "wiener", "--for", "C", "--for", "A", "-B", "1", "-P", "0.5"},
       "bcross-calc: --for is given more than once\n"},
      {{"solve", "wiener", "--for", "D", "-A", "0", "-B", "1", "-P", "0.5"},
       "bcross-calc: --for must be one of C, A, B, not 'D'\n"},
      {{"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-P", "1.5"},
       "-P must lie in [0, 1]"},
      {{"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-P", "-0.1"},
       "-P must lie in [0, 1]"},
      {{"solve", "wiener", "--for", "C", "-A", "0", "-P", "0.5"}, "-B is required for --for C"},
      {{"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-C", "1", "-P", "0.5"},
       "-C is what --for C finds"},
      {{"solve", "line", "--for", "A", "-B", "1", "-C", "1", "-D", "1", "-P", "0.5"},
       "line cannot be solved for A by the single-precision engine (only for C or D)"},
      {{"solve", "wiener", "-A", "0", "-B", "1", "-P", "0.5"}, "--for is required"},
      {{"prob", "wiener", "-A", "1", "-B", "2", "-C", "1", "--format", "xml"},
       "bcross-calc: --format must be one of plain, csv, json, not 'xml'\n"},
      {{"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-Q", "0.5"},
       "-Q needs the double-precision engine (not --engine single)"},
      {{"prob", "wiener", "-A", "0", "-B", "1", "-C", "1", "--crossing"},
       "--crossing needs the double-precision engine (not --engine single)"},
      {{"solve", "wiener", "--for", "C", "-A", "0", "-B", "1"}, "-P or -Q is required"},
      {{"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-P", "0.5", "-Q", "0.5",
        "--precise"},
       "bcross-calc: give one of -P and -Q, not both\n"},
      {{"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-Q", "1.5", "--precise"},
       "-Q must lie in [0, 1]"},
  };
  for (const Case& c : cases) {
    const Result r = calc(c.args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << line << "\n" << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << line << "\n" << r.err;
  }
}

TEST(CalcUsage, EverySubcommandHasHelp) {
  const std::vector<std::vector<std::string>> commands = {
      {"--help"},          {"prob", "--help"},          {"solve", "--help"},
      {"batch", "--help"}, {"prob", "line2", "--help"}, {"solve", "bridge", "--help"}};
  for (const auto& args : commands) {
    const Result r = calc(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
  }
  EXPECT_NE(calc({"prob", "line2", "--help"}).out.find("-D"), std::string::npos);
  EXPECT_NE(calc({"solve", "--help"}).out.find("--for C: -A -B -D"), std::string::npos);
}

// The help texts name every kind of the library's table, and each solve
// help offers exactly the unknowns the double-precision engine solves for.
TEST(CalcUsage, TheHelpNamesTheTablesKindsAndUnknowns) {
  const std::string top = calc({"--help"}).out, prob = calc({"prob", "--help"}).out,
                    help = calc({"solve", "--help"}).out;
  const std::string solve = help.substr(help.find("Problems"));
  for (const bcross::KindEntry& k : bcross::kKindTable) {
    EXPECT_NE(top.find(k.name), std::string::npos) << k.name;
    EXPECT_NE(prob.find("\n  " + std::string(k.name) + " "), std::string::npos) << k.name;
    const std::string own = calc({"solve", k.name, "--help"}).out;
    for (const char* u : {"C", "A", "B", "D", "lower-c", "upper-d", "drift"}) {
      const bool offered = bcross::list_holds(k.precise_unknowns, u);
      const std::string shown = k.general ? std::string(u) : "--for " + std::string(u) + ":";
      const std::string line = solve.substr(solve.find("\n  " + std::string(k.name) + " "));
      EXPECT_EQ(line.substr(0, line.find('\n', 1)).find(shown) != std::string::npos, offered)
          << k.name << " " << u;
    }
    // a general command's own help: its --for offers drift only where the table does
    if (k.general) {
      EXPECT_EQ(own.find("drift") != std::string::npos,
                bcross::list_holds(k.precise_unknowns, "drift"))
          << k.name;
    }
  }
}

}  // namespace
