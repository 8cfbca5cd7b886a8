// The console's field conversions held against the second implementations of
// reference_fields.cpp on random inputs, and the "(F12.0)" rounding against a
// table computed with exact rational arithmetic.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "console/records.h"
#include "testing/reference_fields.h"

namespace bcross {
namespace {

// BCROSS_ROBUSTNESS_SCALE multiplies the number of random cases (default 1).
int scaled(int n) {
  const char* s = std::getenv("BCROSS_ROBUSTNESS_SCALE");
  return s ? n * std::max(1, std::atoi(s)) : n;
}

std::string visible(const std::string& s) {
  std::string v;
  for (unsigned char c : s)
    v += c == '\t' ? std::string("\\t") : std::string(1, static_cast<char>(c));
  return '"' + v + '"';
}

// A random "(F12.0)" line: mostly well-formed numbers of every shape, with
// blanks and tabs strewn in, sometimes a stray character, and sometimes text
// beyond the 12th character.
class FieldMaker {
 public:
  explicit FieldMaker(std::uint64_t seed) : rng_(seed) {}

  std::string real_line() {
    std::string s;
    if (pick(3) == 0) s += "+-"[pick(2)];
    s += digits(pick(8));
    if (pick(2)) s += '.' + digits(pick(7));
    switch (pick(6)) {
      case 0: s += "EeDd"[pick(4)] + sign() + digits(1 + pick(5)); break;
      case 1: s += "+-"[pick(2)] + digits(1 + pick(3)); break;
      case 2:
        s += "Ee"[pick(2)] + sign() + std::to_string(30 + pick(20));
        break;  // near the range ends
      default: break;
    }
    for (int k = pick(4); k > 0; --k) s.insert(pick(s.size() + 1), 1, " \t"[pick(2)]);
    if (!s.empty() && pick(20) == 0) s[pick(s.size())] = ".Ex,+-a"[pick(7)];
    if (pick(4) == 0) s += std::string(12, ' ') + digits(3);
    return s;
  }

  std::string integer_line() {
    static const char alphabet[] = " \t+-0123456789x.";
    std::string s;
    for (int k = pick(4); k > 0; --k) s += alphabet[pick(sizeof alphabet - 1)];
    return s;
  }

  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  std::mt19937_64& rng() { return rng_; }

 private:
  std::string digits(std::size_t n) {
    std::string d;
    while (n-- > 0) d += static_cast<char>('0' + pick(10));
    return d;
  }
  std::string sign() { return std::string(pick(3) == 0 ? "" : pick(2) ? "+" : "-"); }
  std::mt19937_64 rng_;
};

void expect_same_real(const std::string& line) {
  REAL value = 12345.0f;
  int failure = fields::parse_real(line, value);
  reference::Converted want = reference::real_field(line);
  ASSERT_EQ(failure, want.failure) << visible(line);
  if (failure == 0) {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(float(want.value)))
        << visible(line) << " gives " << value << ", strtof " << want.value;
  }
}

TEST(RealFieldDifferential, RandomFieldsConvertAsStrtofOfTheirDigits) {
  FieldMaker make(1);
  for (int i = scaled(200000); i > 0; --i)
    ASSERT_NO_FATAL_FAILURE(expect_same_real(make.real_line()));
}

struct ExactCase {
  const char* field;
  std::uint32_t bits;
};

// The REAL nearest to the decimal, found with exact fractions: the midpoints
// between floats, the overflow threshold and the subnormal range.
TEST(RealFieldDifferential, CorrectlyRoundedNextToTiesAndRangeEnds) {
  const ExactCase cases[] = {
#include "tests/robustness/reference/real_cases.inc"
  };
  for (const auto& c : cases) {
    for (const std::string& line : {std::string(c.field), "-" + std::string(c.field)}) {
      REAL value = 0;
      if (line.size() > 12) continue;
      ASSERT_EQ(fields::parse_real(line, value), 0) << line;
      std::uint32_t want = c.bits | (line[0] == '-' ? 0x80000000u : 0u);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(value), want) << line;
    }
  }
}

TEST(IntegerFieldDifferential, RandomFieldsOfWidthOneAndTwo) {
  FieldMaker make(2);
  for (int i = scaled(100000); i > 0; --i) {
    std::string line = make.integer_line();
    for (int width : {1, 2}) {
      INTEGER value = -999;
      int failure = fields::parse_integer(line, width, value);
      reference::Converted want = reference::integer_field(line, width);
      ASSERT_EQ(failure, want.failure) << visible(line) << " width " << width;
      if (failure == 0) {
        ASSERT_EQ(value, want.value) << visible(line) << " width " << width;
      }
    }
  }
}

// Floats chosen where F12.6 goes wrong: carries (9.9999995 and its kin at
// every power of ten), exact ties (odd multiples of 1/128 have a 5 in the
// seventh decimal and nothing after it), the smallest values that round to
// 0.000001, and the edges of the field.
std::vector<float> awkward_floats(FieldMaker& make) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> v = {0.0f,
                          -0.0f,
                          inf,
                          -inf,
                          std::numeric_limits<float>::quiet_NaN(),
                          -std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::denorm_min(),
                          -std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max(),
                          0.0078125f,
                          -0.0078125f,
                          5.0e-7f,
                          -5.0e-7f,
                          99999.99f,
                          -9999.999f};
  for (float ten = 1.0f; ten <= 1.0e6f; ten *= 10.0f) {
    float f = ten - 5.0e-7f;
    for (int k = 0; k < 4; ++k) f = std::nextafter(f, 0.0f);
    for (int k = 0; k < 9; ++k, f = std::nextafter(f, inf)) {
      v.push_back(f);
      v.push_back(-f);
    }
  }
  for (float f = 5.0e-7f, k = 0; k < 8; ++k)
    f = std::nextafter(f, 0.0f), v.push_back(f), v.push_back(-f);
  for (int i = 0; i < 20000; ++i) {
    float tie = float(2 * make.pick(1 << 23) + 1) / 128.0f;  // exact in float
    v.push_back(make.pick(2) ? tie : -tie);
  }
  return v;
}

void expect_same_fixed(float f) {
  std::string got = fields::format_fixed(f);
  ASSERT_EQ(got, reference::fixed_output(f))
      << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(f);
  ASSERT_TRUE(reference::well_formed_fixed(got)) << '"' << got << '"';
}

TEST(FixedOutputDifferential, AwkwardValues) {
  FieldMaker make(3);
  for (float f : awkward_floats(make)) ASSERT_NO_FATAL_FAILURE(expect_same_fixed(f));
  EXPECT_EQ(fields::format_fixed(0.0078125f), "    0.007813");
  EXPECT_EQ(fields::format_fixed(-0.0f), "    0.000000");
}

// Every bit pattern is as likely: NaNs with payloads, subnormals, both zeros,
// and values far outside the field; then values spread evenly over the range
// the field can show, where the digits matter.
TEST(FixedOutputDifferential, RandomBitsAndRandomShownValues) {
  FieldMaker make(4);
  std::uniform_real_distribution<float> shown(-10000.0f, 100000.0f);
  for (int i = scaled(100000); i > 0; --i) {
    ASSERT_NO_FATAL_FAILURE(
        expect_same_fixed(std::bit_cast<float>(static_cast<std::uint32_t>(make.rng()()))));
    ASSERT_NO_FATAL_FAILURE(expect_same_fixed(shown(make.rng())));
    ASSERT_NO_FATAL_FAILURE(expect_same_fixed(shown(make.rng()) * 1.0e-5f));
  }
}

TEST(IntegerOutputDifferential, I3AndI5) {
  FieldMaker make(5);
  std::vector<long> values = {0,
                              9,
                              -9,
                              99,
                              -99,
                              100,
                              -100,
                              999,
                              -999,
                              1000,
                              9999,
                              -9999,
                              10000,
                              99999,
                              -99999,
                              100000,
                              32767,
                              -32768,
                              std::numeric_limits<long>::min(),
                              std::numeric_limits<long>::max()};
  for (int i = 0; i < scaled(50000); ++i) values.push_back(static_cast<INTEGER>(make.rng()()));
  for (long n : values) {
    for (int width : {3, 5}) {
      std::string got = fields::format_integer(n, width);
      ASSERT_EQ(got, reference::integer_output(n, width)) << n << " in " << width;
      ASSERT_TRUE(reference::well_formed_integer(got)) << '"' << got << '"';
    }
  }
}

}  // namespace
}  // namespace bcross
