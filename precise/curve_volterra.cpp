// First-passage densities of W through curved boundaries: second-kind
// Volterra equations on a graded grid, the trapezoid rule corrected at the
// square-root singularity of the diagonal and at the horizon (precise/curve.h,
// METHOD 4).
#include "precise/curve_volterra.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace bcross {
namespace {

constexpr int kFirst = 16;    // steps of the first level
constexpr int kLast = 1024;   // and of the last
constexpr int kDiagonal = 5;  // nodes of the correction at the diagonal
constexpr int kEnd = 7;       // nodes of the correction at the horizon
// t = T s^grade for equal steps in s: kGraded where the horizon passes the
// square of the nearest boundary's distance at 0 (the density's time scale
// there, so that it peaks inside [0, T] and its rise near 0 needs the fine
// steps), equal steps where not (the density rises up to T: its steep end
// needs them there).
constexpr double kGraded = 3.0;
// zeta(-1/2 - i), i = 0..4: the coefficients of the generalised Euler-Maclaurin
// expansion at an end where the integrand is sqrt(x) times a smooth function.
constexpr double kZeta[kDiagonal] = {-0.20788622497735456673, -0.02548520188983303611,
                                     0.0085169287778503310199, 0.0044410113354794323454,
                                     -0.003091669247215833756};
// B_2k/(2k)! for k = 1, 2, 3: the Euler-Maclaurin expansion at a smooth end.
constexpr double kBernoulli[3] = {1.0 / 12.0, -1.0 / 720.0, 1.0 / 30240.0};
// The relative accuracy claimed beyond the difference of two levels: with a
// differenced derivative its rounding, about 2E-11 |b| for the step 2^-16,
// enters F as about that times sqrt(h) (1E-12 of F); with the derivative
// given, the rounding of the sums alone (each node's a sum of at most 2n
// terms of one sign, or cancelling to the density's own size).
constexpr double kFloor = 1E-12;
constexpr double kFloorGiven = 1E-13;
constexpr double kRounding = 2.3E-16;
// The density at the last node is not smoothed by an integral: the rounding
// of a differenced derivative, d, enters it as about d sqrt(h) g (more than
// it enters F). Beside kFloor, 1E-11 of it.
constexpr double kDensityFloor = 1E-11;

// The coefficients c[j][i] of x^i in the Lagrange basis polynomial of node j.
std::vector<std::vector<double>> lagrange(const std::vector<double>& nodes) {
  const std::size_t m = nodes.size();
  std::vector<std::vector<double>> c(m);
  for (std::size_t j = 0; j < m; ++j) {
    std::vector<double> p{1.0};
    for (std::size_t i = 0; i < m; ++i) {
      if (i == j) continue;
      std::vector<double> q(p.size() + 1, 0.0);  // p (x - x_i)/(x_j - x_i)
      for (std::size_t d = 0; d < p.size(); ++d) {
        q[d + 1] += p[d] / (nodes[j] - nodes[i]);
        q[d] -= p[d] * nodes[i] / (nodes[j] - nodes[i]);
      }
      p = std::move(q);
    }
    c[j] = std::move(p);
  }
  return c;
}

// The weights that correct the trapezoid sum h sum_j G(jh) of
// int_0 G(x) dx, G(x) = sqrt(x) F(x) with F smooth, at the singular end: the
// expansion's terms h^(3/2 + i) zeta(-1/2 - i) F^(i)(0)/i!, with F's
// derivatives at 0 from its interpolant through x = h, ..., m h (F = G/sqrt x
// there), come to -h sum_j omega[m][j] G(jh). omega[m] for m = 1..kDiagonal.
struct Weights {
  std::array<std::array<double, kDiagonal + 1>, kDiagonal + 1> omega{};
  std::array<double, kEnd> end{};  // the same at a smooth end, G(T - ih)
  Weights() {
    for (int m = 1; m <= kDiagonal; ++m) {
      std::vector<double> nodes;
      for (int j = 1; j <= m; ++j) nodes.push_back(j);
      const auto c = lagrange(nodes);
      for (int j = 1; j <= m; ++j) {
        double sum = 0.0;
        for (int i = 0; i < m; ++i) sum += kZeta[i] * c[j - 1][i];
        omega[m][j] = sum / std::sqrt(double(j));
      }
    }
    // T_h - I = sum_k B_2k/(2k)! h^2k G^(2k-1)(T) (the start is flat), G's
    // derivatives from its interpolant through T, T - h, ..., T - (kEnd-1) h
    std::vector<double> nodes;
    for (int i = 0; i < kEnd; ++i) nodes.push_back(i);
    const auto c = lagrange(nodes);
    for (int i = 0; i < kEnd; ++i) {
      double factorial = 1.0;
      for (int r = 1; r < kEnd; ++r) {
        factorial *= r;
        if (r % 2 == 1 && r / 2 < 3) end[i] -= kBernoulli[r / 2] * factorial * c[i][r];
      }
    }
  }
};

const Weights& weights() {
  static const Weights w;
  return w;
}

// The nodes t_j = T (j/n)^grade, the trapezoid weights in s = j/n, and each
// side's value and derivative there.
struct Level {
  int n = 0;
  std::vector<double> t, w;
  std::array<std::vector<double>, 2> b, db;
};

// The step of the differences (2^-16 of T, of 1 for a shorter T: the
// rounding of a difference grows as the step shrinks) and the offsets of the
// five points: central, or one-sided within two steps of an end of [0, T].
struct Stencil {
  double e;
  std::array<double, 5> at, weight;
};

Stencil stencil(double t, double T) {
  const double e = std::max(T, 1.0) * 0x1p-16;
  if (t - 2.0 * e >= 0.0 && t + 2.0 * e <= T)
    return {e, {t - 2.0 * e, t - e, t, t + e, t + 2.0 * e}, {1.0, -8.0, 0.0, 8.0, -1.0}};
  const double s = t - 2.0 * e < 0.0 ? e : -e;
  return {s, {t, t + s, t + 2.0 * s, t + 3.0 * s, t + 4.0 * s}, {-25.0, 48.0, -36.0, 16.0, -3.0}};
}

// The derivative by five-point differences.
double difference(const std::function<double(double)>& f, double t, double T) {
  const Stencil st = stencil(t, T);
  double sum = 0.0;
  for (std::size_t i = 0; i < 5; ++i)
    if (st.weight[i] != 0.0) sum += st.weight[i] * f(st.at[i]);
  return sum / (12.0 * st.e);
}

double node(double T, double grade, int j, int n) {
  return grade == 1.0 ? T * (double(j) / n) : T * std::pow(double(j) / n, grade);
}

// Level n, the values at the nodes it shares with the previous level (every
// other one) taken from it.
Level level(int n, double T, double grade, const std::array<const VolterraSide*, 2>& sides,
            const Level* previous) {
  Level L;
  L.n = n;
  L.t.resize(n + 1);
  L.w.resize(n + 1);
  for (int j = 0; j <= n; ++j) {
    L.t[j] = node(T, grade, j, n);
    L.w[j] = grade * T * std::pow(double(j) / n, grade - 1.0) / n;
  }
  for (int side = 0; side < 2; ++side) {
    if (!sides[side]) continue;
    L.b[side].resize(n + 1);
    L.db[side].resize(n + 1);
    for (int j = 0; j <= n; ++j) {
      if (previous && j % 2 == 0) {
        L.b[side][j] = previous->b[side][j / 2];
        L.db[side][j] = previous->db[side][j / 2];
        continue;
      }
      const VolterraSide& v = *sides[side];
      L.b[side][j] = v.b(L.t[j]);
      if (!std::isfinite(L.b[side][j])) return L;  // not asked further: finite() tells
      L.db[side][j] = v.db ? v.db(L.t[j]) : difference(v.b, L.t[j], T);
    }
  }
  return L;
}

struct Solution {
  double F[2] = {0.0, 0.0}, density[2] = {0.0, 0.0};
};

// The kernel of side `side` at (b, t_k) from the value y at t_k - dt: the
// flux through the boundary of the normal density from y, less b' times that
// density (which the boundary absorbs, so the term vanishes in the equation
// and makes the kernel vanish as sqrt(dt) on the diagonal).
double kernel(double sign, double b, double db, double y, double dt) {
  const double d = b - y;
  return sign * (d / dt - db) * std::exp(-d * d / (2.0 * dt)) /
         std::sqrt(2.0 * std::numbers::pi * dt);
}

// Each side's density g at the nodes and its mass w g (the trapezoid weight).
using Masses = std::array<std::vector<double>, 2>;

// g_side(t_k) = K_side(t_k | 0, 0) - sum over both sides' masses G(t_j) of
// K_side(t_k | b_other(t_j), t_j), the own side's last kDiagonal weights
// corrected for the square root at the diagonal.
double density_at(const Level& L, const std::array<bool, 2>& present, const Masses& G, int side,
                  int k) {
  const Weights& W = weights();
  const int m = std::min(kDiagonal, k);
  const double sign = side == 1 ? 1.0 : -1.0, b = L.b[side][k], db = L.db[side][k];
  double sum = kernel(sign, b, db, 0.0, L.t[k]);
  for (int from = 0; from < 2; ++from) {
    if (!present[from]) continue;
    for (int j = 1; j < k; ++j) {
      if (G[from][j] == 0.0) continue;
      double weight = G[from][j];
      if (from == side && k - j <= m) weight *= 1.0 - W.omega[m][k - j];
      sum -= weight * kernel(sign, b, db, L.b[from][j], L.t[k] - L.t[j]);
    }
  }
  return sum;
}

// F = int_0^T g: the trapezoid sum of the masses less the Euler-Maclaurin
// terms at T.
double integral(const std::vector<double>& G) {
  const Weights& W = weights();
  const std::size_t n = G.size() - 1;
  double F = -0.5 * G[n];
  for (std::size_t j = 1; j <= n; ++j) F += G[j];
  for (std::size_t i = 0; i < kEnd; ++i) F -= W.end[i] * G[n - i];
  return F;
}

Solution solve(const Level& L, const std::array<bool, 2>& present) {
  const int n = L.n;
  Masses G;
  std::array<double, 2> last{0.0, 0.0};  // g at t_n
  for (int side = 0; side < 2; ++side) G[side].assign(n + 1, 0.0);
  for (int k = 1; k <= n; ++k) {
    std::array<double, 2> g{0.0, 0.0};
    for (int side = 0; side < 2; ++side)
      if (present[side]) g[side] = density_at(L, present, G, side, k);
    for (int side = 0; side < 2; ++side) G[side][k] = L.w[k] * g[side];
    last = g;
  }
  Solution s;
  for (int side = 0; side < 2; ++side) {
    if (!present[side]) continue;
    s.F[side] = integral(G[side]);
    s.density[side] = last[side];
  }
  return s;
}

// W(0) = 0 strictly inside at t = 0 and the sides apart at every node.
bool inside(const Level& L, const std::array<bool, 2>& present) {
  for (int j = 0; j <= L.n; ++j) {
    const double lo = present[0] ? L.b[0][j] : -INFINITY;
    const double hi = present[1] ? L.b[1][j] : INFINITY;
    if (!(lo < hi) || (j == 0 && !(lo < 0.0 && 0.0 < hi))) return false;
  }
  return true;
}

bool finite(const Level& L, const std::array<bool, 2>& present) {
  for (int side = 0; side < 2; ++side)
    if (present[side])
      for (int j = 0; j <= L.n; ++j)
        if (!std::isfinite(L.b[side][j]) || !std::isfinite(L.db[side][j])) return false;
  return true;
}

// The estimates of level n from the solutions of levels n, n/2 and n/4: the
// change d_n from level n/2 and d_(n/2)/15. Where the error falls like
// n^-q, q >= 4, d_(n/2) = (2^q - 1) e_n >= 15 e_n: the second term bounds the
// error once the rate has set in, the first (2^q - 1 times the error in the
// asymptotic range, q = 6.5) where the previous levels agreed by chance. Plus
// the floor.
void estimate(const std::array<Solution, 3>& s, bool differenced, VolterraResult& r) {
  r.Q = r.errorQ = 0.0;
  const double floor = differenced ? kFloor : kFloorGiven;
  auto bound = [floor](double now, double before, double earlier) {
    return std::abs(now - before) + std::abs(before - earlier) / 15.0 + floor * std::abs(now);
  };
  for (int side = 0; side < 2; ++side) {
    r.F[side] = s[0].F[side];
    r.density[side] = s[0].density[side];
    r.errorF[side] = bound(s[0].F[side], s[1].F[side], s[2].F[side]);
    r.errorDensity[side] = bound(s[0].density[side], s[1].density[side], s[2].density[side]) +
                           kDensityFloor * std::abs(s[0].density[side]);
    r.Q += r.F[side];
    r.errorQ += r.errorF[side];
  }
  r.P = 1.0 - r.Q;
  r.errorP = r.errorQ + kRounding;
}

bool within(double error, double value, double rtol) {
  return error <= rtol * std::max(std::abs(value), 1E-12);
}

// The sides at t = 0: W(0) = 0 strictly between them (before any other value
// is asked: a start outside is crossed at once), and the grade of the grid,
// kGraded where T passes the square of the nearest side's distance.
struct Start {
  bool finite = true, inside = true;
  double grade = 1.0;
};

Start start_of(const std::array<const VolterraSide*, 2>& sides, double T) {
  Start s;
  double near = INFINITY;
  for (int side = 0; side < 2; ++side) {
    if (!sides[side]) continue;
    const double b = sides[side]->b(0.0);
    s.finite = s.finite && std::isfinite(b);
    s.inside = s.inside && (side == 1 ? b > 0.0 : b < 0.0);
    near = std::min(near, std::abs(b));
  }
  s.grade = T > near * near ? kGraded : 1.0;
  return s;
}

// Whether P, Q (and each side's F where asked) are within rtol, with the
// estimates of the last three levels in r; `hopeless` where finer levels
// cannot help: Q's floor passes rtol of Q and its estimate is within twice
// that floor already.
bool converged(const std::array<Solution, 3>& s, const std::array<const VolterraSide*, 2>& sides,
               bool per_side, double rtol, VolterraResult& r, bool& hopeless) {
  const bool differenced = (sides[0] && !sides[0]->db) || (sides[1] && !sides[1]->db);
  estimate(s, differenced, r);
  bool met = within(r.errorP, r.P, rtol) && within(r.errorQ, r.Q, rtol);
  for (int side = 0; side < 2; ++side)
    if (per_side && sides[side]) met = met && within(r.errorF[side], r.F[side], rtol);
  const double floor = (differenced ? kFloor : kFloorGiven) * r.Q;
  hopeless = !within(floor, r.Q, rtol) && r.errorQ <= 2.0 * floor;
  return met;
}

}  // namespace

std::vector<double> volterra_times(double T, bool differences) {
  std::vector<double> t;
  for (const double grade : {1.0, kGraded})
    for (int j = 0; j <= kLast; ++j) {
      t.push_back(node(T, grade, j, kLast));
      if (!differences) continue;
      const Stencil st = stencil(t.back(), T);
      for (std::size_t i = 0; i < 5; ++i)
        if (st.weight[i] != 0.0) t.push_back(st.at[i]);
    }
  return t;
}

VolterraResult volterra(const VolterraSide* lower, const VolterraSide* upper, double T, double rtol,
                        bool per_side, const std::function<void()>& level_starts) {
  const std::array<const VolterraSide*, 2> sides{lower, upper};
  const std::array<bool, 2> present{lower != nullptr, upper != nullptr};
  VolterraResult r;
  Level previous;
  std::array<Solution, 3> s;  // of levels n, n/2, n/4
  const Start at = start_of(sides, T);
  r.finite = at.finite;
  r.outside = at.finite && !at.inside;
  if (!at.finite || r.outside) {
    r.P = 0.0, r.Q = 1.0;
    return r;
  }
  const double grade = at.grade;
  for (int n = kFirst; n <= kLast; n *= 2) {
    if (level_starts) level_starts();
    Level L = level(n, T, grade, sides, n == kFirst ? nullptr : &previous);
    r.steps = n;
    if (!finite(L, present)) {
      r.finite = false;
      return r;
    }
    if (!inside(L, present)) {
      r.outside = true;
      r.P = 0.0, r.Q = 1.0;
      return r;
    }
    s = {solve(L, present), s[0], s[1]};
    if (n >= 4 * kFirst) {
      bool hopeless = false;
      r.met = converged(s, sides, per_side, rtol, r, hopeless);
      if (r.met || hopeless) return r;
    }
    previous = std::move(L);
  }
  return r;
}

}  // namespace bcross
