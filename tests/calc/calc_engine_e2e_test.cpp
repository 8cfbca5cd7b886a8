// bcross-calc with and without the single-precision engine: where the build
// has it (x86-64), a request without --precise is answered by it; where it has
// not (BCROSS_SINGLE 0, e.g. arm64), the same request is a usage error naming
// --precise, and --precise answers as everywhere.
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
    "use --precise\n";

struct Case {
  std::vector<std::string> args;
  std::string input;
  std::string single_out;  // with the single engine
  std::string help;        // without it: the command of the usage error's hint
};

TEST(CalcEngines, SingleEngineRequestsAndTheirAbsence) {
  const Case cases[] = {
      {{"prob", "wiener", "-A", "1", "-B", "2", "-C", "1"}, "", "0.577980\n", "prob wiener "},
      {{"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-P", "0.5"},
       "",
       "0.674490\n",
       "solve wiener "},
      {{"batch"},
       "kind,A,B,C\nwiener,1,2,1\n",
       "kind,A,B,C,result,error,message,reports\nwiener,1,2,1,0.577980,,,0\n",
       "batch "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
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
// shortest decimal (P{ W(t) < 1 for 1 < t < 2 }).
TEST(CalcEngines, PreciseInEveryBuild) {
  const auto r = calc({"--precise", "prob", "wiener", "-A", "1", "-B", "2", "-C", "1"});
  EXPECT_EQ(r.out, "0.5779799696073724\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
