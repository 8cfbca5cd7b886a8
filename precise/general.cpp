// The general process between two lines: reductions to the standard Wiener
// process, the one-sided closed forms and the bridge's whole-span series
// (precise/general.h).
#include "precise/general.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <optional>

#include "core/errors.h"
#include "precise/bands.h"
#include "precise/normal.h"
#include "precise/precise.h"

namespace bcross {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr Answer kNone{0.0, 1.0, 0};
constexpr Answer kAll{1.0, 0.0, 0};

// P = 1 - exp(-e) and Q = exp(-e), e >= 0, with one exponential: the
// smaller of the two computed, the other its complement.
Split crossing_exp(double e) {
  if (e >= std::numbers::ln2) {
    const double Q = std::exp(-e);
    return {1.0 - Q, Q};
  }
  const double P = -std::expm1(-e);
  return {P, 1.0 - P};
}

constexpr int kOneLine = kLineQuadrature, kTwoLines = kLineQuadrature2, kInvalid = kGeneralValue;

// A line of the reduced problem for W, c + d t, with its level at the
// window's start formed from the request's own terms: c and d are each
// rounded, and for a steep line c + d A from them would lose the digits
// that decide a late window (1E14 - 1E14 at A with an ulp of 0.03).
// Its level at the window's end likewise (NaN: none formed; then from the
// level at the start and d): a line that falls to near the mean path there
// decides a window from time 0 by that distance alone.
struct ReducedLine {
  double c, d, at_start;
  double at_end = kNaN;
  ReducedLine mirrored() const { return {-c, -d, -at_start, -at_end}; }
};

// c + d t - (x + m t), the products exact and the sum compensated: a steep
// line that falls to near the mean path at t keeps its distance from it
// (1.0203539E-5 - 6.4958408E-8 against a start of 1.0138581E-5 leaves 2.1E-22,
// an eighth of the start's ulp).
double distance_at(double c, double d, double x, double m, double t) {
  const double dt = d * t, mt = m * t;
  double sum = c, low = std::fma(d, t, -dt) - std::fma(m, t, -mt);
  for (const double term : {-x, dt, -mt}) {
    const double next = sum + term, part = next - sum;
    low += (sum - (next - part)) + (term - part);
    sum = next;
  }
  return sum + low;
}

// W below the line over [A, B]: the precise engine's line (its own failure
// is 121 for a level, reported here as the line's).
Answer below_line(const ReducedLine& l, double A, double B, double length) {
  const double at_end = std::isnan(l.at_end) ? std::fma(l.d, length, l.at_start) : l.at_end;
  Answer r = line(A, B, l.c, l.d, l.at_start, length, at_end);
  if (r.error != 0) r.error = kOneLine;
  return r;
}

Answer answer(Split s, int failure) { return checked({s.P, s.Q, 0}, failure); }

// A line that the other dominates decides: the band's Q lies between
// max(Q1, Q2) and Q1 + Q2, and its P between P1 - Q2 and P1 (Qi, Pi each
// line alone by its closed form, line 1 the one of larger Q). Where Q2 is
// below 1E-13 of both P1 and Q1, line 1 alone is the answer to that relative
// accuracy in P and in Q: a line so far that it is never crossed within
// the window (a bridge's window to its horizon, which out_of_reach cannot
// bound), or one crossed almost surely, where the band's quadrature of
// extreme scales would fail or lose digits. Nothing where neither decides.
//
// From time 0 the share of P1 that the other line takes, R = P1 - P, has a
// finer bound where that line falls away from the band (mirrored: -b - a t,
// a, b > 0, the lead line c + d t). At t* = ((k + sqrt(k^2 + 4ab))/(2a))^2,
// where (a t* - b)/sqrt(t*) = k = 40:
// - a path crosses the other line after t* with probability at most
//   E[exp(-2a (W(t*) + b + a t*)); W(t*) > -b - a t*] = exp(-2ab) Phi(-k)
//   (from each point at t* the line falling away is ever reached with
//   probability exp(-2a m), m the distance), below 1E-349;
// - one that crosses it at tau <= t* (probability at most Q2) lies then at
//   most w* = max(w(0), w(t*)) below the lead line, w(t) = c + b + (d + a) t,
//   and stays below it over the B - tau >= B - t* left with probability at
//   most P{sup W < w* + max(d, 0) B} <= sqrt(2/pi) (w* + max(d, 0) B)/sqrt(B - t*).
// A steeply falling line beside a nearly constant one over a window far
// longer than the band's width squared: Q2 = 6.6E-35 against P1 = 4.8E-41,
// where the band's images cancel to P = 0 (terms of 1/2), and R < 5E-75.
double crossed_and_kept(const ReducedLine& lead, const ReducedLine& other, double B) {
  const double a = -other.d, b = -other.at_start, ab = a * b;
  if (!(a > 0.0 && b > 0.0 && std::isfinite(ab) && std::isfinite(B))) return 1.0;
  constexpr double k = 40.0;
  const double root = (k + std::sqrt(k * k + 4.0 * ab)) / (2.0 * a), t = root * root;
  if (!(t < 0.5 * B)) return 1.0;
  const double w0 = lead.at_start + b, wt = std::fma(lead.d + a, t, w0);
  const double reach = std::max(w0, wt) + std::max(lead.d, 0.0) * B;
  return std::min(1.0, std::sqrt(2.0 / std::numbers::pi) * reach / std::sqrt(B - t));
}

// Lines apart in time over a late window (A > 0): a lower line falling away
// so steeply that it is decided within [A, A + delta], while the upper one
// is out of reach there (both in the frame where the fast line is the lower
// one). delta, doubled from A, is where the fast line lies 400/|e| below
// r = 40 sqrt(A + delta) (e its slope): from |W(A + delta)| <= r it is ever
// reached after with probability at most exp(-800), and |W(A + delta)| > r has
// probability 2 Phi(-40) < 1E-349. The upper line, not reached before A + delta,
// is then stayed below from W(A + delta) = w with a probability g(w) that
// falls with w, so g(r) <= g <= g(-r) there, and the band's P is
// P_fast P_lead within the relative spread g(-r)/g(r) - 1 (each P of a line
// alone over [A, B]); Q = Q_lead + P_lead Q_fast. Taken where that spread
// times P is below 1E-13 of the smaller side (where r is below the rounding
// of the upper line's level, the spread is 0: g moves by less there than by
// that level's own rounding). A lower line 6.6 sd below the
// start at A = 1E-307 falling at 2E154 beside an upper one falling to 7.6 sd
// above the mean path over [A, 5.7E9]: the band's images from each start are
// normal tails of 1E-14 cancelling to a P of 2.7E-20, whose arguments' rounding
// left P 1.8E-9 off and a staircase in B; the upper line alone is smooth.
std::optional<Answer> apart_in_time(const ReducedLine& lead, const ReducedLine& fast, double A,
                                    double length, const Answer& lead_alone,
                                    const Answer& fast_alone) {
  const double f = fast.at_start, e = fast.d;
  if (!(A > 0.0 && e < 0.0 && std::isfinite(e) && std::isfinite(f) && std::isfinite(length)))
    return std::nullopt;
  const auto decided = [&](double delta) {
    return -std::fma(e, delta, f) - 40.0 * std::sqrt(A + delta) >= 400.0 / -e;
  };
  double delta = A;  // (at most about 2100 doublings from the least A to the largest length)
  while (!decided(delta) && delta < length) delta *= 2.0;
  if (!(delta < length) || !out_of_reach(lead.at_start, lead.d, A, delta)) return std::nullopt;
  const double r = 40.0 * std::sqrt(A + delta), rest = length - delta;
  const double at = std::fma(lead.d, delta, lead.at_start);
  const double end =
      std::isnan(lead.at_end) ? std::fma(lead.d, length, lead.at_start) : lead.at_end;
  // from w = r and w = -r at A + delta: the line r nearer and r farther
  const Answer nearer = line(0.0, rest, at - r, lead.d, at - r, rest, end - r);
  const Answer farther = line(0.0, rest, at + r, lead.d, at + r, rest, end + r);
  if (!nearer.ok() || !farther.ok() || !(nearer.P > 0.0)) return std::nullopt;
  const double P = lead_alone.P * fast_alone.P, Q = lead_alone.Q + lead_alone.P * fast_alone.Q;
  const double spread = (farther.P - nearer.P) / nearer.P;
  if (!(std::min(P, Q) >= 1E-280 && spread * P <= 1E-13 * std::min(P, Q))) return std::nullopt;
  return Answer{P, Q, 0};
}

std::optional<Answer> dominant_line(const ReducedLine& lower, const ReducedLine& upper, double A,
                                    double B, double length) {
  const ReducedLine mirrored = lower.mirrored();
  const Answer up = below_line(upper, A, B, length);
  const Answer low = below_line(mirrored, A, B, length);
  if (up.error != 0 || low.error != 0) return std::nullopt;
  // the band's P is at most each line's: none where a line alone has none
  // (a line 1E-277 below the start under a scale of 2E140: its P is about
  // 1E-423, and the band's images gave 1.4E-245)
  if (up.P == 0.0 || low.P == 0.0) return kNone;
  const bool upper_leads = up.Q >= low.Q;
  const Answer& lead = upper_leads ? up : low;
  const double other = upper_leads ? low.Q : up.Q;
  const double least = std::min(lead.P, lead.Q);
  if (other <= 1E-13 * least) return lead;
  // (the crossings after t* below 1E-349: nothing against a P1 above 1E-280)
  if (A == 0.0 && least >= 1E-280) {
    // (the window is [0, length])
    const double kept = upper_leads ? crossed_and_kept(upper, lower, length)
                                    : crossed_and_kept(mirrored, upper.mirrored(), length);
    if (other * kept <= 1E-13 * least) return lead;
  }
  if (const auto r = apart_in_time(upper, lower, A, length, up, low)) return r;
  return apart_in_time(mirrored, upper.mirrored(), A, length, low, up);
}

// Between lines L1 and L2 of the reduced problem, either possibly absent,
// over [A, B] of length `length` (given apart: the bridge's mapped window
// would lose the digits of a short one in B - A).
Answer reduced(std::optional<ReducedLine> lower, std::optional<ReducedLine> upper, double A,
               double B, double length) {
  // a line whose level at A lies infinitely many standard deviations on the
  // wrong side (a scale so small that the distance overflows) is crossed
  if ((upper && upper->at_start == -kInf) || (lower && lower->at_start == kInf)) return kNone;
  // a level that the reduction could not form is no answer
  if ((upper && std::isnan(upper->at_start)) || (lower && std::isnan(lower->at_start)))
    return {kNaN, kNaN, lower && upper ? kTwoLines : kOneLine};
  // a line out of reach over the window is no line (precise/bands.h)
  // (each line at A by its height formed from the request's own terms)
  if (upper && out_of_reach(upper->at_start, upper->d, A, length)) upper.reset();
  if (lower && out_of_reach(-lower->at_start, -lower->d, A, length)) lower.reset();
  if (!lower && !upper) return kAll;
  if (lower && upper) {
    if (negligible_band(lower->at_start, lower->d, upper->at_start, upper->d, A, length))
      return kNone;
    if (const auto lead = dominant_line(*lower, *upper, A, B, length)) return *lead;
    return answer(two_lines_at(lower->at_start, lower->d, upper->at_start, upper->d, A, length),
                  kTwoLines);
  }
  if (upper) return below_line(*upper, A, B, length);
  return below_line(lower->mirrored(), A, B, length);
}

// The motion's line for W: ((c - x) + (d - m) t)/s; at A its level is
// (c + d A) - (x + m A) over s, each sum rounded once, or c + d A of the
// reduced line, whichever rounds the smaller terms: each is off by about
// eps times the sizes of its terms, |c + d A| + |x + m A| for the first and
// |c - x| + |d - m| A for the second. The first for a steep line far from 0
// (1E14 - 1E14 at A, where the reduced c and d are rounded 0.03 apart), the
// second for a line beside the drift (d - m exact, 0 for a line parallel to
// it, while c + d A and x + m A at A = 2.7E56 are 3.8E57 each, whose ulp
// 5E41 hid the distance 7.8E28 between them: P 0.102 where it is 0.942).
// At a finite B the same distance exactly (distance_at).
double shifted_at(const StraightLine& l, double x, double m, double s, double A, double c,
                  double d) {
  if (A == 0.0) return c;
  const double line_at = std::fma(l.d, A, l.c), mean_at = std::fma(m, A, x);
  const double level = line_at - mean_at, reduced = std::fma(d, A, c);
  const bool terms_smaller =
      std::fabs(line_at) + std::fabs(mean_at) <= std::fabs(l.c - x) + std::fabs(l.d - m) * A;
  if (std::isfinite(level) && (terms_smaller || !std::isfinite(reduced))) return level / s;
  // where the line's or the mean path's level at a far A leaves the doubles
  // (1.3E71 A = 1.2E353), its distance in units of s from the reduced line
  // itself, whose terms may stay in range (2.3E-209 A = 2.2E73, about 0 sd
  // of W(A); the overflowed level put the line infinitely far, P = 1)
  if (std::isfinite(reduced)) return reduced;
  // where the reduced c or d overflows too (a scale of 2E-225), the distance
  // (c - x) + (d - m) A before its division, whose sign stands where it
  // overflows (both levels inf and c + d A inf - inf: a NaN level, 123)
  const double apart = std::fma(l.d - m, A, l.c - x) / s;
  if (!std::isnan(apart)) return apart;
  // (where that is NaN too, the infinite distance stands)
  return std::isnan(reduced) ? level / s : reduced;
}

// A level at the end formed where it is finite (else left unformed).
void set_end(ReducedLine& line, double at_end) {
  if (std::isfinite(at_end)) line.at_end = at_end;
}

std::optional<ReducedLine> shifted(const std::optional<StraightLine>& l, double x, double m,
                                   double s, double A, double B) {
  if (!l) return std::nullopt;
  const double c = (l->c - x) / s, d = (l->d - m) / s;
  ReducedLine line{c, d, shifted_at(*l, x, m, s, A, c, d)};
  if (std::isfinite(B)) set_end(line, distance_at(l->c, l->d, x, m, B) / s);
  return line;
}

// A sum of products x y over the bridge's unit s sqrt T with every binary
// exponent apart: each product's mantissa scaled to the largest product's
// exponent, summed, and divided by the unit's mantissa, the exponents
// applied once. Where a product, the sum or the unit leaves the doubles but
// the quotient does not, the quotient: a scale of 6E245 over a horizon of
// 3E228 is a unit of 1E360, and c + d T of a line falling by 1E234 over it
// overflows, while the distance is -1E234 sqrt T/s = -3E102 units (every
// such distance was 0 or NaN: 1.1% of pinned one-line problems with
// magnitudes 10^U(-300, 300) failed with a NaN level). With one product
// x 1, the same double as x/(s sqrt T) wherever that stays normal.
struct Product {
  double x, y;
};

double over_unit(std::initializer_list<Product> products, double s, double T) {
  int es = 0, er = 0;
  const double unit = std::frexp(s, &es) * std::frexp(std::sqrt(T), &er);
  double mantissa[4] = {}, sum = 0.0;
  int exponent[4] = {}, largest = std::numeric_limits<int>::min(), n = 0;
  for (const Product& p : products) {
    int ex = 0, ey = 0;
    mantissa[n] = std::frexp(p.x, &ex) * std::frexp(p.y, &ey);
    exponent[n] = ex + ey;
    if (mantissa[n] != 0.0) largest = std::max(largest, exponent[n]);
    ++n;
  }
  if (largest == std::numeric_limits<int>::min()) return 0.0;
  for (int i = 0; i < n; ++i) sum += std::ldexp(mantissa[i], exponent[i] - largest);
  return std::ldexp(sum / unit, largest - es - er);
}

// The line for W after the bridge's time change: intercept the distance at
// the start, slope the distance at the end, both in units of s sqrt T; at A
// (time A/(T - A) for W) the distance from the bridge's mean line there,
// (c + d A) - (x + (y - x) A/T), in units of s (T - A)/sqrt T. Each formed
// as below and, where a sum leaves the doubles before its division, by
// over_unit from its terms.
ReducedLine pinned_at_start(const StraightLine& l, const BrownianProcess& p, double A) {
  const double T = p.horizon, s = p.scale;
  const auto distance = [&](double sum, std::initializer_list<Product> terms) {
    return over_unit(std::isfinite(sum) ? std::initializer_list<Product>{{sum, 1.0}} : terms, s, T);
  };
  // (the line at T rounded once: a steep line's c + d T in two roundings may
  // lose every digit, 8.07E200 - 1.18E198 T at T = 685)
  const double c = distance(l.c - p.start, {{l.c, 1.0}, {p.start, -1.0}});
  const double d = distance(std::fma(l.d, T, l.c) - p.end, {{l.c, 1.0}, {l.d, T}, {p.end, -1.0}});
  if (A == 0.0 || !(A < T)) return ReducedLine{c, d, c};
  // the distance over the unit first: its product with T and the unit's
  // with T - A underflow together for a tiny scale and horizon (0/0, and a
  // NaN level answered P = 1 for a line 1E3 times the start above it)
  // (compensated, as at B: a line from the start rising by 1.5E-8 by a tiny
  // A, whose level 36.66 + 1.5E-8 rounded to its ulp of 7E-15, moved Q by
  // 2.7E-7 between neighbouring A; by terms, the mean as x (T - A)/T + y A/T)
  const double level = distance(distance_at(l.c, l.d, p.start, (p.end - p.start) / T, A),
                                {{l.c, 1.0}, {l.d, A}, {p.start, -(T - A) / T}, {p.end, -A / T}});
  return ReducedLine{c, d, level * (T / (T - A))};
}

std::optional<ReducedLine> pinned_line(const std::optional<StraightLine>& l,
                                       const BrownianProcess& p, double A, double B) {
  if (!l) return std::nullopt;
  ReducedLine line = pinned_at_start(*l, p, A);
  // at B < T (time B/(T - B) for W) the distance from the mean line exactly
  const double T = p.horizon, slope = (p.end - p.start) / T;
  if (B < T)
    set_end(line, over_unit({{distance_at(l->c, l->d, p.start, slope, B), 1.0}}, p.scale, T) *
                      (T / (T - B)));
  return line;
}

// One line of the band at A as the other one's height plus or minus the
// width from the lines' own difference, (c2 - c1) + (d2 - d1) A by one fma,
// scaled as the heights are (`scaled`), where its terms are the smaller: each
// height is a distance from the mean path at A rounded apart (1.6388 - 1.6330), and
// a narrow band's width of 3E-4 from two of them carried an error of 7E-13,
// which moved a P of 7E-188 (an exponent of -431 in 1/width^2) by 8E-10.
template <typename Scaled>
void width_apart(const std::optional<StraightLine>& lower, const std::optional<StraightLine>& upper,
                 double A, double mean, std::optional<ReducedLine>& low,
                 std::optional<ReducedLine>& up, Scaled scaled) {
  if (!low || !up || A == 0.0 || !std::isfinite(low->at_start)) return;
  const double dc = upper->c - lower->c, dd = upper->d - lower->d;
  const double lines = std::fabs(dc) + std::fabs(dd) * A;
  const double h_lower = std::fma(lower->d, A, lower->c), h_upper = std::fma(upper->d, A, upper->c);
  // (and the lower height plus that width no rougher than the upper height
  // itself: not beside a far lower line)
  if (!(lines < std::fabs(h_lower) + std::fabs(h_upper) + 2.0 * std::fabs(mean) &&
        std::fabs(h_lower - mean) + lines < std::fabs(h_upper) + std::fabs(mean)))
    return;
  const double width = scaled(std::fma(dd, A, dc));
  if (!std::isfinite(width)) return;
  // anchored at the line nearer the mean path, whose distance is the finer
  // (a line 4.3E-10 units from it beside one 3.4E-4 away: the nearer one
  // as the farther one's distance plus the width kept only 1E-10 of its own)
  if (std::isfinite(up->at_start) && std::fabs(up->at_start) < std::fabs(low->at_start))
    low->at_start = up->at_start - width;
  else
    up->at_start = low->at_start + width;
}

// t/(T - t), the bridge's time for W; infinite at T.
double wiener_time(double t, double T) {
  return t < T ? t / (T - t) : std::numeric_limits<double>::infinity();
}

bool inside(const std::optional<StraightLine>& lower, const std::optional<StraightLine>& upper,
            double t, double x) {
  return (!lower || std::fma(lower->d, t, lower->c) < x) &&
         (!upper || x < std::fma(upper->d, t, upper->c));
}

bool apart(const std::optional<StraightLine>& lower, const std::optional<StraightLine>& upper,
           double t) {
  if (!lower || !upper) return true;
  // each level rounded once: a steep line's c + d t in two roundings may
  // lose every digit (7.3E120 - 4.9E120 t at t = 1.48 is 4.8E104)
  const double low = std::fma(lower->d, t, lower->c), up = std::fma(upper->d, t, upper->c);
  if (std::isfinite(low) && std::isfinite(up)) return low < up;
  // where the levels leave the doubles, their difference (both 1E337 and
  // more at t = 3.5E281: inf < inf put the band closed, P = 0 where 0.325)
  return std::fma(upper->d - lower->d, t, upper->c - lower->c) > 0.0;
}

// The bridge from a to b over its whole span between 0 and L, variance
// sigma2 at the middle scale s^2 T, as (P, Q), or NaN where the series would
// cancel. ua = L - a and ub = L - b, the distances from the upper line, are
// given apart: formed from L they would keep only the absolute accuracy of
// L, which is all lost where the lower line lies far below (1E9 away, the
// upper 1.1 away: Q 1.3E-5 off). Images: P = sum over k of exp(-2kL(kL - (b - a))/sigma2)
// - exp(-2(kL - a)(kL - b)/sigma2), terms falling like exp(-2 k^2 L^2/sigma2);
// Q from the same terms with the k = 0 and k = 1 reflections (the two single
// crossings, exp(-2ab/sigma2) and exp(-2(L - a)(L - b)/sigma2)) leading, so
// that Q >= the larger of them bounds the cancellation. Eigenfunctions:
// P = (2 sigma sqrt(2 pi)/L) sum over n of sin(n pi a/L) sin(n pi b/L)
// exp((b - a)^2/(2 sigma2) - n^2 pi^2 sigma2/(2 L^2)).
// The distances to the upper level, a_up = L - a and b_up = L - b, are given
// apart: beside that level (1E-294 below it) their difference keeps no digit,
// and the sines are taken of the nearer distance (sin(n pi a/L) of a within
// an ulp of L is rounding).
Split band_series(double a, double b, double a_up, double b_up, double L, double sigma2) {
  constexpr double eps = std::numeric_limits<double>::epsilon();
  const double r = L * L / sigma2;
  if (r >= 0.5) {
    const double x1 = -2.0 * a * b / sigma2, x2 = -2.0 * a_up * b_up / sigma2;
    const double e1 = std::exp(x1), e2 = std::exp(x2);
    double q = e1 + e2;
    // every image beyond the two single crossings is at most
    // exp(-2L(L - |b - a|)/sigma2): where that is below 2^-56 of the larger
    // crossing (four of them below the rounding of Q), Q is the two crossings
    // alone, the usual case of a fine time step
    const double beyond = -2.0 * L * (L - std::fabs(b - a)) / sigma2;
    if (beyond <= std::max(x1, x2) - 56.0 * std::numbers::ln2 && q <= 0.5) return {1.0 - q, q};
    double p = -std::expm1(-2.0 * a * b / sigma2) - e2, size = std::fabs(p) + e2;
    for (int k = 1; k < 40; ++k) {
      const double kL = k * L;
      const double up = std::exp(-2.0 * kL * (kL - (b - a)) / sigma2);
      const double down = std::exp(-2.0 * kL * (kL + (b - a)) / sigma2);
      const double reflected_up =
          std::exp(-2.0 * (kL + a_up) * (kL + b_up) / sigma2);                      // image k + 1
      const double reflected_down = std::exp(-2.0 * (kL + a) * (kL + b) / sigma2);  // image -k
      const double term = up + down - reflected_up - reflected_down;
      const double magnitude = up + down + reflected_up + reflected_down;
      q -= term;
      p += term;
      size += magnitude;
      if (magnitude <= 0.25 * eps * std::min(q, std::max(p, 0.0))) break;
    }
    if (q <= 0.5) return {1.0 - q, q};
    if (p > 0.0 && size <= 64.0 * p) return {p, 1.0 - p};
  }
  if (r > 200.0) return {kNaN, kNaN};
  const double w = std::numbers::pi / L;
  const double shift = 0.5 * (b - a) * (b - a) / sigma2;
  // sin(n w x) = (-1)^(n+1) sin(n w (L - x))
  auto sine = [w](int n, double x, double x_up) {
    return x <= x_up ? std::sin(n * w * x) : (n % 2 ? 1.0 : -1.0) * std::sin(n * w * x_up);
  };
  double sum = 0.0, size = 0.0;
  for (int n = 1; n < 200; ++n) {
    const double weight = std::exp(shift - 0.5 * n * n * w * w * sigma2);
    const double term = sine(n, a, a_up) * sine(n, b, b_up) * weight;
    sum += term;
    size += std::fabs(term);
    if (weight <= 0.25 * eps * std::fabs(sum)) break;
  }
  const double p = 2.0 * std::sqrt(2.0 * std::numbers::pi * sigma2) / L * sum;
  if (p > 0.0 && p <= 0.5 && size <= 64.0 * sum) return {p, 1.0 - p};
  return {kNaN, kNaN};
}

// The bridge over [0, T] between constant levels lower < x, y < upper:
// the fast path of two barriers (header).
bool whole_span(const BrownianProcess& p, const std::optional<StraightLine>& lower,
                const std::optional<StraightLine>& upper, Split& out) {
  const double sigma2 = p.scale * p.scale * p.horizon;
  if (lower->d != 0.0 || upper->d != 0.0) return false;
  const Split s = band_series(p.start - lower->c, p.end - lower->c, upper->c - p.start,
                              upper->c - p.end, upper->c - lower->c, sigma2);
  if (std::isnan(s.P)) return false;
  out = s;
  return true;
}

// x y / u^2 for positive x, y, u: as (x/u)(y/u), and from the logarithms
// where that leaves the normal range (x y underflows for distances of
// 1E-254: the bridge's P was 0 where it is 1.9E-206).
double scaled_product(double x, double y, double u) {
  const double e = (x / u) * (y / u);
  if (std::isfinite(e) && e >= std::numeric_limits<double>::min()) return e;
  return std::exp(std::log(x) + std::log(y) - 2.0 * std::log(u));
}

bool finite_line(const std::optional<StraightLine>& l) {
  return !l || (std::isfinite(l->c) && std::isfinite(l->d));
}

// The mean path x + m t between the lines at t: each line's level against
// the mean's, or where one of them leaves the doubles (a line rising at
// 2.2E287 and a drift of 1.3E143 at t = 3.5E229), the sign of the line's own
// distance from the mean path, (c - x) + (d - m) t (the levels were inf and
// inf: P = 0 where the line stays 1E500 above).
bool mean_inside(const std::optional<StraightLine>& lower, const std::optional<StraightLine>& upper,
                 double t, double mean, double x, double m) {
  const auto height = [&](const StraightLine& l) {  // of the line above the mean, by its sign
    const double level = std::fma(l.d, t, l.c);
    return std::isfinite(level) && std::isfinite(mean) ? level - mean
                                                       : std::fma(l.d - m, t, l.c - x);
  };
  return (!lower || height(*lower) < 0.0) && (!upper || height(*upper) > 0.0);
}

template <typename Mean>
Answer on_the_mean_path(const std::optional<StraightLine>& lower,
                        const std::optional<StraightLine>& upper, double A, double B, double x,
                        double m, Mean mean) {
  return mean_inside(lower, upper, A, mean(A), x, m) && mean_inside(lower, upper, B, mean(B), x, m)
             ? kAll
             : kNone;
}

// A line that the process's spread can neither reach nor escape: a scale so
// small that its reduced slope or level overflows (the line moves by
// infinitely many standard deviations per unit of time, or lies infinitely
// many away), while at A it lies beyond 40 of W(A) (or the window starts at
// 0, where W is 0). The process follows its mean path, linear like the line,
// so the line is crossed within [A, B] exactly where the mean path lies
// beyond it at A or at B, and never reached otherwise. Each such line
// decided so: P = 0 where one is crossed, P = 1 where every line is
// decided and none is, and otherwise the undecided line alone (a tiny scale
// under a drift of 4.9E173 carried the path across the upper line within
// the window, and the band with the reduced slopes both infinite answered
// P = 1; the upper line alone 0).
bool decided_by_mean(const std::optional<ReducedLine>& l, double A) {
  return l && !(std::isfinite(l->c) && std::isfinite(l->d) && std::isfinite(l->at_start)) &&
         !std::isnan(l->at_start) && (A == 0.0 || std::fabs(l->at_start) >= 40.0 * std::sqrt(A));
}

template <typename Mean>
std::optional<Answer> mean_decides(const std::optional<StraightLine>& lower,
                                   const std::optional<StraightLine>& upper,
                                   std::optional<ReducedLine>& low, std::optional<ReducedLine>& up,
                                   double A, double B, double A_w, double x, double m, Mean mean) {
  const bool lower_decided = decided_by_mean(low, A_w), upper_decided = decided_by_mean(up, A_w);
  if (!lower_decided && !upper_decided) return std::nullopt;
  const Answer kept = on_the_mean_path(lower_decided ? lower : std::nullopt,
                                       upper_decided ? upper : std::nullopt, A, B, x, m, mean);
  if (kept.P == 0.0) return kNone;
  if (lower_decided) low.reset();
  if (upper_decided) up.reset();
  if (!low && !up) return kAll;
  return std::nullopt;
}

}  // namespace

namespace {

// The bridge over its whole span [0, horizon] below one line or between
// constant levels, where a closed form or a series serves: checked and
// computed first, since the barrier correction of a simulated path calls
// nothing else. False where neither serves (or the problem is not valid).
bool bridge_over_its_span(const BrownianProcess& p, const std::optional<StraightLine>& lower,
                          const std::optional<StraightLine>& upper, double A, double B,
                          Answer& out) {
  if (!p.pinned || A != 0.0 || B != p.horizon) return false;
  if (!lower != !upper) {
    // one line: the distances at the two ends, positive inside
    const StraightLine& l = upper ? *upper : *lower;
    const double T = p.horizon, sigma2 = p.scale * p.scale * T;
    const double near = upper ? l.c - p.start : p.start - l.c;
    const double far = upper ? std::fma(l.d, T, l.c) - p.end : p.end - std::fma(l.d, T, l.c);
    if (T > 0.0 && p.scale > 0.0 && std::isfinite(sigma2 + near + far + l.d)) {
      out = near > 0.0 && far > 0.0
                ? answer(crossing_exp(2.0 * scaled_product(near, far, p.scale * std::sqrt(T))),
                         kOneLine)
                : kNone;
      return true;
    }
  }
  if (p.horizon > 0.0 && p.scale > 0.0 && (lower || upper) &&
      std::isfinite(p.horizon + p.scale + p.start + p.end) && finite_line(lower) &&
      finite_line(upper)) {
    if (!inside(lower, upper, 0.0, p.start) || !inside(lower, upper, p.horizon, p.end) ||
        !apart(lower, upper, 0.0) || !apart(lower, upper, p.horizon)) {
      out = kNone;
      return true;
    }
    Split s;
    if (whole_span(p, lower, upper, s)) {
      out = answer(s, kTwoLines);
      return true;
    }
  }
  return false;
}

bool valid_problem(const BrownianProcess& p, const std::optional<StraightLine>& lower,
                   const std::optional<StraightLine>& upper, double A, double B) {
  return (lower || upper) && finite_line(lower) && finite_line(upper) && std::isfinite(p.start) &&
         std::isfinite(p.scale) && p.scale > 0.0 && std::isfinite(A) && A >= 0.0 && B >= A &&
         (p.pinned ? std::isfinite(p.end) && std::isfinite(p.horizon) && p.horizon > 0.0 &&
                         B <= p.horizon
                   : std::isfinite(p.drift));
}

// The bridge over a window of its span, mapped to W over [A/(T - A), B/(T - B)].
Answer pinned_window(const BrownianProcess& p, const std::optional<StraightLine>& lower,
                     const std::optional<StraightLine>& upper, double A, double B) {
  const double T = p.horizon;
  if (B == T && !inside(lower, upper, T, p.end)) return kNone;
  if (A == T) return kAll;  // the pinned end, inside
  // the mapped window's length T (B - A)/((T - A)(T - B)), formed apart from
  // the mapped ends (their difference would lose a short window's digits),
  // as two ratios: the product (T - A)(T - B) overflows for a far horizon
  // (T = 1E200 gave a window of no length, P = 1 where it is 5.9E-41)
  const double length =
      B < T ? (B - A) / (T - A) * (T / (T - B)) : std::numeric_limits<double>::infinity();
  auto l = pinned_line(lower, p, A, B);
  auto u = pinned_line(upper, p, A, B);
  if (A < T)
    width_apart(lower, upper, A, p.start + (p.end - p.start) * (A / T), l, u, [&](double w) {
      return over_unit({{w, 1.0}}, p.scale, T) * (T / (T - A));
    });
  if (const auto decided =
          mean_decides(lower, upper, l, u, A, B, wiener_time(A, T), p.start, (p.end - p.start) / T,
                       [&](double t) { return p.start + (p.end - p.start) * (t / T); }))
    return *decided;
  return reduced(l, u, wiener_time(A, T), wiener_time(B, T), length);
}

}  // namespace

Answer general(const BrownianProcess& p, const std::optional<StraightLine>& lower,
               const std::optional<StraightLine>& upper, double A, double B) {
  Answer over_the_span;
  if (bridge_over_its_span(p, lower, upper, A, B, over_the_span)) return over_the_span;
  if (!valid_problem(p, lower, upper, A, B)) return {kNaN, kNaN, kInvalid};
  if (A == 0.0 && !inside(lower, upper, 0.0, p.start)) return kNone;
  if (!apart(lower, upper, A) || (std::isfinite(B) && !apart(lower, upper, B))) return kNone;
  if (p.pinned) return pinned_window(p, lower, upper, A, B);
  auto l = shifted(lower, p.start, p.drift, p.scale, A, B);
  auto u = shifted(upper, p.start, p.drift, p.scale, A, B);
  width_apart(lower, upper, A, std::fma(p.drift, A, p.start), l, u,
              [&](double w) { return w / p.scale; });
  if (std::isfinite(B))
    if (const auto decided = mean_decides(lower, upper, l, u, A, B, A, p.start, p.drift,
                                          [&](double t) { return std::fma(p.drift, t, p.start); }))
      return *decided;
  return reduced(l, u, A, B, B - A);
}

}  // namespace bcross
