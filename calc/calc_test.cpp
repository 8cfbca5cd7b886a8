// The calculator's own pieces: number input as the dialogs read it, the
// output fields and the requests.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "calc/calc.h"

namespace bcross::calc {
namespace {

// Every number the dialogs' field holds reads as the same REAL here.
TEST(ParseNumber, AgreesWithTheDialogField) {
  const char* const accepted[] = {"0.5",   "2",        ".25",       "-1.5E-3",   "3D2",
                                  "1e-38", "1E39",     "+7.",       "0.1",       "12345678901",
                                  "  1.959964 ", "\t-0", "0.333333333", "9.999999E-1"};
  for (const char* text : accepted) {
    REAL field = 0.0f;
    ASSERT_EQ(fields::parse_real(text, field), 0) << text;
    const std::optional<REAL> value = parse_number(text);
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(std::memcmp(&*value, &field, sizeof field), 0) << text;  // -0 included
  }
  // Longer than the field: the whole number, rounded to REAL.
  EXPECT_EQ(parse_number("0.1000000000000001"), 0.1f);
  EXPECT_EQ(parse_number("1.00000000000000000000000001d0"), 1.0f);
}

TEST(ParseNumber, RejectsWhatIsNotANumber) {
  // The dialogs read an empty field as 0 and blanks inside a number as
  // nothing; a command line or a CSV field has no reason to.
  for (const char* text : {"", "  ", "x", "1x", "1.2.3", "--1", "e5", ".", "1e", "1e+", "nan",
                           "inf", "0x10", "1 0", "1.5-3", "1E40000"})
    EXPECT_FALSE(parse_number(text)) << "'" << text << "'";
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
      {0.1f, "0.100000", "0.1"},
      {100000.0f, "************", "100000"},
      {std::numeric_limits<REAL>::quiet_NaN(), "????????????", "nan"},
      {-std::numeric_limits<REAL>::infinity(), "------------", "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_value(c.value, false), c.six);
    EXPECT_EQ(format_value(c.value, true), c.full);
  }
  // The full form reads back as the same REAL.
  const REAL third = 1.0f / 3.0f;
  EXPECT_EQ(parse_number(format_value(third, true)), third);
  EXPECT_TRUE(is_json_number("-4e-07"));
  EXPECT_FALSE(is_json_number("************"));
  EXPECT_FALSE(is_json_number(".5"));
}

TEST(Quoting, CsvAndJsonFields) {
  EXPECT_EQ(csv_field("plain"), "plain");
  EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(json_string("a\"b\\c\n"), "\"a\\\"b\\\\c\\u000a\"");
  EXPECT_EQ(json_record({{"A", "1", true}, {"x", "1D3", true}, {"e", "", true}}),
            "{\"A\": 1, \"x\": \"1D3\", \"e\": null}\n");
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
  EXPECT_EQ(make_request(*find_kind("bridge"), 'D', texts, "", r),
            "bridge cannot be solved for D (only for C, A or B)");
  EXPECT_EQ(inputs(Kind::kLine2, 0), "ABCD");
  EXPECT_EQ(inputs(Kind::kBridge, 'B'), "ACP");
}

}  // namespace
}  // namespace bcross::calc
