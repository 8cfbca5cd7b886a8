// An expression in t, as the calculator reads a curved boundary
// ("1 + 0.5*sqrt(t)"): numbers, t, + - * / ^ (power, to the right), unary
// minus and plus, parentheses, the constants pi and e, and the functions
// sqrt exp log sin cos tan abs (one argument) and min max pow (two). It is
// read once into a postfix program; evaluating it is const (any thread).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bcross::calc {

class Expression {
 public:
  // The expression of `text`, or nothing with `error` saying what cannot be
  // read and where ("at 5: unknown name 'x'", positions from 1).
  static std::optional<Expression> read(std::string_view text, std::string& error);

  // Its value at t (NaN or infinite where the arithmetic gives it).
  double operator()(double t) const;

  struct Step {
    enum Op {
      kNumber,
      kT,
      kNegate,
      kAdd,
      kSubtract,
      kMultiply,
      kDivide,
      kPower,
      kCall1,
      kCall2
    } op;
    double number = 0.0;
    double (*one)(double) = nullptr;
    double (*two)(double, double) = nullptr;
  };

 private:
  std::vector<Step> program_;
};

}  // namespace bcross::calc
