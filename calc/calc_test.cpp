// The calculator's own pieces: number input as the dialogs read it, the
// output fields, the reports in one line, the requests and the CSV reader.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "calc/batch.h"

namespace bcross::calc {
namespace {

bool same_bits(REAL a, REAL b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every number the dialogs' twelve-character field holds reads as the same
// REAL here (-0 and subnormals included).
TEST(ParseNumber, AgreesWithTheDialogField) {
  const char* const table[] = {"0.5",    "2",           ".25",         "-1.5E-3",     "3D2",
                               "1e-38",  "+7.",         "0.1",         "12345678901", "  1.959964 ",
                               "\t-0",   "0.333333333", "9.999999E-1", "1.4e-45",     "7.1e-46",
                               "-7e-46", "3.40282e38",  "1e-32768",    "0.1E+05",     "-.5d-3"};
  auto check = [](const std::string& text) {
    REAL field = 0.0f;
    if (fields::parse_real(text, field) != 0 || std::isinf(field)) return;  // the dialog refuses it
    REAL value = -1.0f;
    ASSERT_EQ(parse_number(text, value), NumberStatus::kNumber) << text;
    EXPECT_TRUE(same_bits(value, field)) << text << ": " << value << " against " << field;
  };
  for (const char* text : table) check(text);
  // Random fields of up to twelve characters: digits with a point and an
  // exponent anywhere in the range.
  std::mt19937 random(15);
  for (int n = 0; n < 200000; ++n) {
    std::string text;
    if (random() % 3 == 0) text += random() % 2 ? '-' : '+';
    const int digits = 1 + static_cast<int>(random() % 9);
    const int point = static_cast<int>(random() % (digits + 2)) - 1;
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 2)
      text += (random() % 2 ? "e" : "D") + std::to_string(static_cast<int>(random() % 90) - 50);
    if (text.size() <= 12) check(text);
  }
}

// Longer than the field: the whole decimal, rounded once, as strtof does.
TEST(ParseNumber, LongNumbersAreRoundedOnce) {
  std::mt19937 random(4);
  for (int n = 0; n < 20000; ++n) {
    std::string text = "0.";
    const int digits = 13 + static_cast<int>(random() % 40);
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    text += "e" + std::to_string(static_cast<int>(random() % 76) - 40);
    REAL value = 0.0f;
    ASSERT_EQ(parse_number(text, value), NumberStatus::kNumber) << text;
    EXPECT_TRUE(same_bits(value, std::strtof(text.c_str(), nullptr))) << text;
  }
  // A halfway case decided by the 30th digit.
  REAL value = 0.0f;
  ASSERT_EQ(parse_number("1.000000059604644775390625000001", value), NumberStatus::kNumber);
  EXPECT_EQ(value, std::nextafter(1.0f, 2.0f));
  ASSERT_EQ(parse_number("1.00000000000000000000000001d0", value), NumberStatus::kNumber);
  EXPECT_EQ(value, 1.0f);
}

TEST(ParseNumber, RejectsWhatIsNotAFiniteReal) {
  struct Case {
    const char* text;
    NumberStatus status;
  };
  // The dialogs read an empty field as 0 and blanks inside a number as
  // nothing; a command line or a CSV field has no reason to.
  const Case cases[] = {
      {"", NumberStatus::kNotANumber},
      {"  ", NumberStatus::kNotANumber},
      {"x", NumberStatus::kNotANumber},
      {"1x", NumberStatus::kNotANumber},
      {"1.2.3", NumberStatus::kNotANumber},
      {"--1", NumberStatus::kNotANumber},
      {"e5", NumberStatus::kNotANumber},
      {".", NumberStatus::kNotANumber},
      {"1e", NumberStatus::kNotANumber},
      {"1e+", NumberStatus::kNotANumber},
      {"nan", NumberStatus::kNotANumber},
      {"inf", NumberStatus::kNotANumber},
      {"0x10", NumberStatus::kNotANumber},
      {"1 0", NumberStatus::kNotANumber},
      {"1.5-3", NumberStatus::kNotANumber},
      {"1E-40000", NumberStatus::kNotANumber},
      {"0e99999", NumberStatus::kNotANumber},
      {"1e39", NumberStatus::kOutOfRange},
      {"-1e39", NumberStatus::kOutOfRange},
      {"3.4028236e38", NumberStatus::kOutOfRange},
      {"1E40000", NumberStatus::kOutOfRange},
      {"00000000001e99999", NumberStatus::kOutOfRange},
      {"1000000000000000000000000000000000000000", NumberStatus::kOutOfRange},
  };
  for (const Case& c : cases) {
    REAL value = 0.0f;
    EXPECT_EQ(parse_number(c.text, value), c.status) << "'" << c.text << "'";
  }
  // Below the smallest subnormal: zero with its sign, as in the dialogs.
  REAL value = 1.0f;
  ASSERT_EQ(parse_number("-1e-50", value), NumberStatus::kNumber);
  EXPECT_TRUE(same_bits(value, -0.0f));
  ASSERT_EQ(parse_number("3.4028235e38", value), NumberStatus::kNumber);
  EXPECT_EQ(value, std::numeric_limits<REAL>::max());
}

TEST(FormatValue, SixDecimalsAsTheDialogOrEveryDigit) {
  struct Case {
    REAL value;
    const char* six;
    const char* full;
  };
  const Case cases[] = {
      {0.5f, "0.500000", "0.5"},
      {-4.0e-7f, "0.000000", "-4e-07"},
      {-0.5f, "-0.500000", "-0.5"},
      {0.1f, "0.100000", "0.1"},
      {99999.99f, "99999.992188", "99999.99"},  // the widest field
      {100000.0f, "************", "100000"},
      {std::numeric_limits<REAL>::quiet_NaN(), "????????????", "nan"},
      {-std::numeric_limits<REAL>::infinity(), "------------", "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_value(c.value, false), c.six) << c.value;
    EXPECT_EQ(format_value(c.value, true), c.full) << c.value;
  }
  // The full form reads back as the same REAL.
  const REAL third = 1.0f / 3.0f;
  REAL back = 0.0f;
  ASSERT_EQ(parse_number(format_value(third, true), back), NumberStatus::kNumber);
  EXPECT_EQ(back, third);
  EXPECT_TRUE(is_json_number("-4e-07"));
  EXPECT_FALSE(is_json_number("************"));
  EXPECT_FALSE(is_json_number(".5"));
}

TEST(Reports, OneLineEach) {
  std::string line;
  append_one_line(line,
                  "\r\nError in EXP       Error number 1008\r\nCalled at WPAS0B   + 0x00003\r\n"
                  "Called at WWAS     + 0x00003\r\n");
  EXPECT_EQ(line,
            "Error in EXP Error number 1008; Called at WPAS0B + 0x00003; Called at WWAS + 0x00003");
  EXPECT_EQ(json_string("a\"\xff"), "\"a\\\"\xef\xbf\xbd\"");  // an invalid byte replaced
}

// The progress line's text: the input's share and the time left where its
// size is known, from the bytes read so far at their rate.
TEST(ProgressLine, SaysWhatIsDoneAndWhatIsLeft) {
  struct Case {
    long done;
    long long at, total;
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {1, 0, 0, 0.0, "bcross-calc: 1 request, 0:00 elapsed"},
      {1000, 5000, 0, 2.0, "bcross-calc: 1000 requests, 500/s, 0:02 elapsed"},
      {1000, 2500, 10000, 2.0,
       "bcross-calc: 1000 requests, 25% read, 500/s, 0:02 elapsed, 0:06 left"},
      {40000, 10000, 10000, 61.4, "bcross-calc: 40000 requests, 100% read, 651/s, 1:01 elapsed"},
      {7, 1, 3, 3725.0,
       "bcross-calc: 7 requests, 33% read, 532.1 s each, 1:02:05 elapsed, 2:04:10 left"},
      {5, 0, 0, 2.0, "bcross-calc: 5 requests, 2.5/s, 0:02 elapsed"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressLine::text(c.done, c.at, c.total, c.seconds), c.text) << c.text;
}

TEST(MakeRequest, ReadsOnlyWhatTheRequestNeeds) {
  Request r;
  ParameterTexts texts = {"", "2", "1", "junk", "0.25"};
  // A solve for A reads B, C and P; the D it does not use may be anything.
  EXPECT_EQ(make_request(*find_kind("wiener"), 'A', texts, "-", r), "");
  EXPECT_EQ(r.B, 2.0f);
  EXPECT_EQ(r.C, 1.0f);
  EXPECT_EQ(r.P, 0.25f);
  EXPECT_EQ(make_request(*find_kind("wiener"), 'B', texts, "-", r), "-A is missing");
  EXPECT_EQ(make_request(*find_kind("line"), 'C', texts, "", r), "A is missing");
  texts[0] = "0";
  EXPECT_EQ(make_request(*find_kind("line"), 'C', texts, "", r), "D: 'junk' is not a number");
  texts[3] = "-1e39";
  EXPECT_EQ(make_request(*find_kind("line"), 'C', texts, "-", r),
            "-D: '-1e39' is beyond the single-precision range (largest 3.4028235e38)");
  EXPECT_EQ(make_request(*find_kind("bridge"), 'D', texts, "", r),
            "bridge cannot be solved for D (only for C, A or B)");
  EXPECT_EQ(inputs(Kind::line2, 0), "ABCD");
  EXPECT_EQ(inputs(Kind::bridge, 'B'), "ACP");
}

// ---------------------------------------------------------------------------
// The CSV reader.

// What the reader gives for `input`: a line per record ("line 3: a|b" or
// "line 3: !problem"), and "failure: ..." where it stopped.
std::string records_of(const std::string& input) {
  const int fd = memfd_create("csv", 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  lseek(fd, 0, SEEK_SET);
  std::string seen;
  {
    CsvReader reader(fd, [] {});
    Record record;
    while (reader.next(record)) {
      seen += "line " + std::to_string(record.line) + ": ";
      if (!record.problem.empty()) seen += "!" + record.problem;
      for (std::size_t i = 0; i < record.size(); ++i)
        seen += (i ? "|" : "") + std::string(record.field(i));
      seen += "\n";
    }
    if (!reader.failure().empty()) seen += "failure: " + reader.failure() + "\n";
  }
  close(fd);
  return seen;
}

TEST(CsvReader, LineEndsQuotesAndBlankLines) {
  struct Case {
    const char* what;
    std::string input;
    std::string records;
  };
  const Case cases[] = {
      {"an empty first name", ",kind,A\n0,wiener,1\n", "line 1: |kind|A\nline 2: 0|wiener|1\n"},
      {"CR alone", "a,b\r1,2\r3,4", "line 1: a|b\nline 2: 1|2\nline 3: 3|4\n"},
      {"CR LF and blank lines", "a,b\r\n\r\n  \r\n1,2\r\n\n3,4\r\n",
       "line 1: a|b\nline 4: 1|2\nline 6: 3|4\n"},
      {"quotes, commas and line ends inside", "a,b\n\"x\ny\",\"say \"\"hi\"\", \"\n\"1,5\",\"\"\n",
       "line 1: a|b\nline 2: x\ny|say \"hi\", \nline 4: 1,5|\n"},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "a,b\n1,2\n",
       "line 1: a|b\nline 2: 1|2\n"},
      {"blanks around fields", " a ,\tb\n 1 , \" 2 \"\n", "line 1: a|b\nline 2: 1| 2 \n"},
      {"a stray quote, then on", "a,b\n1\"2,3\n4,5\n",
       "line 1: a|b\nline 2: !a quote inside an unquoted field, or text after a closing quote\n"
       "line 3: 4|5\n"},
      {"text after a closing quote", "a,b\n\"1\"x,3\n4,5\n",
       "line 1: a|b\nline 2: !a quote inside an unquoted field, or text after a closing quote\n"
       "line 3: 4|5\n"},
      {"a quote left open: the lines after the first are read again", "a,b\n1,\"2\n3,4\n",
       "line 1: a|b\nline 2: !a quoted field has no closing quote\nline 3: 3|4\n"},
      {"a quote closed on a later line, text after it", "a,b\r\n\"x\r\ny\"z,1\r\n3,4\r\n",
       "line 1: a|b\nline 2: !a quote inside an unquoted field, or text after a closing quote\n"
       "line 3: !a quote inside an unquoted field, or text after a closing quote\n"
       "line 4: 3|4\n"},
      {"a quote left open, CR alone", "a,b\r1,\"2\r\r3,4",
       "line 1: a|b\nline 2: !a quoted field has no closing quote\nline 4: 3|4\n"},
      {"empty input", "", ""},
      {"NUL bytes are text", std::string("a\0b,c\n", 6), std::string("line 1: a\0b|c\n", 14)},
  };
  for (const Case& c : cases) EXPECT_EQ(records_of(c.input), c.records) << c.what;
}

TEST(CsvReader, LimitsHoldWhileReading) {
  const std::string limit = std::to_string(kMaxRecord);
  // At the limit exactly, then one character more.
  EXPECT_EQ(records_of(std::string(kMaxRecord, 'x') + "\n" + std::string(kMaxRecord + 1, 'y') +
                       "\n1,2\n"),
            "line 1: " + std::string(kMaxRecord, 'x') + "\nline 2: !the record is longer than " +
                limit + " characters\nline 3: 1|2\n");
  // A quoted field that never closes stops at the limit too, and the batch
  // goes on at the line after the record's first.
  std::string open_quote = "a\n\"";
  for (int i = 0; i < 1000; ++i) open_quote += "0123456789\n";
  const std::string rest = records_of(open_quote);
  const std::string problem =
      "line 1: a\nline 2: !the record is longer than " + limit + " characters\n";
  EXPECT_EQ(rest.substr(0, problem.size()), problem);
  EXPECT_NE(rest.find("line 1001: 0123456789\n"), std::string::npos)
      << rest.substr(problem.size(), 40);
  // No line end at all: the record at the limit, then the end of the search.
  EXPECT_EQ(records_of("a\n" + std::string(2 * kMaxSkip, '\0')),
            "line 1: a\nline 2: !the record is longer than " + limit +
                " characters\nfailure: no line end within " + std::to_string(kMaxSkip) +
                " bytes after the over-long record of line 2\n");
}

// A stray opening quote takes the lines after it into its field, up to the
// length limit or the end of the input: the record is one error for its first
// line, and every line after it is read again, also where the record spans
// two reads of the input (at 64 KiB) and with CR LF line ends.
TEST(CsvReader, StrayQuoteCostsItsOwnLineOnly) {
  const std::string limit = std::to_string(kMaxRecord);
  for (const std::string end : {"\n", "\r\n"}) {
    for (const long before : {0L, 15000L}) {
      for (const long after : {10L, 3000L}) {  // the end of the input, or the limit
        std::string input = "a,b" + end, expected = "line 1: a|b\n";
        long line = 1;
        for (long i = 0; i < before; ++i, ++line) {
          input += "1,2" + end;
          expected += "line " + std::to_string(line + 1) + ": 1|2\n";
        }
        input += "\"x,1" + end;
        expected += "line " + std::to_string(++line) + ": !" +
                    (after < 1000 ? std::string("a quoted field has no closing quote")
                                  : "the record is longer than " + limit + " characters") +
                    "\n";
        for (long i = 0; i < after; ++i) {
          input += "3," + std::to_string(i) + end;
          expected += "line " + std::to_string(++line) + ": 3|" + std::to_string(i) + "\n";
        }
        EXPECT_TRUE(records_of(input) == expected) << end.size() << " " << before << " " << after;
      }
    }
  }
}

// A CR at the end of one read and its LF at the start of the next are one
// line end.
TEST(CsvReader, CrLfAcrossReads) {
  std::string input = "a,b\r\n";
  long line = 1;
  for (; input.size() < 65535 - 20; ++line) input += "1,2\r\n";
  const std::size_t length = 65535 - input.size();  // the record before the CR at byte 65535
  input += std::string(length - 2, 'x') + ",y\r\n3,4\r\n";
  const std::string records = records_of(input);
  const std::string tail = "line " + std::to_string(line + 1) + ": " +
                           std::string(length - 2, 'x') + "|y\nline " + std::to_string(line + 2) +
                           ": 3|4\n";
  ASSERT_GE(records.size(), tail.size());
  EXPECT_EQ(records.substr(records.size() - tail.size()), tail);
}

}  // namespace
}  // namespace bcross::calc
