// bcross-calc's `prob curve` end to end: standard output, standard error and
// exit status of boundaries given as expressions and as knot files, the
// record formats, and the usage and computation errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calc_cases.h"
#include "testing/process.h"

namespace {

namespace fs = std::filesystem;

// Knot files in a directory of their own, removed at the end.
class CalcCurve : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("calc_curve_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // two segments: the exact P is 0.59077509935764399 (precise/reference/curve_cases.h)
    write("two", "0 1.0\n0.5 0.6\n1.0 1.2\n");
    // the same table's second row, with commas, a comment and a blank line
    write("commas", "# t, b\n0,0.5\n0.25,1.5\n\n2.0,0.75  # the end\n");
    write("bad", "0 1\n0.5 x\n");
    write("short", "0 1\n0.5 1\n");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }
  fs::path dir_;
};

using Case = bcross::testing::CalcCase;

TEST_F(CalcCurve, OutputErrorsAndStatus) {
  const std::string see = "bcross-calc: see 'bcross-calc prob curve --help'\n";
  const std::string e151 =
      "bcross-calc: 151: a curved boundary needs increasing finite knots covering [0, T] or "
      "finite values, a positive finite horizon and scale, and a tolerance in [1E-12, 0.1]\n";
  const Case cases[] = {
      // a line as an expression: the straight line's own 0.8196881814042136
      {{"prob", "curve", "-B", "1", "--upper", "1 + 0.5*t"}, "0.8196881814042136\n", "", 0},
      // a band with a drift, crossing (the lines' Q is 0.7868225894513748)
      {{"prob", "curve", "-B", "2", "--upper", "1 + 0.3*t", "--lower=-1", "--drift", "0.2",
        "--crossing"},
       "0.7868225894513744\n",
       "",
       0},
      {{"prob", "curve", "-B", "1", "--upper", "1 + 0.5*sqrt(t)", "--lower", "-1 - 0.5*sqrt(t)"},
       "0.687363124007512\n",
       "",
       0},
      // knots: the exact 0.59077509935764399 and 0.46272269179754399
      {{"prob", "curve", "-B", "1", "--upper-knots", path("two")}, "0.590775099357644\n", "", 0},
      {{"prob", "curve", "-B", "2", "--upper-knots", path("commas"), "--crossing"},
       "0.4627226917975439\n",
       "",
       0},
      // the start above the boundary at 0: exactly 0
      {{"prob", "curve", "-B", "1", "--upper", "1/(t - 0.5)"}, "0\n", "", 0},
      // from time 0: the Volterra equations alone, no straight-line engine whose
      // last digits may move
      {{"--format", "csv",  "prob",    "curve",       "-A",      "0",
        "-B",       "2",    "--lower", "-1 - 0.25*t", "--upper", "1.5 + 0.5*sqrt(t)",
        "--drift",  "0.25", "--scale", "1.5",         "--start", "0.1",
        "--rtol",   "1e-6"},
       "kind,A,B,lower,upper,lower_knots,upper_knots,drift,scale,start,rtol,result,crossing,"
       "error,message,reports\n"
       "curve,0,2,-1 - 0.25*t,1.5 + 0.5*sqrt(t),,,0.25,1.5,0.1,1e-06,0.15846082489001634,"
       "0.8415391751099837,,,0\n",
       "",
       0},
      {{"--format", "json", "prob", "curve", "-B", "1", "--upper-knots", path("two")},
       "{\"kind\":\"curve\",\"A\":0,\"B\":1,\"lower\":null,\"upper\":null,\"lower_knots\":null,"
       "\"upper_knots\":\"" +
           path("two") +
           "\",\"drift\":0,\"scale\":1,\"start\":0,\"rtol\":1e-09,\"result\":0.590775099357644,"
           "\"crossing\":0.40922490064235617,\"error\":null,\"message\":null,\"reports\":0}\n",
       "",
       0},
      // errors of the computation: knots short of B, a tolerance out of range
      {{"prob", "curve", "-B", "1", "--upper-knots", path("short")}, "", e151, 1},
      {{"prob", "curve", "-B", "1", "--upper", "1", "--rtol", "0.5"}, "", e151, 1},
      {{"--format", "csv", "prob", "curve", "-B", "1", "--upper", "1", "--rtol", "0.5"},
       "kind,A,B,lower,upper,lower_knots,upper_knots,drift,scale,start,rtol,result,crossing,"
       "error,message,reports\n"
       "curve,0,1,,1,,,0,1,0,0.5,,,151,\"a curved boundary needs increasing finite knots "
       "covering [0, T] or finite values, a positive finite horizon and scale, and a tolerance "
       "in [1E-12, 0.1]\",0\n",
       e151,
       1},
      // usage errors
      {{"prob", "curve", "-B", "1", "--upper", "1 + 0.3*x"},
       "",
       "bcross-calc: --upper: at 9: unknown name 'x'\n" + see,
       2},
      {{"prob", "curve", "-B", "1"},
       "",
       "bcross-calc: a boundary is needed: --lower, --lower-knots, --upper or --upper-knots\n" +
           see,
       2},
      {{"prob", "curve", "--upper", "1"}, "", "bcross-calc: -B is required\n" + see, 2},
      {{"prob", "curve", "-B", "1", "--lower", "x + 1"},
       "",
       "bcross-calc: --lower: at 1: unknown name 'x'\n" + see,
       2},
      {{"prob", "curve", "-B", "1", "--upper-knots", path("none")},
       "",
       "bcross-calc: --upper-knots: cannot read '" + path("none") + "'\n" + see,
       2},
      {{"prob", "curve", "-B", "1", "--upper-knots", path("bad")},
       "",
       "bcross-calc: --upper-knots " + path("bad") +
           ": line 2: a knot is two numbers, 't b', not '0.5 x'\n" + see,
       2},
      {{"prob", "curve", "-B", "1", "--upper", "1", "--upper-knots", path("two")},
       "",
       "bcross-calc: give one of --upper and --upper-knots, not both\n" + see,
       2},
      {{"prob", "curve", "-B", "one", "--upper", "1"},
       "",
       "bcross-calc: -B: 'one' is not a number\n" + see,
       2},
      {{"--engine", "single", "prob", "curve", "-B", "1", "--upper", "1"},
       "",
       "bcross-calc: curved boundaries have the double-precision engine only: leave out "
       "--engine single\n" +
           see,
       2},
  };
  bcross::testing::expect_calc_cases(BCROSS_CALC_EXE, cases);
}

// solve curve: no solve in the calculator, whatever the words after it (it
// once read them as prob curve and printed P).
TEST_F(CalcCurve, NoSolve) {
  const std::string no =
      "curves have no solve in the calculator: a solve finds a parameter of a parametric "
      "boundary (the c of c*sqrt(t + 1), say), which the library's bcross::solve takes as a "
      "family of problems; prob curve gives P and Q";
  const std::string usage =
      "bcross-calc: " + no + "\nbcross-calc: see 'bcross-calc solve curve --help'\n";
  const Case cases[] = {
      {{"solve", "curve"}, "", usage, 2},
      {{"solve", "curve", "-B", "1", "--upper", "1"}, "", usage, 2},
      {{"solve", "curve", "--for", "c", "-P", "0.5", "-B", "1", "--upper", "c*sqrt(t + 1)"},
       "",
       usage,
       2},
  };
  bcross::testing::expect_calc_cases(BCROSS_CALC_EXE, cases);
  const auto r = bcross::testing::run_program(BCROSS_CALC_EXE, {"batch"},
                                              "kind,for,B,upper,P\ncurve,c,1,1,0.5\n");
  EXPECT_EQ(r.out,
            "kind,for,B,upper,P,result,crossing,error,message,reports\ncurve,c,1,1,0.5,,,input,"
            "\"line 2: " +
                no + "\",0\n");
  EXPECT_EQ(r.status, 1);
}

// Batch rows of kind curve: the same numbers as the command line, a knot
// file named by a field, and a row that cannot be read.
TEST_F(CalcCurve, BatchRows) {
  const std::string csv =
      "kind,B,upper,upper_knots,lower,drift\n"
      "curve,1,1 + 0.5*t,,,\n"
      "curve,1,," +
      path("two") +
      ",,0\n"
      "curve,1,1 + 0.5*sqrt(t),,-1 - 0.5*sqrt(t),\n"
      "curve,1,1 + x,,,\n";
  const auto r = bcross::testing::run_program(BCROSS_CALC_EXE, {"batch"}, csv);
  EXPECT_EQ(r.out,
            "kind,B,upper,upper_knots,lower,drift,result,crossing,error,message,reports\n"
            "curve,1,1 + 0.5*t,,,,0.8196881814042136,0.18031181859578643,,,0\n"
            "curve,1,," +
                path("two") +
                ",,0,0.590775099357644,0.40922490064235617,,,0\n"
                "curve,1,1 + 0.5*sqrt(t),,-1 - 0.5*sqrt(t),,0.687363124007512,"
                "0.31263687599248796,,,0\n"
                "curve,1,1 + x,,,,,,input,line 5: upper: at 5: unknown name 'x',0\n");
  EXPECT_EQ(r.err, "bcross-calc: 1 of 4 requests failed, the first on line 5\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
