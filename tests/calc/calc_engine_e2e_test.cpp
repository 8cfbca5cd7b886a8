// bcross-calc with and without the single-precision engine: where the build
// has it (x86-64), a request with --engine single is answered by it; where it
// has not (BCROSS_SINGLE 0, e.g. arm64), the same request is a usage error,
// and the default, the double-precision engine, answers as everywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/process.h"

namespace {

bcross::testing::Outcome calc(const std::vector<std::string>& args, const std::string& input = "") {
  return bcross::testing::run_program(BCROSS_CALC_EXE, args, input);
}

constexpr const char* kNoSingle =
    "bcross-calc: this build has no single-precision engine (it needs the x87 extended format): "
    "leave out --engine single\n";

struct Case {
  std::vector<std::string> args;
  std::string input;
  std::string single_out;  // with the single engine
  std::string help;        // without it: the command of the usage error's hint
};

TEST(CalcEngines, SingleEngineRequestsAndTheirAbsence) {
  const Case cases[] = {
      {{"--engine", "single", "prob", "wiener", "-A", "1", "-B", "2", "-C", "1"},
       "",
       "0.577980\n",
       "prob wiener "},
      {{"--engine", "single", "solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-P", "0.5"},
       "",
       "0.674490\n",
       "solve wiener "},
      {{"batch", "--engine", "single"},
       "kind,A,B,C\nwiener,1,2,1\n",
       "kind,A,B,C,result,error,message,reports\nwiener,1,2,1,0.577980,,,0\n",
       "batch "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const auto r = calc(c.args, c.input);
    if (BCROSS_SINGLE) {
      EXPECT_EQ(r.out, c.single_out);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, kNoSingle + ("bcross-calc: see 'bcross-calc " + c.help + "--help'\n"));
      EXPECT_EQ(r.status, 2);
    }
  }
}

// The double-precision engine answers in every build, bit for bit the same
// shortest decimal (P{ W(t) < 1 for 1 < t < 2 }): by default, and with the
// old spelling --precise or --engine precise.
TEST(CalcEngines, PreciseInEveryBuildAndTheDefault) {
  const std::vector<std::string> request{"prob", "wiener", "-A", "1", "-B", "2", "-C", "1"};
  for (const std::vector<std::string>& engine :
       {std::vector<std::string>{}, {"--precise"}, {"--engine", "precise"}}) {
    std::vector<std::string> args = engine;
    args.insert(args.end(), request.begin(), request.end());
    const auto r = calc(args);
    EXPECT_EQ(r.out, "0.5779799696073724\n") << args.front();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
  // The tail the single engine gets wrong while saying success: the level
  // for P = 0.99999 over [0, 1] is 4.417173413... (single: 4.437500); the
  // double printed is the one whose P is nearest the target.
  const auto tail = calc({"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-P", "0.99999"});
  EXPECT_EQ(tail.out, "4.417173413470006\n");
  // The two spellings of an engine do not go together.
  const auto both =
      calc({"--precise", "--engine", "single", "prob", "wiener", "-A", "1", "-B", "2", "-C", "1"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("give one of"), std::string::npos) << both.err;
}

}  // namespace
