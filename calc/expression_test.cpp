// The calculator's expressions in t: values against the same arithmetic in
// C++, precedence and associativity, and what cannot be read, with where.
#include "calc/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace bcross::calc {
namespace {

// Tests expressions through their public face, Expression::read() and the call operator, from
// tables of texts. One test compares values with EXPECT_EQ, without a tolerance, so an expected
// value has to come out as the very same double; the other compares whole error messages, so a
// change of wording or position in the reader shows up here. Each check prints the text of its
// case on failure.
TEST(Expression, Values) {
  constexpr double t = 0.7;
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1 + 0.5*sqrt(t)", 1 + 0.5 * std::sqrt(t)},
      {"t", t},
      {"-t^2", -(t * t)},  // the power binds before the minus
      {"2^3^2", 512},      // and to the right
      {"2^-1", 0.5},       // a signed exponent
      {"1 - 2 - 3", -4},   // left to right
      {"8 / 4 / 2", 1},
      {"2 + 3 * 4", 14},
      {"(2 + 3) * 4", 20},
      {"--t", t},
      {"+t", t},
      {".5e1 + 1E-1", 5.1},
      {"pi * e", std::numbers::pi * std::numbers::e},
      {"exp(t) + log(t) - sin(t) * cos(t) / tan(t)",
       std::exp(t) + std::log(t) - std::sin(t) * std::cos(t) / std::tan(t)},
      {"abs(0.5 - t)", std::fabs(0.5 - t)},
      {"min(1, 2*t) + max(t, 0.1) + pow(t, 1.5)",
       std::fmin(1, 2 * t) + std::fmax(t, 0.1) + std::pow(t, 1.5)},
      {"  1.5\t+ t ", 1.5 + t},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto e = Expression::read(c.text, error);
    // ASSERT, not EXPECT: the next line dereferences e, which is empty when the read failed.
    ASSERT_TRUE(e) << c.text << ": " << error;
    EXPECT_EQ((*e)(t), c.value) << c.text;
  }
  std::string error;
  EXPECT_TRUE(std::isnan((*Expression::read("sqrt(t)", error))(-1.0)));
  // 0.5 is exact in binary, so the difference is exactly 0 and the quotient infinite. Such results
  // are values, not errors of reading.
  EXPECT_TRUE(std::isinf((*Expression::read("1/(t - 0.5)", error))(0.5)));
}

// A position is where reading stopped, after any blanks: "1 +" has three characters and fails at
// 4. The case "T" pins down that names are case-sensitive.
TEST(Expression, WhatCannotBeRead) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "at 1: the expression ends where a value is expected"},
      {"1 +", "at 4: the expression ends where a value is expected"},
      {"1 + 0.3*x", "at 9: unknown name 'x'"},
      {"2 t", "at 3: unexpected 't'"},
      {"(1 + t", "at 7: ')' expected"},
      {"1 + t)", "at 6: unexpected ')'"},
      {"sqrt t", "at 6: '(' expected after sqrt"},
      {"min(1)", "at 6: min takes two arguments: ',' expected"},
      {"sqrt(1, 2)", "at 7: ')' expected"},
      {"1 * * 2", "at 5: a number, t, a name or '(' expected, not '*'"},
      {"1e999", "at 1: not a number"},
      {"T", "at 1: unknown name 'T'"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Expression::read(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // a stack deeper than the evaluation's
  std::string deep, error;
  // Each "1 + (" leaves its 1 waiting on the stack until the parenthesis closes, so 70 levels and
  // the innermost 1 need 71 slots, more than the 64 of kDepth.
  for (int i = 0; i < 70; ++i) deep += "1 + (";
  deep += "1";
  for (int i = 0; i < 70; ++i) deep += ")";
  EXPECT_FALSE(Expression::read(deep, error));
  // The depth is judged after the whole text has been read, hence a position one past its end.
  EXPECT_EQ(error,
            "at " + std::to_string(deep.size() + 1) + ": the expression is nested too deeply");
}

}  // namespace
}  // namespace bcross::calc
