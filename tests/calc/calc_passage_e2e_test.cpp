// bcross-calc's passage and ddm commands end to end: standard output,
// standard error and exit status of values with closed forms or exact
// tables, the record formats, and the usage and computation errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/process.h"

namespace {

// The input defaults to empty for prob requests; the batch test passes its rows through it.
bcross::testing::Outcome calc(const std::vector<std::string>& args, const std::string& input = "") {
  return bcross::testing::run_program(BCROSS_CALC_EXE, args, input);
}

// out and err are compared as whole strings, so a changed digit, field or line break in either one
// fails the row.
struct Case {
  std::vector<std::string> args;
  std::string out, err;
  int status;
};

// Covers both commands in plain, CSV and JSON form. A plain request that fails leaves standard
// output empty, but with --format csv a computation error still writes its record, with result
// empty and the number and message filled in, and repeats the message on standard error.
TEST(CalcPassage, OutputErrorsAndStatus) {
  // Standard error for 161, shared by a passage that starts outside its line and a ddm with
  // negative a. The CSV record carries the same message without the program's prefix, and in
  // quotes because it contains commas.
  const char* k161 =
      "bcross-calc: 161: a first passage needs a start strictly between the lines, and the "
      "decision model a and s positive, w in (0, 1) with w +- sw/2 inside it, t0, sv, sw and st0 "
      "not negative, every value finite and no time NaN\n";
  // The log-density row can be checked by hand: the upper boundary is 2 * (1 - 0.5) = 1 away, so
  // the leading term is -1/(2 * 0.002) - ln(2 pi * 0.002^3)/2 = -250 + 8.403 = -241.597. Survival
  // at t = inf is 0, since a path between two level lines leaves them sooner or later. Without
  // --of the density is computed, as the CSV record of the failing passage shows. The refusal of
  // --engine single has no branch on BCROSS_SINGLE, so the same text is expected in every build.
  const Case cases[] = {
      // the model's density (exact table: 0.672613873693...)
      {{"prob", "ddm", "-t", "0.7", "--response", "upper", "-a", "1.2", "-v", "0.8", "-w", "0.45",
        "--t0", "0.25"},
       "0.672613873692662\n",
       "",
       0},
      // far in the tail: the log-density where the density is exp(-241.6)
      {{"prob", "ddm", "-t", "0.002", "--response", "upper", "-a", "2", "-v", "0", "-w", "0.5",
        "--of", "log-density"},
       "-241.59702638557138\n",
       "",
       0},
      // P{through the lower level} with the drift 1 away from it: 1/(1 + e^2)
      {{"prob", "passage", "-t", "inf", "--side", "lower", "--lower=-1", "--upper", "1", "--drift",
        "1", "--of", "distribution"},
       "0.11920292202211757\n",
       "",
       0},
      {{"prob", "passage", "-t", "inf", "--side", "lower", "--lower=-1", "--upper", "1", "--of",
        "survival"},
       "0\n",
       "",
       0},
      {{"--format", "csv",  "prob", "ddm",          "-t",    "0.7", "--response",
        "upper",    "-a",   "1.2",  "-v",           "0.8",   "-w",  "0.45",
        "--t0",     "0.25", "--of", "distribution", "--st0", "0.1"},
       "kind,of,t,response,A,v,w,t0,sv,sw,st0,result,crossing,error,message,reports\n"
       "ddm,distribution,0.7,upper,1.2,0.8,0.45,0.25,0,0,0.1,0.45945118517323325,,,,0\n",
       "",
       0},
      // F_lower + F_upper over [0, 2] is the crossing probability 0.850405259894
      {{"--format", "json", "prob", "passage", "-t", "2", "--side", "upper", "--lower=-1",
        "--upper", "1.5,-0.25", "--drift", "0.2", "--of", "distribution"},
       "{\"kind\":\"passage\",\"of\":\"distribution\",\"t\":2,\"side\":\"upper\",\"lower_c\":-1,"
       "\"lower_d\":0,\"upper_c\":1.5,\"upper_d\":-0.25,\"drift\":0.2,\"scale\":1,\"start\":0,"
       "\"result\":0.4720290991087659,\"crossing\":null,\"error\":null,\"message\":null,"
       "\"reports\":0}\n",
       "",
       0},
      {{"--format", "csv", "prob", "passage", "-t", "1", "--side", "upper", "--upper", "1",
        "--start", "2"},
       "kind,of,t,side,lower_c,lower_d,upper_c,upper_d,drift,scale,start,result,crossing,error,"
       "message,reports\n"
       "passage,density,1,upper,,,1,0,0,1,2,,,161,\"a first passage needs a start strictly "
       "between the lines, and the decision model a and s positive, w in (0, 1) with w +- sw/2 "
       "inside it, t0, sv, sw and st0 not negative, every value finite and no time NaN\",0\n",
       k161,
       1},
      {{"prob", "ddm", "-t", "1", "--response", "upper", "-a", "-1", "-v", "0", "-w", "0.5"},
       "",
       k161,
       1},
      {{"prob", "passage", "-t", "2", "--side", "upper"},
       "",
       "bcross-calc: at least one of --lower and --upper is needed\n"
       "bcross-calc: see 'bcross-calc prob passage --help'\n",
       2},
      {{"prob", "ddm", "-t", "1", "--response", "middle", "-a", "1", "-v", "0", "-w", "0.5"},
       "",
       "bcross-calc: --response must be one of upper, lower, not 'middle'\n"
       "bcross-calc: see 'bcross-calc prob ddm --help'\n",
       2},
      {{"prob", "ddm", "-t", "x", "--response", "upper", "-a", "1", "-v", "0", "-w", "0.5"},
       "",
       "bcross-calc: -t: 'x' is not a number\n"
       "bcross-calc: see 'bcross-calc prob ddm --help'\n",
       2},
      {{"--engine", "single", "prob", "ddm", "-t", "1", "--response", "upper", "-a", "1", "-v", "0",
        "-w", "0.5"},
       "",
       "bcross-calc: the first passage has the double-precision engine only: leave out --engine "
       "single\n"
       "bcross-calc: see 'bcross-calc prob ddm --help'\n",
       2},
  };
  // EXPECT rather than ASSERT, so one run reports every row that differs.
  for (const Case& c : cases) {
    const bcross::testing::Outcome o = calc(c.args);
    std::string line;
    // The joined arguments only label a failure; the program receives them as separate strings.
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(o.out, c.out) << line;
    EXPECT_EQ(o.err, c.err) << line;
    EXPECT_EQ(o.status, c.status) << line;
  }
}

// The same requests as batch rows give the same doubles; a row that cannot
// be read gets its message, and the batch goes on.
TEST(CalcPassage, BatchRows) {
  const std::string input =
      "kind,of,t,side,response,a,v,w,t0,lower_c,upper_c,upper_d,drift\n"
      "ddm,,0.7,,upper,1.2,0.8,0.45,0.25,,,,\n"
      "passage,distribution,2,upper,,,,,,-1,1.5,-0.25,0.2\n"
      "ddm,log-density,0.002,,upper,2,0,0.5,,,,,\n"
      "passage,survival,inf,lower,,,,,,-1,1,,\n"
      "passage,,1,upper,,,,,,,,,\n"
      "ddm,cdf,1,,upper,1,0,0.5,,,,,\n"
      "ddm,,1,,upper,-1,0,0.5,,,,,\n";
  // The first three requests repeat ones from the table above, so their results must be the same
  // digits.
  const bcross::testing::Outcome o = calc({"batch"}, input);
  EXPECT_EQ(o.out,
            "kind,of,t,side,response,a,v,w,t0,lower_c,upper_c,upper_d,drift,result,crossing,error,"
            "message,reports\n"
            "ddm,,0.7,,upper,1.2,0.8,0.45,0.25,,,,,0.672613873692662,,,,0\n"
            "passage,distribution,2,upper,,,,,,-1,1.5,-0.25,0.2,0.4720290991087659,,,,0\n"
            "ddm,log-density,0.002,,upper,2,0,0.5,,,,,,-241.59702638557138,,,,0\n"
            "passage,survival,inf,lower,,,,,,-1,1,,,0,,,,0\n"
            "passage,,1,upper,,,,,,,,,,,,input,line 6: a line is needed: lower_c or upper_c,0\n"
            "ddm,cdf,1,,upper,1,0,0.5,,,,,,,,input,\"line 7: of: 'cdf' is not one of density, "
            "log-density, distribution, survival\",0\n"
            "ddm,,1,,upper,-1,0,0.5,,,,,,,,161,\"a first passage needs a start strictly between "
            "the lines, and the decision model a and s positive, w in (0, 1) with w +- sw/2 inside "
            "it, t0, sv, sw and st0 not negative, every value finite and no time NaN\",0\n");
  EXPECT_EQ(o.err, "bcross-calc: 3 of 7 requests failed, the first on line 6\n");
  // One failed row is enough for status 1, though four were answered. Unreadable rows do not make
  // it 2, the status of a wrong command line.
  EXPECT_EQ(o.status, 1);
}

}  // namespace
