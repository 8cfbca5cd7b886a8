// two_lines: the band from time 0, and late windows by conditioning on the
// value at the window's start (precise/two_lines.h).
#include "precise/two_lines.h"

#include <algorithm>
#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <cmath>
#include <limits>
#include <vector>

#include "precise/two_lines_band.h"
#include "precise/two_lines_normal.h"

namespace bcross {
namespace {

using two_lines_detail::Band;
using two_lines_detail::normal_above;
using two_lines_detail::normal_below;
using two_lines_detail::normal_between;

constexpr Split kNone{0.0, 1.0};
constexpr double kTolerance = 1E-14;

// Adaptive Gauss-Kronrod (7, 15) quadrature of the pair of positive integrands
// (P, Q) together, each to kTolerance relative. A panel is accepted where its
// error for each integrand is within the tolerance of the larger of its own
// value and a thousandth of the total, so that panels which cannot move the
// total are not refined; the error estimate is QUADPACK's, (200 |K - G|/I)^1.5
// of the absolute deviation I, since the Kronrod sum is far better than the
// Gauss one it is compared with.
class PairQuadrature {
 public:
  template <class F>
  Split integrate(F&& f, const std::vector<double>& cuts) {
    struct Panel {
      double a, b;
      Split value, error;
    };
    std::vector<Panel> todo, done;
    Split total{0.0, 0.0};
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      Panel p{cuts[i], cuts[i + 1], {}, {}};
      rule(f, p.a, p.b, p.value, p.error);
      total.P += p.value.P;
      total.Q += p.value.Q;
      todo.push_back(p);
    }
    Split sum{0.0, 0.0};
    int budget = 4000;
    while (!todo.empty()) {
      Panel p = todo.back();
      todo.pop_back();
      const bool fine = p.error.P <= kTolerance * std::max(p.value.P, 1E-3 * total.P) &&
                        p.error.Q <= kTolerance * std::max(p.value.Q, 1E-3 * total.Q);
      if (fine || budget <= 0 || p.b - p.a <= 1E-15 * std::max(std::fabs(p.a), std::fabs(p.b))) {
        sum.P += p.value.P;
        sum.Q += p.value.Q;
        continue;
      }
      const double m = 0.5 * (p.a + p.b);
      Panel left{p.a, m, {}, {}}, right{m, p.b, {}, {}};
      rule(f, left.a, left.b, left.value, left.error);
      rule(f, right.a, right.b, right.value, right.error);
      budget -= 2;
      todo.push_back(left);
      todo.push_back(right);
    }
    return sum;
  }

 private:
  using Kronrod = boost::math::quadrature::gauss_kronrod<double, 15>;
  using Gauss = boost::math::quadrature::gauss<double, 7>;

  template <class F>
  static void rule(F& f, double a, double b, Split& value, Split& error) {
    const double half = 0.5 * (b - a), mid = 0.5 * (a + b);
    const auto& x = Kronrod::abscissa();
    const auto& wk = Kronrod::weights();
    const auto& wg = Gauss::weights();
    Split fx[15];
    fx[0] = f(mid);
    for (int i = 1; i < 8; ++i) {
      fx[2 * i - 1] = f(mid - half * x[i]);
      fx[2 * i] = f(mid + half * x[i]);
    }
    double kp = wk[0] * fx[0].P, kq = wk[0] * fx[0].Q;
    double gp = wg[0] * fx[0].P, gq = wg[0] * fx[0].Q;
    for (int i = 1; i < 8; ++i) {
      kp += wk[i] * (fx[2 * i - 1].P + fx[2 * i].P);
      kq += wk[i] * (fx[2 * i - 1].Q + fx[2 * i].Q);
      if (i % 2 == 0) {  // the Gauss nodes are the Kronrod ones of even index
        gp += wg[i / 2] * (fx[2 * i - 1].P + fx[2 * i].P);
        gq += wg[i / 2] * (fx[2 * i - 1].Q + fx[2 * i].Q);
      }
    }
    // absolute deviation from the mean, for the error scaling
    const double mp = kp / 2.0, mq = kq / 2.0;
    double ap = wk[0] * std::fabs(fx[0].P - mp), aq = wk[0] * std::fabs(fx[0].Q - mq);
    for (int i = 1; i < 8; ++i) {
      ap += wk[i] * (std::fabs(fx[2 * i - 1].P - mp) + std::fabs(fx[2 * i].P - mp));
      aq += wk[i] * (std::fabs(fx[2 * i - 1].Q - mq) + std::fabs(fx[2 * i].Q - mq));
    }
    auto scaled = [](double k, double g, double dev) {
      const double e = std::fabs(k - g);
      if (dev == 0.0 || e == 0.0) return e;
      return dev * std::min(1.0, std::pow(200.0 * e / dev, 1.5));
    };
    value = {half * kp, half * kq};
    error = {half * scaled(kp, gp, ap), half * scaled(kq, gq, aq)};
  }
};

// The window [A, B], A > 0: W(A) = x has the N(0, A) density, and from x the
// band is x - b1 - a1 t < W < x + b2 + a2 t with b1 = x - lo, b2 = hi - x.
Split late_window(double c1, double d1, double c2, double d2, double A, double B) {
  const double lo = c1 + d1 * A, hi = c2 + d2 * A;
  const double sA = std::sqrt(A);
  const double outside = normal_below(lo / sA) + normal_above(hi / sA);
  if (A == B) return {normal_between(lo / sA, hi / sA), outside};
  const double T = std::isinf(B) ? B : B - A;
  const Band band(-d1, d2, hi - lo, T);
  const double scale = 1.0 / (std::sqrt(2.0 * std::numbers::pi) * sA);
  auto f = [&](double x) -> Split {
    const double b1 = x - lo, b2 = hi - x;
    if (!(b1 > 0.0 && b2 > 0.0)) return {0.0, 0.0};
    const Split s = band.at(b1, b2);
    const double density = scale * std::exp(-0.5 * (x / sA) * (x / sA));
    return {density * s.P, density * s.Q};
  };
  // Panels graded by 8 from each edge, starting at the width of the boundary
  // layer (sqrt T, or the decay length 1/a of the crossing from an infinite
  // horizon), meeting at the middle; and the mode of the density.
  const double mid = 0.5 * (lo + hi), half = 0.5 * (hi - lo);
  const double steep = std::max({std::fabs(d1), std::fabs(d2), 1E-300});
  double layer = std::isinf(T) ? 1.0 / steep : std::min(std::sqrt(T), 1.0 / steep);
  layer = std::max(std::min(layer, half), half * 1E-12);
  std::vector<double> cuts{lo, mid, hi};
  for (double h = layer; h < half; h *= 8.0) {
    cuts.push_back(lo + h);
    cuts.push_back(hi - h);
  }
  if (lo < 0.0 && 0.0 < hi) cuts.push_back(0.0);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  PairQuadrature quadrature;
  Split r = quadrature.integrate(f, cuts);
  r.Q += outside;
  return r;
}

}  // namespace

Split two_lines(double c1, double d1, double c2, double d2, double A, double B) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (!(std::isfinite(c1) && std::isfinite(d1) && std::isfinite(c2) && std::isfinite(d2) &&
        std::isfinite(A) && A >= 0.0 && B >= A)) {
    return {nan, nan};
  }
  const bool infinite = std::isinf(B);
  if (infinite ? !(d1 < 0.0 && 0.0 < d2) : !(c1 + d1 * B < c2 + d2 * B)) return kNone;
  if (!(c1 + d1 * A < c2 + d2 * A)) return kNone;
  if (A > 0.0) return late_window(c1, d1, c2, d2, A, B);
  if (!(c1 < 0.0 && 0.0 < c2)) return kNone;
  if (B == 0.0) return {1.0, 0.0};
  return Band(-d1, d2, c2 - c1, B).at(-c1, c2);
}

}  // namespace bcross
