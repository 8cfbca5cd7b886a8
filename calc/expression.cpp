// The calculator's expressions in t (calc/expression.h): a recursive-descent
// reader into a postfix program, and its evaluation on a small stack.
#include "calc/expression.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

namespace bcross::calc {
namespace {

// Compiles a formula in t into postfix steps once, so that each evaluation is one pass over a flat
// list, without parsing. Reader descends through one method per level of precedence and emits an
// operator after its operands, so the order of the steps is the order of the arithmetic. While
// emitting it tracks how deep the stack will get, and read() refuses a program that needs more
// than kDepth values; the evaluator depends on this and checks no bounds itself. A failure sets
// the message once and returns false through all the callers.
constexpr int kDepth = 64;  // the deepest stack a program may need

// In each row of kFunctions exactly one of the two pointers is set, and call() derives the number
// of arguments from it.
struct Function {
  const char* name;
  double (*one)(double);
  double (*two)(double, double);
};

// These wrappers give the table plain functions of one signature, where the std names are
// overloaded. fmin and fmax return the other operand when one is NaN, so min(sqrt(-1), 2) is 2.
double fmin2(double a, double b) { return std::fmin(a, b); }
double fmax2(double a, double b) { return std::fmax(a, b); }
double pow2(double a, double b) { return std::pow(a, b); }
double sqrt1(double x) { return std::sqrt(x); }
double exp1(double x) { return std::exp(x); }
double log1(double x) { return std::log(x); }
double sin1(double x) { return std::sin(x); }
double cos1(double x) { return std::cos(x); }
double tan1(double x) { return std::tan(x); }
double abs1(double x) { return std::fabs(x); }

constexpr Function kFunctions[] = {
    {"sqrt", sqrt1, nullptr}, {"exp", exp1, nullptr},  {"log", log1, nullptr},
    {"sin", sin1, nullptr},   {"cos", cos1, nullptr},  {"tan", tan1, nullptr},
    {"abs", abs1, nullptr},   {"min", nullptr, fmin2}, {"max", nullptr, fmax2},
    {"pow", nullptr, pow2},
};

using Step = Expression::Step;

// Good for one read() only: the program is moved out at the end, and position, depth and error are
// not reset.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool read(std::vector<Step>& program, std::string& error) {
    // A false from sum() needs no branch of its own, because the method that failed has set
    // error_, which decides below. Text left over after a complete sum is an error too, and the
    // depth is looked at only once everything has been read.
    if (sum()) {
      skip();
      if (at_ < text_.size())
        fail(std::string("unexpected '") + text_[at_] + "'");
      else if (depth_max_ > kDepth)
        fail("the expression is nested too deeply");
    }
    if (!error_.empty()) {
      error = error_;
      return false;
    }
    program = std::move(program_);
    return true;
  }

 private:
  void skip() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool next_is(char c) {
    skip();
    return at_ < text_.size() && text_[at_] == c;
  }
  // Keeps the first message only, with at_ turned into a position from 1. It returns false so that
  // a caller can fail and leave in one statement.
  bool fail(std::string what) {
    if (error_.empty()) error_ = "at " + std::to_string(at_ + 1) + ": " + what;
    return false;
  }
  // `change` is the step's net effect on the stack: 1 for a value, 0 for a step that replaces the
  // top, -1 for one that takes two values and leaves one. For 1 + 2 * 3 the depth runs 1, 2, 3, 2,
  // 1, so depth_max_ is 3.
  void emit(Step step, int change) {
    program_.push_back(step);
    depth_ += change;
    depth_max_ = std::max(depth_max_, depth_);
  }

  // sum := product (('+' | '-') product)*, product := unary (('*' | '/') unary)*
  bool sum() { return chain(&Reader::product, '+', Step::kAdd, '-', Step::kSubtract); }
  bool product() { return chain(&Reader::unary, '*', Step::kMultiply, '/', Step::kDivide); }
  // operands joined by two operators of one precedence, left to right
  bool chain(bool (Reader::*operand)(), char a, Step::Op op_a, char b, Step::Op op_b) {
    if (!(this->*operand)()) return false;
    while (next_is(a) || next_is(b)) {
      // next_is() has already skipped the blanks, so at_ stands on the operator itself.
      const char op = text_[at_++];
      if (!(this->*operand)()) return false;
      // Emitting before the next operator is looked at groups to the left: 1 - 2 - 3 becomes 1 2 -
      // 3 -, which is -4.
      emit({op == a ? op_a : op_b}, -1);
    }
    return true;
  }
  // unary := ('-' | '+') unary | power
  bool unary() {
    if (next_is('-') || next_is('+')) {
      const bool minus = text_[at_++] == '-';
      if (!unary()) return false;
      // The operand's steps, a power included, are already emitted, so -t^2 becomes t 2 ^ and then
      // the negation. A plus leaves no step.
      if (minus) emit({Step::kNegate}, 0);
      return true;
    }
    return power();
  }
  // power := primary ('^' unary)?   (2^-1, and 2^3^2 = 2^(3^2))
  bool power() {
    if (!primary()) return false;
    if (!next_is('^')) return true;
    ++at_;
    if (!unary()) return false;
    emit({Step::kPower}, -1);
    return true;
  }
  // primary := number | t | pi | e | function '(' arguments ')' | '(' sum ')'
  bool primary() {
    skip();
    if (at_ == text_.size()) return fail("the expression ends where a value is expected");
    const char c = text_[at_];
    if (c == '(') {
      ++at_;
      if (!sum()) return false;
      if (!next_is(')')) return fail("')' expected");
      ++at_;
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return number();
    if (std::isalpha(static_cast<unsigned char>(c))) return name();
    return fail(std::string("a number, t, a name or '(' expected, not '") + c + "'");
  }
  bool number() {
    double v = 0.0;
    // std::from_chars ignores the locale, so the decimal point is '.' everywhere, and it stops at
    // the first character that does not fit: "2t" gives 2 and leaves the t. at_ moves only on
    // success, so an error points at the start of the number.
    const auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), v,
                                           std::chars_format::general);
    if (ec != std::errc() || !std::isfinite(v)) return fail("not a number");
    at_ = std::size_t(end - text_.data());
    emit({Step::kNumber, v}, 1);
    return true;
  }
  bool name() {
    const std::size_t start = at_;
    // The longest run of letters, digits and underscores is one word, so "t2" is an unknown name
    // and not t followed by 2.
    while (at_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
      ++at_;
    const std::string_view word = text_.substr(start, at_ - start);
    // emit() returns nothing; the comma operator supplies the true.
    if (word == "t") return emit({Step::kT}, 1), true;
    if (word == "pi") return emit({Step::kNumber, std::numbers::pi}, 1), true;
    if (word == "e") return emit({Step::kNumber, std::numbers::e}, 1), true;
    for (const Function& f : kFunctions)
      if (word == f.name) return call(f);
    // Without this step back the message would give the position after the word instead of its
    // start.
    at_ = start;
    return fail("unknown name '" + std::string(word) + "'");
  }
  bool call(const Function& f) {
    if (!next_is('(')) return fail(std::string("'(' expected after ") + f.name);
    ++at_;
    const int arguments = f.one ? 1 : 2;
    for (int i = 0; i < arguments; ++i) {
      if (i > 0) {
        if (!next_is(',')) return fail(std::string(f.name) + " takes two arguments: ',' expected");
        ++at_;
      }
      if (!sum()) return false;
    }
    if (!next_is(')')) return fail("')' expected");
    ++at_;
    if (f.one)
      emit({Step::kCall1, 0.0, f.one}, 0);
    else
      emit({Step::kCall2, 0.0, nullptr, f.two}, -1);
    return true;
  }

  // Only a view: the caller's text has to outlive the Reader. The finished program keeps no
  // reference to it.
  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<Step> program_;
  int depth_ = 0, depth_max_ = 0;
  std::string error_;
};

}  // namespace

std::optional<Expression> Expression::read(std::string_view text, std::string& error) {
  Expression e;
  if (!Reader(text).read(e.program_, error)) return std::nullopt;
  return e;
}

// Needs a program made by read(), which leaves exactly one value and never goes beyond kDepth. For
// 1 + 0.5*sqrt(t) at t = 4 the stack holds 1, then 1 0.5, 1 0.5 4, 1 0.5 2, 1 1 and at last 2. The
// array starts uninitialised, since each slot is written before it is read.
double Expression::operator()(double t) const {
  std::array<double, std::size_t(kDepth)> stack;
  std::size_t top = 0;  // values on the stack
  for (const Step& s : program_) {
    switch (s.op) {
      case Step::kNumber: stack[top++] = s.number; break;
      case Step::kT: stack[top++] = t; break;
      case Step::kNegate: stack[top - 1] = -stack[top - 1]; break;
      case Step::kCall1: stack[top - 1] = s.one(stack[top - 1]); break;
      // After --top the right operand is in stack[top] and the left one in stack[top - 1], which
      // keeps the operands in the order typed; subtraction, division and power depend on it.
      case Step::kCall2: --top, stack[top - 1] = s.two(stack[top - 1], stack[top]); break;
      case Step::kAdd: --top, stack[top - 1] += stack[top]; break;
      case Step::kSubtract: --top, stack[top - 1] -= stack[top]; break;
      case Step::kMultiply: --top, stack[top - 1] *= stack[top]; break;
      case Step::kDivide: --top, stack[top - 1] /= stack[top]; break;
      case Step::kPower: --top, stack[top - 1] = std::pow(stack[top - 1], stack[top]); break;
    }
  }
  return stack[0];
}

}  // namespace bcross::calc
