#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "console/records.h"

namespace bcross::fields {
namespace {

struct IntegerCase {
  const char* line;
  int width;
  int failure;
  int value;
};

TEST(IntegerField, ConvertsOrFails) {
  const IntegerCase cases[] = {
      {"", 1, 0, 0},      {" ", 1, 0, 0},    {"\t", 1, 0, 0},    {"7", 1, 0, 7},
      {"12", 1, 0, 1},    {"5xyz", 1, 0, 5}, {" 1", 1, 0, 0},    {"-", 1, 2530, 0},
      {"+", 1, 2530, 0},  {"x", 1, 2514, 0}, {"y", 1, 2514, 0},  {".", 1, 2514, 0},
      {"10", 2, 0, 10},   {" 9", 2, 0, 9},   {"9 ", 2, 0, 9},    {"1\t", 2, 0, 1},
      {"-5", 2, 0, -5},   {"+7", 2, 0, 7},   {" -", 2, 2530, 0}, {"-x", 2, 2514, 0},
      {"-", 2, 2514, 0},  {"3x", 2, 0, 3},   {"123", 2, 0, 12},  {"", 2, 0, 0},
      {"x1", 2, 2514, 0}, {"\t\t", 2, 0, 0},
  };
  for (const auto& c : cases) {
    INTEGER value = -99;
    EXPECT_EQ(parse_integer(c.line, c.width, value), c.failure) << '"' << c.line << '"';
    if (c.failure == 0) {
      EXPECT_EQ(value, c.value) << '"' << c.line << '"';
    }
  }
}

struct RealCase {
  const char* line;
  int failure;
  float value;
};

TEST(RealField, ConvertsOrFails) {
  const float inf = std::numeric_limits<float>::infinity();
  const RealCase cases[] = {
      {"", 0, 0.0f},
      {"     ", 0, 0.0f},
      {"0.5", 0, 0.5f},
      {"2", 0, 2.0f},
      {".25", 0, 0.25f},
      {"-1.5E-3", 0, -0.0015f},
      {"3D2", 0, 300.0f},
      {"3d2", 0, 300.0f},
      {"3e2", 0, 300.0f},
      {"1 0 2", 0, 102.0f},
      {"1\t0\t2", 0, 102.0f},
      {"1.5-3", 0, 0.0015f},  // a sign alone marks the exponent
      {"1.5+3", 0, 1500.0f},
      {"2E - 1", 0, 0.2f},  // blanks between the letter and the digits
      {"123456789012", 0, 123456789012.0f},
      {"1234567890129", 0, 123456789012.0f},  // the 13th character is ignored
      {"            9", 0, 0.0f},
      {"5.", 0, 5.0f},
      {"+.5", 0, 0.5f},
      {"0.1", 0, 0.1f},  // correctly rounded
      {"1.959964", 0, 1.959964f},
      {"1E39", 0, inf},
      {"-1E39", 0, -inf},
      {"1E-50", 0, 0.0f},
      {"1E32767", 0, inf},
      {"1E-32768", 0, 0.0f},
      {"1E40000", 2519, 0},    // the exponent itself is out of range
      {".1E-32768", 4000, 0},  // the point moves the power of ten out of range
      {"10E32767", 0, inf},
      {"1E", 2519, 0},
      {"1E+", 2519, 0},
      {"1-", 2519, 0},
      {"1.2.3", 2519, 0},
      {"abc", 2519, 0},
      {"1,5", 2519, 0},
      {"1E5x", 2519, 0},
      {"--1", 0, 0.0f},  // a sign, no digits, and the exponent -1
  };
  for (const auto& c : cases) {
    float value = -99.0f;
    EXPECT_EQ(parse_real(c.line, value), c.failure) << '"' << c.line << '"';
    if (c.failure == 0) {
      EXPECT_EQ(value, c.value) << '"' << c.line << '"';
    }
  }
}

TEST(RealField, NegativeZeroKeepsItsSign) {
  float value = 1.0f;
  ASSERT_EQ(parse_real("-0.0", value), 0);
  EXPECT_EQ(value, 0.0f);
  EXPECT_TRUE(std::signbit(value));
}

// The decimal is rounded once, to nearest: the halfway cases between two
// floats go to the even one, and one digit past the halfway point goes up.
TEST(RealField, RoundsCorrectlyAtTies) {
  float value = 0;
  ASSERT_EQ(parse_real("16777217", value), 0);  // 2^24 + 1: halfway
  EXPECT_EQ(value, 16777216.0f);
  ASSERT_EQ(parse_real("16777219", value), 0);
  EXPECT_EQ(value, 16777220.0f);
  ASSERT_EQ(parse_real("16777217.01", value), 0);
  EXPECT_EQ(value, 16777218.0f);
}

TEST(CharacterField, FirstCharacterOrBlank) {
  EXPECT_EQ(parse_character(""), ' ');
  EXPECT_EQ(parse_character("y"), 'y');
  EXPECT_EQ(parse_character("Yes"), 'Y');
  EXPECT_EQ(parse_character(" Y"), ' ');
}

TEST(IntegerOutput, RightAlignedOrAsterisks) {
  EXPECT_EQ(format_integer(101, 3), "101");
  EXPECT_EQ(format_integer(7, 3), "  7");
  EXPECT_EQ(format_integer(-1, 3), " -1");
  EXPECT_EQ(format_integer(-99, 3), "-99");
  EXPECT_EQ(format_integer(-100, 3), "***");
  EXPECT_EQ(format_integer(1000, 3), "***");
  EXPECT_EQ(format_integer(32767, 5), "32767");
  EXPECT_EQ(format_integer(-32768, 5), "*****");
  EXPECT_EQ(format_integer(12, 5), "   12");
}

struct FixedCase {
  float value;
  const char* field;
};

TEST(FixedOutput, SixDecimalsInTwelvePositions) {
  const float inf = std::numeric_limits<float>::infinity();
  const FixedCase cases[] = {
      {0.5f, "    0.500000"},
      {-4.0e-7f, "    0.000000"},  // rounds to zero: no minus sign
      {-0.0f, "    0.000000"},
      {100000.0f, "************"},
      {99999.0f, "99999.000000"},
      {-9999.0f, "-9999.000000"},
      {-10000.0f, "************"},
      {0.0078125f, "    0.007813"},  // a tie rounds away from zero
      {-0.0078125f, "   -0.007813"},
      {0.99999952f, "    1.000000"},  // a carry into the integer part
      {99999.9921875f, "99999.992188"},
      {0.57798f, "    0.577980"},
      {1.0f, "    1.000000"},
      {-5.96046448e-8f, "    0.000000"},
      {5.0e-7f, "    0.000000"},  // the float just below 5E-7
      {5.00000058e-7f, "    0.000001"},
      {1.0e-45f, "    0.000000"},  // a subnormal
      {std::numeric_limits<float>::quiet_NaN(), "????????????"},
      {inf, "++++++++++++"},
      {-inf, "------------"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_fixed(c.value), c.field) << c.value;
}

}  // namespace
}  // namespace bcross::fields
