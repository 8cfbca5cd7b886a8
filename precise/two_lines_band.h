// The band between two lines from a start inside it, for the two-line
// probability and its late windows (precise/two_lines.h).
#pragma once

#include <array>
#include <cmath>

#include "precise/split.h"

namespace bcross {

// x + W(t) between x - b1 - a1*t and x + b2 + a2*t over 0 <= t <= T, T > 0
// (possibly infinite): what depends only on the slopes, the width S at time 0
// and T is prepared once, so that a quadrature over the start x pays only for
// the start-dependent terms. Requires S > 0 and S + (a1 + a2)*T > 0 (or
// a1, a2 > 0 for an infinite horizon).
//
// Internally the band is scaled to a width in [1, 2) (Brownian scaling by the
// power of two k at or below S, W(t) -> W(k^2 t)/k: distances b/k, slopes
// a k, time T/k^2, each exact), which changes no
// probability and keeps the time change and the series within the range of
// double for bands of any scale (a width of 1E-223 with slopes of 1E217 made
// lambda = (a1 + a2)/S overflow). Where the scaled time underflows, or
// overflows on a horizon that is not effectively infinite, the band is kept
// as given.
class Band {
 public:
  Band(double a1, double a2, double S, double T);

  // P and Q from the start with distances b1 (to the lower line) and b2 (to
  // the upper one) at time 0, b1, b2 > 0, b1 + b2 = S up to rounding. NaN for
  // both where the image series is not resolved by its rounding (resolved()).
  Split at(double b1, double b2) const;
  // The same without that check, for a quadrature over the start, whose
  // nodes' rounding is that of the integral only in sum (over an infinite
  // horizon a start beside a line still takes its exact pairs where they
  // resolve it).
  Split integrand(double b1, double b2) const;

  bool dual() const { return dual_; }
  // An image sum and a bound of its rounding, in rounding units (2^-53) of
  // the value: the terms' magnitudes, each weighted by the size of the
  // exponents it was formed from.
  struct Series {
    Split value{0.0, 0.0};
    Split parts{0.0, 0.0};
  };
  Series image_series(double b1, double b2) const {
    return images_scaled(b1 / unit_, b2 / unit_, true);
  }
  // Either series on request, for the tests of their agreement; the images
  // where their rounding resolves them, NaN where not.
  Split images(double b1, double b2) const {
    const Series s = image_series(b1, b2);
    return resolved(s) ? s.value : Split{NAN, NAN};
  }
  Split eigen(double b1, double b2) const { return eigen_scaled(b1 / unit_, b2 / unit_); }

 private:
  // (the distances in units of the scaled band)
  // (counted: with the bound of the rounding, which at() needs and a
  // quadrature's integrand does not)
  Series images_scaled(double b1, double b2, bool counted) const;
  Split from(double b1, double b2, bool checked) const;
  double half_log_stretch(double stretch) const;
  static bool resolved(const Series& s);
  Split eigen_scaled(double b1, double b2) const;
  // An upper bound of P from any start: the band over [0, t] lies in the
  // constant one of width S + (a1+ + a2+) t, where P <= (4/pi) exp(-pi^2 t/(2 w^2))
  // summed over the odd eigenfunctions' bounds.
  double stay_bound() const;
  Series images_infinite(double b1, double b2, bool counted) const;
  // P beside the upper line of an infinite horizon, b2 <= b1 (the lower one by
  // the mirror), b2 <= S/2, where the image pairs cancel below their rounding
  static Series beside_upper(double a1, double a2, double S, double b2);
  // the same where the lower line is nearly flat too (a1 small)
  static Series beside_upper_flat_lower(double a1, double a2, double b1, double b2);
  Series images_finite(double b1, double b2, bool counted) const;
  static constexpr int kMaxTerms = 40;
  void fill_decay(std::array<double, kMaxTerms + 1>& decay, int& terms) const;

  double unit_;  // the width the band was scaled by (1 where kept as given)
  double a1_, a2_, S_, T_;
  bool infinite_;
  bool dual_;
  double sqrtT_;
  double lambda_, tau_, alpha_;                // the time change and the Gaussian end weight
  double half_log_stretch_;                    // log sqrt(1 + lambda*T) (NaN: not formed)
  int terms_ = 0;                              // eigenfunctions used
  std::array<double, kMaxTerms + 1> decay_{};  // exp(-n^2 pi^2 tau/(2 S^2))
};

}  // namespace bcross
