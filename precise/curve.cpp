// Curved boundaries: the bridge product formula over the knots as a forward
// recursion of the killed density, and Richardson extrapolation of
// piecewise-linear approximations of a function (precise/curve.h).
#include "precise/curve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include "core/errors.h"
#include "precise/curve_volterra.h"
#include "precise/general.h"
#include "precise/normal.h"

namespace bcross {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTail = 10.0;         // standard deviations of W(t_k) kept on an open side
constexpr double kReach = 10.0;        // pairs farther apart than kReach sqrt(dt) are skipped
constexpr double kRange = 5.0;         // a double crossing needs a bridge range of kRange sqrt(dt)
constexpr double kFine = 3.0;          // panel width of the recursion, in sqrt(dt)
constexpr double kCoarse = 4.0;        // the same for the recursion that estimates its error
constexpr int kMaxPanels = 20000;      // on one value axis
constexpr double kMinPanels = 12;      // and at least this many with the finer width
constexpr int kFirstSteps = 8;         // equal steps of the first approximation of a function
constexpr int kMaxLevels = 7;          // 8 to 512 steps
constexpr double kValueFloor = 1E-12;  // below, the tolerance is absolute: rtol * 1E-12
// The work that the extrapolation may take after the Volterra equations
// missed rtol, in work()'s nanoseconds: a request stays within about 10 ms.
constexpr double kFallback = 1.2E7;
// The extrapolation's estimate: this many times the last change of the
// diagonal (once was below the true error on one table row in 38).
constexpr double kSafety = 2.0;

using Rule = boost::math::quadrature::gauss<double, 10>;

// The problem for W: the times 0 = t_0 < ... < t_n = T and each boundary's
// value there (-inf and +inf for an absent side).
struct Path {
  std::vector<double> t, lo, hi;
};

struct Pair {
  double P = 0.0, Q = 0.0;
};

// The killed density at one time: nodes, weights and values.
// The nodes come in panels of kNodes. The panels [bulk_first, bulk_last)
// are cells of a lattice of width h = 2 half anchored at a boundary: the
// cell j has its centre at anchor + orient (j + 1/2) h and lies inside the boundaries (orient -1
// from an upper one, +1 from a lower one; 0: no lattice). A panel outside [bulk_first, bulk_last)
// is cut by the other boundary.
struct Grid {
  std::vector<double> x, w, f;
  std::vector<double> centre;  // of each panel
  std::size_t bulk_first = 0, bulk_last = 0;
  double half = 0.0, anchor = 0.0, orient = 0.0;
  double first_cell = 0.0;  // j of panel 0 (the lowest); panel i has j = first_cell + orient i
};

constexpr std::size_t kNodes = 10;

double sqrt_dt(const Path& p, int k) { return std::sqrt(p.t[k] - p.t[k - 1]); }

// Segment k (from t_{k-1} to t_k) as the lines of precise/general.h, in the
// segment's own time.
std::optional<StraightLine> line_of(const std::vector<double>& b, const Path& p, int k) {
  if (std::isinf(b[k - 1])) return std::nullopt;
  return StraightLine{b[k - 1], (b[k] - b[k - 1]) / (p.t[k] - p.t[k - 1])};
}

// Staying and crossing in segment k from W(t_{k-1}) = x, the end value free.
//
// Against one line (the other side open) crossing is closed: from distance
// a > 0 below the line a + c s over a step L,
//   Q = Phi(-(a + c L)/sqrt L) + exp(-2 a c) Phi(-(a - c L)/sqrt L),
// two positive terms, the second phi((a + c L)/sqrt L) R((a - c L)/sqrt L)
// where its argument is positive (the exponents combine exactly, and neither
// factor overflows). P = 1 - Q where Q <= 1/2; nearer the line, where P is
// the smaller, the engine's.
Split segment(const Path& p, int k, double x) {
  const double L = p.t[k] - p.t[k - 1], root = std::sqrt(L);
  const bool open_below = std::isinf(p.lo[k - 1]), open_above = std::isinf(p.hi[k - 1]);
  if (open_below != open_above) {
    const double a = open_below ? p.hi[k - 1] - x : x - p.lo[k - 1];
    const double c = open_below ? (p.hi[k] - p.hi[k - 1]) / L : (p.lo[k - 1] - p.lo[k]) / L;
    const double z1 = (a + c * L) / root, z2 = (a - c * L) / root;
    const double Q =
        Phi(-z1) + (z2 >= 0.0 ? phi(z1) * mills(z2) : std::exp(-2.0 * a * c) * Phi(-z2));
    if (a > 0.0 && Q <= 0.5) return {1.0 - Q, Q};
  }
  const BrownianProcess from{false, 0.0, 1.0, x, 0.0, 1.0};
  const Answer r =
      general(from, line_of(p.lo, p, k), line_of(p.hi, p, k), 0.0, p.t[k] - p.t[k - 1]);
  // A segment the engine cannot answer makes the whole estimate NaN, never a value.
  if (!r.ok()) return {std::nan(""), std::nan("")};
  return {r.P, r.Q};
}

// The probability that the bridge from x at t_{k-1} to y at t_k stays inside.
double stay(const Path& p, int k, double x, double y) {
  const double dt = p.t[k] - p.t[k - 1];
  const double au = p.hi[k - 1] - x, bu = p.hi[k] - y;
  const double al = x - p.lo[k - 1], bl = y - p.lo[k];
  if (!(au > 0.0 && bu > 0.0 && al > 0.0 && bl > 0.0)) return 0.0;
  const double eu = 2.0 * au * bu / dt, el = 2.0 * al * bl / dt;  // inf on an absent side
  if (std::isinf(el)) return -std::expm1(-eu);
  if (std::isinf(eu)) return -std::expm1(-el);
  const double range = std::min(au, bu) + std::min(al, bl);
  if (range >= kRange * std::sqrt(dt))
    return eu <= el ? -std::expm1(-eu) - std::exp(-el) : -std::expm1(-el) - std::exp(-eu);
  const BrownianProcess bridge{true, 0.0, 1.0, x, y, dt};
  const Answer r = general(bridge, line_of(p.lo, p, k), line_of(p.hi, p, k), 0.0, dt);
  if (r.ok()) return r.P;
  // Where the engine declines (a rounding it cannot resolve), the bridge's
  // crossings of each line alone bound P: 1 - e^-eu - e^-el <= P <=
  // 1 - max(e^-eu, e^-el). Their midpoint serves where the gap, min(e^-eu,
  // e^-el), is within 1E-12 of the lower bound: it is then off by at most
  // 5E-13 of P, the straight-line pieces' accuracy that the estimates'
  // floor (1E-12 of a value) covers; otherwise the estimate turns NaN.
  const double upper = -std::expm1(-std::min(eu, el)), gap = std::exp(-std::max(eu, el));
  return gap <= 1E-12 * (upper - gap) ? upper - 0.5 * gap : std::nan("");
}

// The lattice width: h rounded down to five significant bits, so that
// grids whose widths differ by the roundings of their steps (knots i/100)
// share one width, and the kernel between two of their cells depends on the
// cells' distance only.
double lattice_width(double h) {
  int e = 0;
  const double m = std::frexp(h, &e);
  return std::ldexp(std::floor(m * 32.0) / 32.0, e);
}

// Panel edges from the anchor a boundary value, on the lattice of width h,
// covering [a - span, a] (orient -1) or [a, a + span] (orient +1), the
// first `skip` cells left out: the cells wholly beyond the density's reach.
std::vector<double> cells(double anchor, double orient, double h, double skip, double span) {
  // edges anchor + orient j h for j = skip, ..., ceil(span/h), ascending
  std::vector<double> edges;
  const double last = std::ceil(span / h);
  for (double j = skip; j <= last; ++j) edges.push_back(anchor + orient * j * h);
  if (orient < 0.0) std::reverse(edges.begin(), edges.end());
  return edges;
}

// The largest move of a boundary over the steps next to t_k.
double move(const Path& p, int k) {
  double m = 0.0;
  for (const auto* b : {&p.lo, &p.hi})
    for (int j : {k - 1, k + 1})
      if (j >= 0 && j < int(p.t.size()) && std::isfinite((*b)[k]))
        m = std::max(m, std::abs((*b)[j] - (*b)[k]));
  return m;
}

// The panels' width at t_k for a value range of the given span: the scale
// on which the density varies, sqrt(dt) and sqrt(t_k), and where a boundary
// moves far in a step (the density then reaches into the swept values with
// a normal tail of log-slope up to move/dt) or stands far out in the
// density's tail (log-slope |b|/t_k), dt over that move and pull, twice; at
// least kMinPanels panels of the finer width (not below half the scale),
// at most kMaxPanels.
double panel_width(const Path& p, int k, double width, double span) {
  const double dt = k == 0 ? p.t[1] - p.t[0] : std::min(p.t[k] - p.t[k - 1], p.t[k + 1] - p.t[k]);
  const double spread = kTail * std::sqrt(p.t[k]);
  double edge = 0.0;
  for (double b : {p.lo[k], p.hi[k]})
    if (std::abs(b) <= spread) edge = std::max(edge, std::abs(b));
  const double steep = move(p, k) + edge * dt / p.t[k];
  const double scale = std::min(std::sqrt(std::min(dt, p.t[k])), 2.0 * dt / steep);
  const double h = width * std::min(scale, std::max(span / (kFine * kMinPanels), 0.5 * scale));
  return lattice_width(std::max(h, span / kMaxPanels));
}

// Gauss-Legendre panels over the values at t_k that the density can take:
// the cells of a lattice anchored at a boundary, no wider than `width`
// sqrt(dt) (dt the narrower adjacent step) and `width` sqrt(t_k) (the scale
// of the density itself). An open side ends at the first lattice point
// beyond kTail sqrt(t_k); a second boundary cuts the last cell. The killed
// density is smooth up to a boundary, where it vanishes, and so is the
// kernel (a difference of two normal densities, the path's and its image's
// in the segment's line), so the panels need no grading there.
Grid grid_at(const Path& p, int k, double width) {
  const double spread = kTail * std::sqrt(p.t[k]);
  const double lo = std::max(p.lo[k], -spread), hi = std::min(p.hi[k], spread);
  Grid g;
  if (!(lo < hi)) return g;
  const double h = panel_width(p, k, width, hi - lo);
  const bool upper = std::isfinite(p.hi[k]);
  g.anchor = upper ? p.hi[k] : p.lo[k];
  g.orient = upper ? -1.0 : 1.0;
  // the cells from the anchor: those wholly beyond an open side's cut left out
  const double skip = std::floor(std::abs(g.anchor - (upper ? hi : lo)) / h);
  std::vector<double> edges =
      cells(g.anchor, g.orient, h, skip, upper ? g.anchor - lo : hi - g.anchor);
  // a second boundary cuts the cell farthest from the anchor
  const bool cut = upper ? std::isfinite(p.lo[k]) : std::isfinite(p.hi[k]);
  if (cut) (upper ? edges.front() : edges.back()) = upper ? lo : hi;
  const std::size_t panels = edges.size() - 1;
  g.bulk_first = cut && upper ? 1 : 0;
  g.bulk_last = cut && !upper ? panels - 1 : panels;
  g.half = 0.5 * h;
  g.first_cell = upper ? skip + double(panels) - 1.0 : skip;
  const auto& a = Rule::abscissa();
  const auto& wt = Rule::weights();
  for (std::size_t j = 0; j + 1 < edges.size(); ++j) {
    const double centre = 0.5 * (edges[j] + edges[j + 1]), half = 0.5 * (edges[j + 1] - edges[j]);
    g.centre.push_back(centre);
    for (int i = 4; i >= 0; --i) {
      g.x.push_back(centre - half * a[i]);
      g.w.push_back(half * wt[i]);
    }
    for (int i = 0; i < 5; ++i) {
      g.x.push_back(centre + half * a[i]);
      g.w.push_back(half * wt[i]);
    }
  }
  g.f.assign(g.x.size(), 0.0);
  return g;
}

// Whether every value axis of the path takes at most kMaxPanels panels:
// a step far shorter than the spread of W at its knot (a knot 1E-9 after
// another at t = 0.5, say) would need more.
bool resolvable(const Path& p) {
  for (std::size_t k = p.t[0] == 0.0 ? 1 : 0; k + 1 < p.t.size(); ++k) {
    const double spread = kTail * std::sqrt(p.t[k]);
    const double span = std::min(p.hi[k], spread) - std::max(p.lo[k], -spread);
    const double before = k == 0 ? kInf : p.t[k] - p.t[k - 1];
    const double dt = std::min({before, p.t[k + 1] - p.t[k], p.t[k]});
    if (span > kMaxPanels * kFine * std::sqrt(dt)) return false;
  }
  return true;
}

// The mass of the killed density.
double mass(const Grid& g) {
  double m = 0.0;
  for (std::size_t i = 0; i < g.x.size(); ++i) m += g.w[i] * g.f[i];
  return m;
}

// Adds to q the crossing mass of segment k from the density g at t_{k-1}.
// From a value farther than kReach sqrt(dt) from both lines throughout the
// step the crossing probability is below P{max of W over dt > kReach
// sqrt(dt)} = 2 Phi(-kReach) of the value's mass: left out (within kCut).
void add_crossing(const Path& p, int k, const Grid& g, double& q) {
  const double near = kReach * sqrt_dt(p, k);
  const double top = std::min(p.hi[k - 1], p.hi[k]) - near;
  const double bottom = std::max(p.lo[k - 1], p.lo[k]) + near;
  for (std::size_t i = 0; i < g.x.size(); ++i)
    if (g.f[i] != 0.0 && !(g.x[i] < top && g.x[i] > bottom))
      q += g.w[i] * g.f[i] * segment(p, k, g.x[i]).Q;
}

// The pairs of nodes of step k that the kernel reaches: for node j at t_k,
// the nodes [first[j], last[j]) at t_{k-1} within kReach sqrt(dt).
struct Band {
  std::vector<std::size_t> first, last;
};

// Both node lists ascend: one sweep finds every range.
Band band(const Grid& g, const Grid& next, double reach) {
  Band b;
  b.first.reserve(next.x.size());
  b.last.reserve(next.x.size());
  std::size_t first = 0, last = 0;
  for (double y : next.x) {
    while (first < g.x.size() && g.x[first] < y - reach) ++first;
    last = std::max(last, first);
    while (last < g.x.size() && !(g.x[last] > y + reach)) ++last;
    b.first.push_back(first);
    b.last.push_back(last);
  }
  return b;
}

// The density at t_k below (side +1) or above (side -1) the one line of
// step k: the kernel phi((y - x)/s)/s (1 - exp(-2 a b/dt)), a and b the
// distances from the line at both ends, with the per-node factors hoisted
// out of the pairs and the saturated factors (most pairs, away from the
// line) not computed. The Gaussian's exponent z^2/2 is rounded once, a
// relative error of at most z^2/2 ulp in a term of size exp(-z^2/2): below
// an ulp of the largest term.
// Beyond this exponent 1 - exp(-e) rounds to 1 (exp(-38) < 2^-54).
constexpr double kSaturated = 38.0;

// The offsets of the nodes of a panel from its centre, in half widths.
std::array<double, kNodes> offsets() {
  const auto& a = Rule::abscissa();
  std::array<double, kNodes> u{};
  for (std::size_t i = 0; i < 5; ++i) {
    u[4 - i] = -a[i];
    u[5 + i] = a[i];
  }
  return u;
}

// The one-sided kernel between a lattice cell p at t_{k-1} and a cell q
// at t_k, factored: with D the distance of their centres, hx, hy their half
// widths and u_m, u_n the nodes' offsets, y - x = D + hy u_n - hx u_m, so
// exp(-(y - x)^2/(2 dt)) = exp(-D^2/(2 dt)) exp(-D hy u_n/dt) exp(D hx u_m/dt)
// E[m][n], E a table of the step. Where both grids lie on one lattice
// (hx = hy = h/2), D = d h for an integer d and the factor is a table of
// the step per d, T_d = exp(-d^2 h^2/(2 dt)) X^d E with X = exp(-h (hy u_n -
// hx u_m)/dt): a block is then 100 products and no exponential. With alpha,
// beta the centres' distances from the line, 2ab/dt = 2(alpha - s hx
// u_m)(beta - s hy u_n)/dt (s the side) factors the same way: 20
// exponentials a block near the line. Each factor's exponent stays below
// kFactored, so the products lose no more than that many ulps of terms that
// are that much smaller than the largest. Where the whole block is saturated
// (2ab/dt > kSaturated on its nearest corner), the stay factor is 1 as in
// the pairwise loop.
constexpr double kFactored = 300.0;

using Block = std::array<std::array<double, kNodes>, kNodes>;

// The tables of a step that depend on its length and the widths only, kept
// across the steps of one recursion. Steps of equal length share them, and
// so do lengths within 1E-13 of each other (knots i/100 give lengths that
// differ by roundings of 1E-14): the normal kernel of the kept length moves
// each value by less than 1E-13 dt |f''| a step, 1E-13 of the value over a
// horizon, within the floor of every estimate (kEngine). G[d + reach] holds
// exp(-(d h + hy u_n - hx u_m)^2/(2 dt)).
struct Base {
  double half = 0.0, hx = -1.0, hy = -1.0;  // half = 1/(2 dt)
  int reach = -1;
  Block E{}, S{};  // E: exp(-(hy u_n - hx u_m)^2/(2 dt)); S: exp(-2 hx hy u_m u_n/dt)
  std::vector<Block> G;
};

const Base& base_of(double dt, double hx, double hy, int reach, Base& kept) {
  const double half = 0.5 / dt;
  if (kept.hx == hx && kept.hy == hy && std::abs(kept.half - half) <= 1E-13 * half &&
      kept.reach >= reach)
    return kept;
  if (reach >= 0) reach += 2;  // room for the next steps' shifts
  kept = Base{};
  kept.half = half;
  kept.hx = hx;
  kept.hy = hy;
  kept.reach = reach;
  const std::array<double, kNodes> u = offsets();
  for (std::size_t m = 0; m < kNodes; ++m)
    for (std::size_t n = 0; n < kNodes; ++n) {
      const double d = hy * u[n] - hx * u[m];
      kept.E[m][n] = std::exp(-half * d * d);
      // the line's side flips the signs of both offsets: their product stays
      kept.S[m][n] = std::exp(-4.0 * half * hx * hy * u[m] * u[n]);
    }
  kept.G.assign(std::size_t(2 * std::max(reach, 0) + 1), kept.E);
  for (int d = -reach; d <= reach && reach >= 0; ++d)
    for (std::size_t m = 0; m < kNodes; ++m)
      for (std::size_t n = 0; n < kNodes; ++n) {
        const double z = d * 2.0 * hx + hy * u[n] - hx * u[m];
        kept.G[std::size_t(d + reach)][m][n] = std::exp(-half * z * z);
      }
  return kept;
}

struct StepTables {
  double half = 0.0, twice = 0.0, hx = 0.0, hy = 0.0;
  double side = 1.0;  // +1 below an upper line, -1 above a lower one
  std::array<double, kNodes> u{};
  const Base* base = nullptr;
  int reach = -1;  // T[d + reach] for |d| <= reach; -1: no common lattice
  std::vector<Block> T;
  double from = 0.0, to = 0.0;  // the line at t_{k-1} and at t_k
};

// The tables of step k between grids g and next, against the line of `side`.
// On one lattice, T_d = exp(-(shift + d h + hy u_n - hx u_m)^2/(2 dt)) for the
// anchors' shift, which is G_d times exp(-shift^2/(2 dt)) exp(-shift d h/dt)
// exp(-shift hy u_n/dt) exp(shift hx u_m/dt): 30 exponentials a step.
StepTables step_tables(const Path& p, int k, const Grid& g, const Grid& next, int side,
                       Base& kept) {
  const double dt = p.t[k] - p.t[k - 1];
  StepTables s;
  s.half = 0.5 / dt;
  s.twice = 2.0 / dt;
  s.hx = g.half;
  s.hy = next.half;
  s.side = double(side);
  s.u = offsets();
  s.from = side > 0 ? p.hi[k - 1] : p.lo[k - 1];
  s.to = side > 0 ? p.hi[k] : p.lo[k];
  const double h = 2.0 * g.half, shift = next.anchor - g.anchor;
  const bool lattice = g.half == next.half && g.half > 0.0 && g.orient == next.orient;
  const int reach = int(std::ceil((kReach * std::sqrt(dt) + std::abs(shift)) / h)) + 1;
  // the shift's factors: exponents up to (reach + 1) h |shift|/dt
  const bool factored = lattice && (reach + 1) * h * std::abs(shift) * 2.0 * s.half <= kFactored;
  s.base = &base_of(dt, s.hx, s.hy, factored ? reach : -1, kept);
  if (!factored) return s;
  s.reach = reach;
  double b[kNodes], c[kNodes];
  for (std::size_t i = 0; i < kNodes; ++i) {
    b[i] = std::exp(-2.0 * s.half * shift * s.hy * s.u[i]);
    c[i] = std::exp(2.0 * s.half * shift * s.hx * s.u[i]);
  }
  const double a0 = std::exp(-s.half * shift * shift);
  s.T.resize(std::size_t(2 * reach + 1));
  const std::size_t offset = std::size_t(s.base->reach - reach);
  for (int d = -reach; d <= reach; ++d) {
    const double a = a0 * std::exp(-2.0 * s.half * shift * d * h);
    const Block& G = s.base->G[std::size_t(d + reach) + offset];
    Block& T = s.T[std::size_t(d + reach)];
    for (std::size_t m = 0; m < kNodes; ++m)
      for (std::size_t n = 0; n < kNodes; ++n) T[m][n] = a * c[m] * b[n] * G[m][n];
  }
  return s;
}

// Adds to next.f[10 q + n] the sum over m of wf[10 p + m] G[m][n] and the
// stay factor 1 - exp(-2 a b/dt) of the pair, 1 where saturated.
void add_product(const StepTables& s, const double* wf, const Block& G, double alpha, double beta,
                 bool saturated, double* out) {
  double sum[kNodes] = {};
  if (saturated) {  // rows of G in turn: the inner loop runs over contiguous values
    for (std::size_t m = 0; m < kNodes; ++m)
#pragma GCC unroll 10
      for (std::size_t n = 0; n < kNodes; ++n) sum[n] += wf[m] * G[m][n];
    for (std::size_t n = 0; n < kNodes; ++n) out[n] += sum[n];
    return;
  }
  double Fn[kNodes], Fm[kNodes];
  const double F = std::exp(-s.twice * alpha * beta);
  for (std::size_t i = 0; i < kNodes; ++i) {
    Fn[i] = F * std::exp(s.side * s.twice * alpha * s.hy * s.u[i]);
    Fm[i] = std::exp(s.side * s.twice * beta * s.hx * s.u[i]);
  }
  for (std::size_t m = 0; m < kNodes; ++m)
    for (std::size_t n = 0; n < kNodes; ++n)
      sum[n] += wf[m] * G[m][n] * (1.0 - Fn[n] * Fm[m] * s.base->S[m][n]);
  for (std::size_t n = 0; n < kNodes; ++n) out[n] += sum[n];
}

// Adds the block of panels p (at t_{k-1}) and q (at t_k) to next.f (before
// the norm); false where a factor would exceed kFactored (the caller then
// sums pairwise).
bool add_block(const StepTables& s, const Grid& g, const std::vector<double>& wf, std::size_t p,
               std::size_t q, Grid& next) {
  const double alpha = s.side * (s.from - g.centre[p]), beta = s.side * (s.to - next.centre[q]);
  const double D = next.centre[q] - g.centre[p];
  const bool saturated = s.twice * (alpha - s.hx) * (beta - s.hy) > kSaturated;
  if (!saturated && s.twice * std::max(alpha, beta) * std::max(s.hx, s.hy) > kFactored)
    return false;
  // the cells' distance in widths: y - x = shift + d h between their centres
  const double d = next.orient * ((next.first_cell + next.orient * double(q)) -
                                  (g.first_cell + g.orient * double(p)));
  if (s.reach >= 0 && std::abs(d) <= s.reach) {
    add_product(s, &wf[kNodes * p], s.T[std::size_t(s.reach + int(d))], alpha, beta, saturated,
                &next.f[kNodes * q]);
    return true;
  }
  if (2.0 * s.twice * std::abs(D) * std::max(s.hx, s.hy) > kFactored) return false;
  Block G;
  const double A = std::exp(-s.half * D * D);
  double B[kNodes], C[kNodes];
  for (std::size_t i = 0; i < kNodes; ++i) {
    B[i] = A * std::exp(-2.0 * s.half * D * s.hy * s.u[i]);
    C[i] = std::exp(2.0 * s.half * D * s.hx * s.u[i]);
  }
  for (std::size_t m = 0; m < kNodes; ++m)
    for (std::size_t n = 0; n < kNodes; ++n) G[m][n] = C[m] * s.base->E[m][n] * B[n];
  add_product(s, &wf[kNodes * p], G, alpha, beta, saturated, &next.f[kNodes * q]);
  return true;
}

// The pairs of panels p and q node by node, within the reach of `pairs`.
void add_pairwise(const StepTables& s, const Grid& g, const std::vector<double>& wf,
                  const Band& pairs, std::size_t p, std::size_t q, Grid& next) {
  for (std::size_t n = 0; n < kNodes; ++n) {
    const std::size_t j = kNodes * q + n;
    const double y = next.x[j], b = s.twice * s.side * (s.to - y);
    const std::size_t lo = std::max(pairs.first[j], kNodes * p);
    const std::size_t hi = std::min(pairs.last[j], kNodes * p + kNodes);
    double sum = 0.0;
    for (std::size_t i = lo; i < hi; ++i) {
      const double d = y - g.x[i], e = s.side * (s.from - g.x[i]) * b;
      sum += wf[i] * std::exp(-s.half * d * d) * (e > kSaturated ? 1.0 : -std::expm1(-e));
    }
    next.f[j] += sum;
  }
}

bool bulk(const Grid& g, std::size_t panel) { return panel >= g.bulk_first && panel < g.bulk_last; }

void advance_one_side(const Path& p, int k, const Grid& g, Grid& next, const Band& pairs, int side,
                      Base& kept) {
  const StepTables tables = step_tables(p, k, g, next, side, kept);
  std::vector<double> wf(g.x.size());
  for (std::size_t i = 0; i < g.x.size(); ++i) wf[i] = g.w[i] * g.f[i];
  for (std::size_t q = 0; q < next.centre.size(); ++q) {
    // the panels at t_{k-1} that the panel's nodes reach
    const std::size_t first = pairs.first[kNodes * q] / kNodes;
    const std::size_t last = (pairs.last[kNodes * q + kNodes - 1] + kNodes - 1) / kNodes;
    for (std::size_t pp = first; pp < last; ++pp)
      if (!(bulk(next, q) && bulk(g, pp) && add_block(tables, g, wf, pp, q, next)))
        add_pairwise(tables, g, wf, pairs, pp, q, next);
  }
  const double norm = 1.0 / std::sqrt(2.0 * std::numbers::pi * (p.t[k] - p.t[k - 1]));
  for (double& f : next.f) f *= norm;
}

// The density at t_k from the density g at t_{k-1}.
Grid advance(const Path& p, int k, const Grid& g, double width, Base& kept) {
  Grid next = grid_at(p, k, width);
  const double s = sqrt_dt(p, k);
  const Band pairs = band(g, next, kReach * s);
  const bool open_below = std::isinf(p.lo[k - 1]) && std::isinf(p.lo[k]);
  const bool open_above = std::isinf(p.hi[k - 1]) && std::isinf(p.hi[k]);
  if (open_below != open_above) {
    advance_one_side(p, k, g, next, pairs, open_below ? 1 : -1, kept);
    return next;
  }
  for (std::size_t j = 0; j < next.x.size(); ++j) {
    const double y = next.x[j];
    double sum = 0.0;
    for (std::size_t i = pairs.first[j]; i < pairs.last[j]; ++i)
      sum += g.w[i] * g.f[i] * phi((y - g.x[i]) / s) * stay(p, k, g.x[i], y);
    next.f[j] = sum / s;
  }
  return next;
}

// The density at the first inner knot t_1 from W(0) = 0, and the crossing
// mass of the first segment.
Grid from_origin(const Path& p, double width, double& q) {
  q = segment(p, 1, 0.0).Q;
  Grid g = grid_at(p, 1, width);
  const double s = sqrt_dt(p, 1);
  for (std::size_t j = 0; j < g.x.size(); ++j)
    g.f[j] = phi(g.x[j] / s) / s * stay(p, 1, 0.0, g.x[j]);
  return g;
}

// The density of W(t_0) = N(0, t_0) inside the boundaries at t_0 > 0 (the
// window's start), and the normal mass outside them.
Grid from_window(const Path& p, double width, double& q) {
  const double s = std::sqrt(p.t[0]);
  q = Phi(p.lo[0] / s) + Phi(-p.hi[0] / s);
  Grid g = grid_at(p, 0, width);
  for (std::size_t j = 0; j < g.x.size(); ++j) g.f[j] = phi(g.x[j] / s) / s;
  return g;
}

// The time steps of a call's recursions handed to the caller's progress
// function; Cancelled, thrown where it says stop, ends the call (curve()).
struct Cancelled {};
class Steps {
 public:
  explicit Steps(const std::function<bool(int)>& progress) : progress_(progress) {}
  void next() {
    if (progress_ && !progress_(++count_)) throw Cancelled{};
  }

 private:
  const std::function<bool(int)>& progress_;
  int count_ = 0;
};

// P and Q for the piecewise-linear path, the values at the inner knots
// integrated on panels of the given width.
Pair march(const Path& p, double width, Steps& steps) {
  const int n = int(p.t.size()) - 1;
  const bool origin = p.t[0] == 0.0;
  if (origin && n == 1) {
    const Split s = segment(p, 1, 0.0);
    return {s.P, s.Q};
  }
  Pair r;
  Grid g = origin ? from_origin(p, width, r.Q) : from_window(p, width, r.Q);
  Base kept;  // the tables of the last step length
  for (int k = origin ? 2 : 1; k < n; ++k) {
    steps.next();
    Grid next = advance(p, k, g, width, kept);
    if (next.x.empty()) {  // the band has left the density's reach: all is crossed
      r.Q += mass(g);
      return r;
    }
    add_crossing(p, k, g, r.Q);
    g = std::move(next);
  }
  for (std::size_t i = 0; i < g.x.size(); ++i) {
    const Split last = segment(p, n, g.x[i]);
    r.P += g.w[i] * g.f[i] * last.P;
    r.Q += g.w[i] * g.f[i] * last.Q;
  }
  return r;
}

// A boundary's value at t: its function, or the interpolation of its knots.
double value_at(const CurveBoundary& b, double t) {
  if (b.f) return b.f(t);
  const auto it = std::upper_bound(b.t.begin(), b.t.end(), t);
  if (it == b.t.end()) return b.b.back();
  const auto i = std::size_t(it - b.t.begin());
  if (i == 0) return b.b.front();
  const double t0 = b.t[i - 1], t1 = b.t[i];
  const double u = (t - t0) / (t1 - t0);
  return b.b[i - 1] + u * (b.b[i] - b.b[i - 1]);
}

bool valid_knots(const CurveBoundary& b, double A, double B) {
  if (b.f) return true;
  if (b.t.size() < 2 || b.t.size() != b.b.size()) return false;
  if (!(b.t.front() <= A && b.t.back() >= B)) return false;
  for (std::size_t i = 0; i < b.t.size(); ++i) {
    if (!std::isfinite(b.t[i]) || !std::isfinite(b.b[i])) return false;
    if (i > 0 && !(b.t[i] > b.t[i - 1])) return false;
  }
  return true;
}

// The steps of a function boundary: equal where its bend is spread out;
// where it is concentrated, s = i/n in [0, 1] mapped to time by
// the inverse of G, the normalised integral of sqrt(|b''|) plus its mean
// (the interpolation error of a step h is h^2 |b''|/8: equal shares of it
// need steps like |b''|^(-1/2); the mean keeps half the steps even). G is
// piecewise linear over a pilot grid of kPilot equal intervals, |b''| from
// second differences there; the same map at every level keeps the steps
// nested and their ratios fixed, as the extrapolation needs.
constexpr int kPilot = 256;
constexpr double kConcentrated = 4.0;  // the largest sqrt |b''| against its mean

struct TimeMap {
  double A = 0.0, B = 1.0;
  std::vector<double> G;  // at the pilot points, G[0] = 0, G[kPilot] = 1; empty: equal steps
  double time(double s) const {
    if (G.empty()) return A + (B - A) * s;
    const auto j = std::size_t(std::upper_bound(G.begin(), G.end(), s) - G.begin());
    if (j == 0) return A;
    if (j >= G.size()) return B;
    const double u = (s - G[j - 1]) / (G[j] - G[j - 1]);
    return A + (B - A) * ((double(j) - 1.0 + u) / kPilot);
  }
};

TimeMap time_map(const std::optional<CurveBoundary>& lower,
                 const std::optional<CurveBoundary>& upper, double A, double B) {
  TimeMap map{A, B, {}};
  const double h = (B - A) / kPilot;
  std::vector<double> bend(kPilot, 0.0);  // per pilot interval
  for (const auto* b : {&lower, &upper}) {
    if (!*b || !(*b)->f) continue;
    std::vector<double> v(kPilot + 1);
    for (int j = 0; j <= kPilot; ++j) v[j] = (*b)->f(A + h * j);
    for (int j = 1; j < kPilot; ++j) {
      const double curvature = std::sqrt(std::abs(v[j + 1] - 2.0 * v[j] + v[j - 1])) / h;
      if (!std::isfinite(curvature)) return map;  // the reduction reports the value
      bend[j - 1] = std::max(bend[j - 1], curvature);
      bend[j] = std::max(bend[j], curvature);
    }
  }
  double mean = 0.0, top = 0.0;
  for (double x : bend) {
    mean += x / kPilot;
    top = std::max(top, x);
  }
  // a bend spread over the window is served as well by equal steps, whose
  // error expansion is the cleaner (the map's kinks at the pilot points
  // perturb the higher terms)
  if (!(top > kConcentrated * mean)) return map;
  map.G.assign(kPilot + 1, 0.0);
  for (int j = 0; j < kPilot; ++j) map.G[j + 1] = map.G[j] + bend[j] + mean;
  const double total = map.G[kPilot];
  for (double& g : map.G) g /= total;
  map.G[kPilot] = 1.0;
  return map;
}

// The times of the path: A, B, the knots inside (A, B), and n steps of the
// map where a boundary is a function (n = 0: none).
std::vector<double> times(const std::optional<CurveBoundary>& lower,
                          const std::optional<CurveBoundary>& upper, double A, double B, int n,
                          const TimeMap& map) {
  std::vector<double> t{A, B};
  for (const auto* b : {&lower, &upper})
    if (*b && !(*b)->f)
      for (double ti : (*b)->t)
        if (ti > A && ti < B) t.push_back(ti);
  for (int i = 1; i < n; ++i) t.push_back(map.time(double(i) / n));
  std::sort(t.begin(), t.end());
  t.erase(std::unique(t.begin(), t.end()), t.end());
  return t;
}

// The path for W, or an empty one where a function value is not finite.
Path reduce(const CurveMotion& m, const std::optional<CurveBoundary>& lower,
            const std::optional<CurveBoundary>& upper, double A, double B, int n,
            const TimeMap& map = {}) {
  Path p;
  p.t = times(lower, upper, A, B, n, map);
  for (double t : p.t) {
    const double l = lower ? value_at(*lower, t) : -kInf;
    const double u = upper ? value_at(*upper, t) : kInf;
    if ((lower && !std::isfinite(l)) || (upper && !std::isfinite(u))) return {};
    const double centre = m.start + m.drift * t;
    p.lo.push_back(lower ? (l - centre) / m.scale : -kInf);
    p.hi.push_back(upper ? (u - centre) / m.scale : kInf);
  }
  return p;
}

bool excluded(const Path& p) {
  if (p.t[0] == 0.0 && !(p.lo[0] < 0.0 && 0.0 < p.hi[0])) return true;
  for (std::size_t k = 0; k < p.t.size(); ++k)
    if (!(p.lo[k] < p.hi[k])) return true;
  return false;
}

// The tolerance met: each estimate within rtol of its value (of 1E-12
// where the value is smaller).
bool met(const CurveResult& r, double rtol) {
  return r.errorP <= rtol * std::max(r.P, kValueFloor) &&
         r.errorQ <= rtol * std::max(r.Q, kValueFloor);
}

// The relative accuracy of the engine's straight-line probabilities
// (precise/general.h), the floor of every estimate.
constexpr double kEngine = 1E-12;
// The mass a step may lose to the cuts: beyond 10 standard deviations of
// W(t_k) on an open side (at most 2 Phi(-10) = 1.5E-23 of W's mass), and the
// pairs beyond 10 sqrt(dt) (each x loses the normal mass of a step that
// long, 2 Phi(-10) of its own).
constexpr double kCut = 3E-23;

// The quadrature estimate of the fine recursion's P and Q on path p: the
// difference from the coarse recursion.
void quadrature_estimate(const Path& p, double P, double Q, double& errorP, double& errorQ,
                         Steps& steps) {
  if (!(p.t.size() > 2 || p.t[0] > 0.0)) return;  // one segment from 0: no values integrated
  const Pair coarse = march(p, kCoarse, steps);
  const double eP = std::abs(P - coarse.P), eQ = std::abs(Q - coarse.Q);
  // P + Q = 1 exactly: each is also known from the other's estimate
  const double defect = std::abs(1.0 - P - Q);
  errorP += std::min(eP, defect + eQ);
  errorQ += std::min(eQ, defect + eP);
}

// P, Q and their estimates for one path, the quadrature's where asked.
CurveResult estimate(const Path& p, bool quadrature, Steps& steps) {
  const Pair fine = march(p, kFine, steps);
  CurveResult r;
  r.P = fine.P;
  r.Q = fine.Q;
  r.steps = int(p.t.size()) - 1;
  // the cuts of the value axes lose at most kCut of mass per step
  r.errorP = kEngine * r.P + kCut * r.steps;
  r.errorQ = kEngine * r.Q + kCut * r.steps;
  if (quadrature) quadrature_estimate(p, fine.P, fine.Q, r.errorP, r.errorQ, steps);
  return r;
}

// Romberg's table on the exponents 2, 3, 4, ... of h for the sequence of
// halved steps: row j holds the extrapolations of values[0..j].
struct Romberg {
  std::vector<std::vector<double>> rows;
  void add(double v) {
    std::vector<double> row{v};
    const std::size_t j = rows.size();
    for (std::size_t i = 1; i <= j; ++i) {
      const double factor = std::ldexp(1.0, int(i) + 1) - 1.0;  // 2^(i+1) - 1
      row.push_back(row[i - 1] + (row[i - 1] - rows[j - 1][i - 1]) / factor);
    }
    rows.push_back(std::move(row));
  }
  double best() const { return rows.back().back(); }
  // the change of the diagonal from the last row to this one
  double change() const {
    const std::size_t j = rows.size() - 1;
    return j == 0 ? kInf : std::abs(rows[j][j] - rows[j - 1][j - 1]);
  }
};

// The work of one recursion on the path with panels of the given width, in
// nanoseconds of one core, roughly: the pairs of nodes within reach at each
// step, 1.5 ns a pair against one line (cells' tables), 25 ns between two
// lines, 2 us where a bridge needs the engine's pinned two-line probability
// (a band narrower than kRange + kReach spreads: most of its pairs).
double work(const Path& p, double width) {
  double total = 0.0;
  for (std::size_t k = 1; k + 1 < p.t.size(); ++k) {
    const double spread = kTail * std::sqrt(p.t[k]);
    const double span = std::min(p.hi[k], spread) - std::max(p.lo[k], -spread);
    if (!(span > 0.0)) break;
    const double h = panel_width(p, int(k), width, span);
    const double root = std::sqrt(p.t[k] - p.t[k - 1]);
    const double nodes = kNodes * std::ceil(span / h),
                 reach = std::min(nodes, kNodes * 2.0 * kReach * root / h);
    double cost = 1.5;
    if (std::isfinite(p.lo[k]) && std::isfinite(p.hi[k])) {
      const double pinned =
          std::clamp(((kRange + kReach) * root - span) / (kReach * root), 0.0, 1.0);
      cost = 25.0 + 2000.0 * pinned;
    }
    total += nodes * reach * cost;
  }
  return total;
}

// The extrapolation within `budget` (work()'s nanoseconds): a level after
// the first two (8 and 16 steps, which a band whose P is small beside the
// equations' absolute accuracy may need, and which take at most some tens of
// ms) whose recursions (the fine and, where it ends there, the coarse) would
// pass it is not begun; the last level done then gets its quadrature
// estimate (within the budget, which kept room for it) and the answer is 152.
CurveResult extrapolate(const CurveMotion& m, const std::optional<CurveBoundary>& lower,
                        const std::optional<CurveBoundary>& upper, double A, double B, double rtol,
                        Steps& steps, double budget = kInf) {
  Romberg P, Q;
  CurveResult r;
  const TimeMap map = time_map(lower, upper, A, B);
  Path last;
  CurveResult last_one;
  double spent = 0.0;
  for (int level = 0; level < kMaxLevels; ++level) {
    Path p = reduce(m, lower, upper, A, B, kFirstSteps << level, map);
    if (p.t.empty()) return {kNaN, kNaN, kNaN, kNaN, 0, kCurveInput};
    if (excluded(p)) return {0.0, 1.0, 0.0, 0.0, int(p.t.size()) - 1, 0};
    const double fine = work(p, kFine), coarse = work(p, kCoarse);
    if (level > 1 && spent + fine + coarse > budget) {
      quadrature_estimate(last, last_one.P, last_one.Q, r.errorP, r.errorQ, steps);
      break;
    }
    spent += fine;
    // the quadrature's estimate only where the extrapolation's is met or
    // at the last level: below it, the extrapolation's dominates
    const CurveResult one = estimate(p, false, steps);
    P.add(one.P);
    Q.add(one.Q);
    r.P = std::clamp(P.best(), 0.0, 1.0);
    r.Q = std::clamp(Q.best(), 0.0, 1.0);
    r.errorP = kSafety * P.change() + one.errorP;
    r.errorQ = kSafety * Q.change() + one.errorQ;
    r.steps = one.steps;
    if (met(r, rtol) || level + 1 == kMaxLevels) {
      quadrature_estimate(p, one.P, one.Q, r.errorP, r.errorQ, steps);
      if (met(r, rtol)) return r;
      break;
    }
    last = std::move(p);
    last_one = one;
  }
  r.error = kCurveTolerance;
  return r;
}

bool valid_input(const CurveMotion& m, const std::optional<CurveBoundary>& lower,
                 const std::optional<CurveBoundary>& upper, double A, double B, double rtol) {
  return (lower || upper) && std::isfinite(A) && std::isfinite(B) && A >= 0.0 && B > A &&
         std::isfinite(m.drift) && std::isfinite(m.start) && std::isfinite(m.scale) &&
         m.scale > 0.0 && rtol >= 1E-12 && rtol <= 0.1 && (!lower || valid_knots(*lower, A, B)) &&
         (!upper || valid_knots(*upper, A, B));
}

// A side of W for the Volterra equations: the boundary less the motion's
// centre, in units of its scale.
VolterraSide reduced(const CurveMotion& m, const CurveBoundary& b) {
  VolterraSide v;
  if (!b.f) {  // knots: their interpolation, and the slope of the segment ending at t
    v.b = [&m, &b](double t) { return (value_at(b, t) - m.start - m.drift * t) / m.scale; };
    v.db = [&m, &b](double t) {
      const auto i = std::size_t(std::lower_bound(b.t.begin(), b.t.end(), t) - b.t.begin());
      const std::size_t k = std::clamp<std::size_t>(i, 1, b.t.size() - 1);
      const double slope = (b.b[k] - b.b[k - 1]) / (b.t[k] - b.t[k - 1]);
      return (slope - m.drift) / m.scale;
    };
    return v;
  }
  v.b = [&m, &b](double t) { return (b.f(t) - m.start - m.drift * t) / m.scale; };
  if (b.df) v.db = [&m, &b](double t) { return (b.df(t) - m.drift) / m.scale; };
  return v;
}

// Functions from time 0 by the Volterra equations (METHOD 4), error
// kCurveTolerance where they miss rtol; nothing where they do not apply.
std::optional<CurveResult> by_volterra(const CurveMotion& m,
                                       const std::optional<CurveBoundary>& lower,
                                       const std::optional<CurveBoundary>& upper, double A,
                                       double B, double rtol, Steps& steps) {
  if (A != 0.0 || (lower && !lower->f) || (upper && !upper->f)) return std::nullopt;
  const std::optional<VolterraSide> lo = lower ? std::optional(reduced(m, *lower)) : std::nullopt;
  const std::optional<VolterraSide> hi = upper ? std::optional(reduced(m, *upper)) : std::nullopt;
  // each level of the equations is a step of the progress
  const VolterraResult v =
      volterra(lo ? &*lo : nullptr, hi ? &*hi : nullptr, B, rtol, false, [&] { steps.next(); });
  if (!v.finite) return CurveResult{kNaN, kNaN, kNaN, kNaN, 0, kCurveInput};
  if (v.outside) return CurveResult{0.0, 1.0, 0.0, 0.0, v.steps, 0};
  return CurveResult{v.P, v.Q, v.errorP, v.errorQ, v.steps, v.met ? 0 : kCurveTolerance};
}

}  // namespace

CurveResult curve(const CurveMotion& motion, const std::optional<CurveBoundary>& lower,
                  const std::optional<CurveBoundary>& upper, double T, double rtol) {
  return curve(motion, lower, upper, 0.0, T, rtol);
}

CurveResult curve(const CurveMotion& motion, const std::optional<CurveBoundary>& lower,
                  const std::optional<CurveBoundary>& upper, double A, double B, double rtol,
                  const std::function<bool(int)>& progress) {
  if (!valid_input(motion, lower, upper, A, B, rtol))
    return {kNaN, kNaN, kNaN, kNaN, 0, kCurveInput};
  Steps steps(progress);
  try {
    if ((lower && lower->f) || (upper && upper->f)) {
      const auto v = by_volterra(motion, lower, upper, A, B, rtol, steps);
      if (v && v->error != kCurveTolerance) return *v;
      // after the equations: not where the floor kEngine of every estimate
      // passes rtol already, and within a bounded time (kFallback)
      if (v && rtol <= kEngine) return *v;
      const CurveResult r =
          extrapolate(motion, lower, upper, A, B, rtol, steps, v ? kFallback : kInf);
      // both short of rtol: the answer with the smaller estimates
      if (v && r.error == kCurveTolerance && v->errorP + v->errorQ < r.errorP + r.errorQ) return *v;
      return r;
    }
    const Path p = reduce(motion, lower, upper, A, B, 0);
    if (excluded(p)) return {0.0, 1.0, 0.0, 0.0, int(p.t.size()) - 1, 0};
    if (!resolvable(p)) return {kNaN, kNaN, kInf, kInf, int(p.t.size()) - 1, kCurveTolerance};
    CurveResult r = estimate(p, true, steps);
    if (!met(r, rtol)) r.error = kCurveTolerance;
    return r;
  } catch (const Cancelled&) {
    return {kNaN, kNaN, kNaN, kNaN, 0, kCancelled};
  }
}

CurvePassage curve_passage(const CurveMotion& motion, const std::optional<CurveBoundary>& lower,
                           const std::optional<CurveBoundary>& upper, double t, double rtol) {
  CurvePassage out;
  if (t <= 0.0 && valid_input(motion, lower, upper, 0.0, 1.0, rtol)) return out;
  if (!valid_input(motion, lower, upper, 0.0, t, rtol)) {
    out = {{kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}, 0, kCurveInput};
    return out;
  }
  const std::optional<VolterraSide> lo =
      lower ? std::optional(reduced(motion, *lower)) : std::nullopt;
  const std::optional<VolterraSide> hi =
      upper ? std::optional(reduced(motion, *upper)) : std::nullopt;
  const VolterraResult v = volterra(lo ? &*lo : nullptr, hi ? &*hi : nullptr, t, rtol, true);
  if (!v.finite) {
    out = {{kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}, v.steps, kCurveInput};
    return out;
  }
  out.steps = v.steps;
  if (v.outside) return out;  // crossed at once: no density, F undefined per side
  for (int side = 0; side < 2; ++side) {
    out.density[side] = v.density[side];
    out.F[side] = v.F[side];
    out.errorDensity[side] = v.errorDensity[side];
    out.errorF[side] = v.errorF[side];
  }
  if (!v.met) out.error = kCurveTolerance;
  return out;
}

std::vector<double> curve_times(double A, double B, bool differences) {
  std::vector<double> t{A, B};
  // the equal steps as the time map forms them (i/n for n = 8..512 are among j/512)
  for (int j = 0; j <= kFirstSteps << (kMaxLevels - 1); ++j)
    t.push_back(TimeMap{A, B, {}}.time(double(j) / (kFirstSteps << (kMaxLevels - 1))));
  if (A == 0.0) {
    const std::vector<double> v = volterra_times(B, differences);
    t.insert(t.end(), v.begin(), v.end());
  }
  std::sort(t.begin(), t.end());
  t.erase(std::unique(t.begin(), t.end()), t.end());
  return t;
}

namespace {

// The side of the level of one evaluation, kept with its estimate.
struct Sided {
  double gap = 0.0, error = 0.0;
  CurveResult r;
};

Sided side(const std::function<CurveResult(double)>& evaluate, bool crossing, double level,
           double theta) {
  Sided s;
  s.r = evaluate(theta);
  s.gap = (crossing ? s.r.Q : s.r.P) - level;
  s.error = crossing ? s.r.errorQ : s.r.errorP;
  return s;
}

}  // namespace

CurveSolution curve_solve(const std::function<CurveResult(double)>& evaluate, bool crossing,
                          double level, double lo, double hi) {
  CurveSolution out;
  out.error = kCurveRange;
  if (!(level > 0.0 && level < 1.0 && std::isfinite(lo) && std::isfinite(hi) && lo < hi))
    return out;
  Sided a = side(evaluate, crossing, level, lo), b = side(evaluate, crossing, level, hi);
  out.evaluations = 2;
  for (const Sided* s : {&a, &b})
    if (s->r.error == kCurveInput) {
      out.error = kCurveInput;
      out.value = kNaN;
      return out;
    }
  if (!(a.gap * b.gap <= 0.0)) return out;
  Sided best = std::abs(a.gap) <= std::abs(b.gap) ? a : b;
  double best_theta = std::abs(a.gap) <= std::abs(b.gap) ? lo : hi;
  auto f = [&](double theta) {
    const Sided s = side(evaluate, crossing, level, theta);
    ++out.evaluations;
    if (std::isnan(s.gap)) throw std::domain_error("not a number");
    if (std::abs(s.gap) < std::abs(best.gap)) {
      best = s;
      best_theta = theta;
    }
    return s.gap;
  };
  // done when the bracket is 1E-12 of theta wide, or where the ends'
  // probabilities stand within their estimates of the level
  auto narrow = [&](double x, double y) {
    return std::abs(y - x) <= 1E-12 * std::max(std::abs(x), std::abs(y)) ||
           std::abs(best.gap) <= best.error;
  };
  std::uintmax_t iterations = 100;
  try {
    boost::math::tools::toms748_solve(f, lo, hi, a.gap, b.gap, narrow, iterations);
  } catch (const std::exception&) {  // a probability that is not a number
    out.value = kNaN;
    out.error = kCurveInput;
    return out;
  }
  out.value = best_theta;
  out.P = best.r.P;
  out.Q = best.r.Q;
  out.error = best.r.error;  // 152 where the root's own estimate misses its tolerance
  return out;
}

}  // namespace bcross
