// bcross-calc's brownian and pinned commands end to end: standard output,
// standard error and exit status of probabilities with closed forms, solves,
// the record formats, and the usage and computation errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc_cases.h"
#include "testing/process.h"

namespace {

// Requests of prob and solve carry everything in their arguments, so the program gets an empty
// standard input. The round trip below calls this; the table test hands the executable to
// expect_calc_cases instead.
bcross::testing::Outcome calc(const std::vector<std::string>& args) {
  return bcross::testing::run_program(BCROSS_CALC_EXE, args, "");
}

using Case = bcross::testing::CalcCase;

// A row holds the arguments, the exact standard output, the exact standard error and the exit
// status. Status 0 goes with an answer and an empty standard error, 1 with a numbered error of the
// computation (103, 141, 143), and 2 with a usage error, whose second line points to the --help of
// the same command. Both kinds of failure leave standard output empty here.
TEST(CalcGeneral, OutputErrorsAndStatus) {
  // Two values can be checked by hand. In the CSV row the bridge crosses -1 with probability
  // exp(-2) = 0.135335 and 1 + 0.5t with exp(-2 * 1 * 1.5) = 0.049787; the sum 0.185122 lies just
  // above the expected 0.184982 because paths that cross both lines count twice in it. In the JSON
  // row 2 Phi(c) - 1 = 0.5 gives Phi(c) = 0.75, so c = 0.674490. An infinite -B is a valid number
  // for brownian but a usage error for pinned.
  const Case cases[] = {
      // P{max of W over [0, 1] < 1} = 2 Phi(1) - 1; the bridge's crossing of 1 is exp(-2)
      {{"prob", "brownian", "-A", "0", "-B", "1", "--upper", "1"}, "0.682689492137086\n", "", 0},
      {{"prob", "pinned", "-A", "0", "-B", "1", "--upper", "1", "--crossing"},
       "0.1353352832366127\n",
       "",
       0},
      // drift -1/2 below 1 for ever: crossing exp(-1)
      {{"prob", "brownian", "-A", "0", "-B", "inf", "--upper", "1", "--drift", "-0.5",
        "--crossing"},
       "0.36787944117144233\n",
       "",
       0},
      // the start outside: exactly 0
      {{"prob", "brownian", "-A", "0", "-B", "1", "--lower", "0.5,1", "--start", "0.25"},
       "0\n",
       "",
       0},
      {{"--format", "csv", "prob", "pinned", "-A", "0", "-B", "1", "--lower=-1", "--upper",
        "1,0.5"},
       // the same schema as every record: the lines' numbers as fields of their own, Q, reports
       "kind,A,B,lower_c,lower_d,upper_c,upper_d,scale,start,end,horizon,result,crossing,error,"
       "message,reports\n"
       "pinned,0,1,-1,0,1,0.5,1,0,0,1,0.8150177591043929,0.18498224089560708,,,0\n",
       "",
       0},
      {{"--format", "json", "solve", "brownian", "--for", "upper-c", "-A", "0", "-B", "1",
        "--upper=,0", "-P", "0.5"},
       "{\"kind\":\"brownian\",\"for\":\"upper-c\",\"A\":0,\"B\":1,\"lower_c\":null,\"lower_d\":"
       "null,"
       "\"upper_c\":null,\"upper_d\":0,\"drift\":0,\"scale\":1,\"start\":0,\"P\":0.5,"
       "\"result\":0.6744897501960817,\"crossing\":null,\"error\":null,\"message\":null,"
       "\"reports\":0}\n",
       "",
       0},
      {{"prob", "pinned", "-A", "0", "-B", "2", "--upper", "1"},
       "",
       "bcross-calc: 103: the window must satisfy 0 <= A <= B <= T\n",
       1},
      {{"prob", "brownian", "-A", "0", "-B", "1", "--upper", "1", "--scale", "0"},
       "",
       "bcross-calc: 143: every value must be finite (B may be infinite for the motion) and the "
       "scale and "
       "horizon positive\n",
       1},
      {{"solve", "brownian", "--for", "drift", "-A", "0", "-B", "1", "--upper", "1", "--lower=-1",
        "-P", "0.5"},
       "",
       "bcross-calc: 141: the request is not offered by this engine\n",
       1},
      {{"prob", "brownian", "-A", "0", "-B", "1"},
       "",
       "bcross-calc: at least one of --lower and --upper is needed\n"
       "bcross-calc: see 'bcross-calc prob brownian --help'\n",
       2},
      {{"prob", "brownian", "-A", "0", "-B", "x", "--upper", "1"},
       "",
       "bcross-calc: -B: 'x' is not a number\nbcross-calc: see 'bcross-calc prob brownian "
       "--help'\n",
       2},
      {{"prob", "pinned", "-A", "0", "-B", "inf", "--upper", "1"},
       "",
       "bcross-calc: -B: 'inf' is not a number\nbcross-calc: see 'bcross-calc prob pinned "
       "--help'\n",
       2},
      {{"prob", "brownian", "-A", "0", "-B", "1", "--upper", "1,x"},
       "",
       "bcross-calc: --upper must be 'c,d' or 'c' with numbers, not '1,x'\n"
       "bcross-calc: see 'bcross-calc prob brownian --help'\n",
       2},
      {{"solve", "brownian", "--for", "upper-c", "-A", "0", "-B", "1", "--upper=1,0", "-P", "0.5"},
       "",
       "bcross-calc: --upper: leave the intercept empty, the solve finds it\n"
       "bcross-calc: see 'bcross-calc solve brownian --help'\n",
       2},
      {{"solve", "brownian", "--for", "A", "-A", "0", "-B", "1", "--upper", "1", "-P", "0.9"},
       "",
       "bcross-calc: -A is what --for finds; leave it out\nbcross-calc: see 'bcross-calc solve "
       "brownian --help'\n",
       2},
      {{"solve", "pinned", "--for", "B", "-A", "0", "--upper", "1", "-P", "0.5", "-Q", "0.5"},
       "",
       "bcross-calc: give one of -P and -Q\nbcross-calc: see 'bcross-calc solve pinned --help'\n",
       2},
      {{"solve", "pinned", "--for", "B", "-A", "0", "--upper", "1", "-P", "1.5"},
       "",
       "bcross-calc: -P must lie in [0, 1]\nbcross-calc: see 'bcross-calc solve "
       "pinned --help'\n",
       2},
  };
  bcross::testing::expect_calc_cases(BCROSS_CALC_EXE, cases);
}

// Each unknown solved for gives back the probability it was solved from.
TEST(CalcGeneral, SolvesRoundTrip) {
  // The arguments shared by the four solves; the lines and -P are added per solve. They must stay
  // equal to those of the prob request below, or the solves would answer another question and the
  // expected coefficients would not come back.
  const std::vector<std::string> base = {"-A",      "0.5",  "-B",      "2",
                                         "--drift", "0.25", "--scale", "1.5"};
  // The forward step: the probability of staying between -1 - 0.25t and 2 + 0.5t over [0.5, 2].
  // All four coefficients are nonzero, and the solves recover them one at a time.
  const auto p = calc({"prob", "brownian", "-A", "0.5", "-B", "2", "--drift", "0.25", "--scale",
                       "1.5", "--lower=-1,-0.25", "--upper", "2,0.5"});
  // Stop here on failure, since every solve below needs the printed probability as its target.
  ASSERT_EQ(p.status, 0) << p.err;
  // Cuts the final newline and keeps the digits as text, so the solves get exactly what the
  // program printed, with no conversion in between.
  const std::string P = p.out.substr(0, p.out.size() - 1);
  // lower and upper are whole arguments, option name included, with the place of the unknown left
  // empty; expected is the coefficient that was blanked.
  struct Solve {
    std::string unknown, lower, upper, expected;
  };
  // In each row one coefficient is missing and the other three are those of the forward request.
  // For example \"--lower=,-0.25\" drops the intercept and must give back -1, while
  // \"--lower=-1,\" drops the slope and must give back -0.25.
  const Solve solves[] = {{"lower-c", "--lower=,-0.25", "--upper=2,0.5", "-1"},
                          {"lower-d", "--lower=-1,", "--upper=2,0.5", "-0.25"},
                          {"upper-c", "--lower=-1,-0.25", "--upper=,0.5", "2"},
                          {"upper-d", "--lower=-1,-0.25", "--upper=2,", "0.5"}};
  for (const Solve& s : solves) {
    std::vector<std::string> args = {"solve", "brownian", "--for", s.unknown};
    args.insert(args.end(), base.begin(), base.end());
    args.insert(args.end(), {s.lower, s.upper, "-P", P});
    const auto r = calc(args);
    // Checked before the output is parsed: std::stod throws on an empty string. A failure also
    // ends the test, so later unknowns are not tried.
    ASSERT_EQ(r.status, 0) << s.unknown << " " << r.err;
    // Compared within 1E-9 and not as text, because a root found from a rounded probability need
    // not be the same double. std::stod stops at the newline, so the output needs no trimming.
    EXPECT_NEAR(std::stod(r.out), std::stod(s.expected), 1E-9) << s.unknown;
  }
}

}  // namespace
