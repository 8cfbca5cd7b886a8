// Relative error of computed probabilities against an exact table, with the
// worst case kept per kind and region for the report of a test run.
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace bcross {

// Relative error, with the convention for the far tail: an exact value below
// 1E-300 is matched by any computed value below 1E-290.
inline double relative_error(double computed, double exact) {
  if (exact < 1E-300) return computed < 1E-290 ? 0.0 : INFINITY;
  return std::abs(computed - exact) / exact;
}

class WorstErrors {
 public:
  void add(const std::string& table, double error, const std::string& row) {
    auto& worst = worst_[table];
    if (!(error <= worst.first)) worst = {error, row};
  }
  void print() const {
    for (const auto& [table, worst] : worst_)
      std::printf("%-24s worst %.2e  %s\n", table.c_str(), worst.first, worst.second.c_str());
  }

 private:
  std::map<std::string, std::pair<double, std::string>> worst_;
};

}  // namespace bcross
