// bcross-calc's records: a request of prob or solve is written as the record
// of a batch of one (the same header and line as `batch` writes for the same
// fields, every kind, CSV and JSON), and a batch of a header alone writes its
// header.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/process.h"

namespace {

bcross::testing::Outcome calc(const std::vector<std::string>& args, const std::string& input = "") {
  return bcross::testing::run_program(BCROSS_CALC_EXE, args, input);
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.begin(), more.begin(), more.end());
  return args;
}

// A field's text as a command line's record gives it: null where empty, a
// number where it is one, a string otherwise.
nlohmann::ordered_json as_typed(const std::string& text) {
  if (text.empty()) return nullptr;
  const auto number = nlohmann::ordered_json::parse(text, nullptr, false);
  return number.is_number() ? number : nlohmann::ordered_json(text);
}

struct Case {
  std::vector<std::string> command;
  std::string batch;  // the same request as a batch's input
  int status;
};

const Case kCases[] = {
    {{"prob", "wiener", "-A", "1", "-B", "2", "-C", "1"}, "kind,A,B,C\nwiener,1,2,1\n", 0},
    {{"prob", "line2", "-A", "0", "-B", "1", "-C", "1", "-D", "0.5"},
     "kind,A,B,C,D\nline2,0,1,1,0.5\n",
     0},
    {{"solve", "line", "--for", "d", "-A", "0", "-B", "1", "-C", "1", "-P", "0.5"},
     "kind,for,A,B,C,P\nline,D,0,1,1,0.5\n",
     0},
    {{"solve", "wiener", "--for", "C", "-A", "0", "-B", "1", "-Q", "0.1"},
     "kind,for,A,B,Q\nwiener,C,0,1,0.1\n",
     0},
    {{"prob", "bridge", "-A", "0", "-B", "1.5", "-C", "1"}, "kind,A,B,C\nbridge,0,1.5,1\n", 1},
    {{"prob", "pinned", "-A", "0", "-B", "1", "--lower=-1", "--upper", "1,0.5"},
     "kind,A,B,lower_c,lower_d,upper_c,upper_d,scale,start,end,horizon\n"
     "pinned,0,1,-1,0,1,0.5,1,0,0,1\n",
     0},
    {{"solve", "brownian", "--for", "upper-c", "-A", "0", "-B", "1", "--upper=,0", "-P", "0.5"},
     "kind,for,A,B,lower_c,lower_d,upper_c,upper_d,drift,scale,start,P\n"
     "brownian,upper-c,0,1,,,,0,0,1,0,0.5\n",
     0},
};

TEST(CalcRecords, ACommandLineIsABatchOfOne) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.batch);
    const auto csv = calc(with(c.command, {"--format", "csv"}));
    const auto batch = calc({"batch", "--jobs", "1"}, c.batch);
    EXPECT_EQ(csv.out, batch.out);
    EXPECT_EQ(csv.status, c.status);
    EXPECT_EQ(batch.status, c.status);
    // JSON: the request's fields at the top instead of under "input", the
    // answer's keys and values those of the batch.
    const auto json = calc(with(c.command, {"--format", "json"}));
    nlohmann::ordered_json one = nlohmann::ordered_json::parse(json.out);
    nlohmann::ordered_json of_batch =
        nlohmann::ordered_json::parse(calc({"batch", "--format", "json"}, c.batch).out);
    for (const auto& [key, value] : of_batch["input"].items()) {
      ASSERT_TRUE(one.contains(key)) << key;
      EXPECT_EQ(one[key], as_typed(value.get<std::string>())) << key;
      one.erase(key);
    }
    of_batch.erase("line");
    of_batch.erase("input");
    EXPECT_EQ(one.dump(), of_batch.dump());
  }
}

// A batch of a header and no request writes its header (a file of answers
// that can be read as any other); an empty input has no header to write.
TEST(CalcRecords, HeaderAloneIsWritten) {
  const auto header = calc({"batch"}, "id,kind,A,B,C\n");
  EXPECT_EQ(header.out, "id,kind,A,B,C,result,crossing,error,message,reports\n");
  EXPECT_EQ(header.status, 0);
  EXPECT_EQ(calc({"batch", "--format", "json"}, "id,kind,A,B,C\n").out, "");
  const auto empty = calc({"batch"}, "");
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.status, 0);
}

}  // namespace
