// The band between two lines from a start inside it, for the two-line
// probability and its late windows (precise/two_lines.h).
#pragma once

#include <array>

#include "precise/two_lines.h"

namespace bcross::two_lines_detail {

// x + W(t) between x - b1 - a1*t and x + b2 + a2*t over 0 <= t <= T, T > 0
// (possibly infinite): what depends only on the slopes, the width S at time 0
// and T is prepared once, so that a quadrature over the start x pays only for
// the start-dependent terms. Requires S > 0 and S + (a1 + a2)*T > 0 (or
// a1, a2 > 0 for an infinite horizon).
class Band {
 public:
  Band(double a1, double a2, double S, double T);

  // P and Q from the start with distances b1 (to the lower line) and b2 (to
  // the upper one) at time 0, b1, b2 > 0, b1 + b2 = S up to rounding.
  Split at(double b1, double b2) const;

  bool dual() const { return dual_; }
  // Either series on request, for the tests of their agreement.
  Split images(double b1, double b2) const;
  Split eigen(double b1, double b2) const;

 private:
  Split images_infinite(double b1, double b2) const;
  Split images_finite(double b1, double b2) const;
  static constexpr int kMaxTerms = 40;
  void fill_decay(std::array<double, kMaxTerms + 1>& decay, int& terms) const;

  double a1_, a2_, S_, T_;
  bool infinite_;
  bool dual_;
  double sqrtT_;
  double lambda_, tau_, alpha_;                // the time change and the Gaussian end weight
  double half_log_stretch_;                    // log sqrt(1 + lambda*T)
  int terms_ = 0;                              // eigenfunctions used
  std::array<double, kMaxTerms + 1> decay_{};  // exp(-n^2 pi^2 tau/(2 S^2))
};

}  // namespace bcross::two_lines_detail
