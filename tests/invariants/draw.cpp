// The random requests of the invariant checks: windows, levels, slopes and
// general problems over the regions the engine treats apart, with the
// extremes of magnitude mixed in.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/invariants/invariants.h"

namespace bcross {

double Source::uniform() { return double(next() >> 11) * 0x1p-53; }
double Source::uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
int Source::pick(int n) { return int(next() % std::uint64_t(n)); }
bool Source::chance(double p) { return uniform() < p; }
double Source::log_uniform(double lo, double hi) { return std::pow(10.0, uniform(lo, hi)); }

std::uint64_t ByteSource::next() {
  std::uint64_t v = 0;
  const std::size_t n = std::min<std::size_t>(size_, 8);
  std::memcpy(&v, data_, n);
  data_ += n;
  size_ -= n;
  return v;
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A drawn value that overflowed, brought back to 1E300: a line of
// intercept and slope near the largest double overflows at every t.
double finite(double x) { return std::isfinite(x) ? x : std::copysign(1E300, x); }

// A window start: time 0, an ordinary time, or an extreme one.
double draw_start(Source& s) {
  switch (s.pick(6)) {
    case 0:
    case 1: return 0.0;
    case 2: return s.log_uniform(-300, 300);
    default: return s.log_uniform(-4, 3);
  }
}

// A window length relative to `unit`: from a few ulps to far longer.
double draw_length(Source& s, double unit) {
  switch (s.pick(6)) {
    case 0: return 0.0;
    case 1: return unit * s.log_uniform(-15, -8);
    case 2: return s.log_uniform(-300, 300);
    default: return unit * s.log_uniform(-6, 3);
  }
}

// A standardised distance of a level from the mean path: inside the bulk,
// in the tails, tiny, or extreme.
double draw_z(Source& s) {
  switch (s.pick(10)) {
    case 0: return s.uniform(3, 40);
    case 1: return s.log_uniform(-8, 0);
    case 2: return s.log_uniform(-300, 300);
    case 3: return -s.uniform(0, 1);
    case 4: return s.uniform(3, 12);
    default: return s.uniform(0, 4);
  }
}

// A slope for a line of level `c` over a window ending at `b`: none, mild,
// steep, one that closes the band inside the window, or extreme.
double draw_slope(Source& s, double c, double b, double sd) {
  const double span = b > 0.0 && std::isfinite(b) ? b : 1.0;
  switch (s.pick(8)) {
    case 0: return 0.0;
    case 1:
    case 2: return -(c / span) * s.uniform(0.2, 1.5);
    case 3: return (s.chance(0.5) ? 1 : -1) * s.log_uniform(-300, 300);
    default: return (s.chance(0.5) ? 1 : -1) * s.log_uniform(-3, 1.5) * sd / span;
  }
}

}  // namespace

KindRequest draw_kind(Source& s, Kind kind) {
  KindRequest r{kind, {}};
  Parameters& p = r.p;
  if (kind == Kind::bridge || kind == Kind::bridge2) {
    p.A = s.chance(0.4) ? 0.0 : s.uniform();
    p.B = s.chance(0.3) ? 1.0 : std::min(1.0, p.A + draw_length(s, 1.0 - p.A));
    if (s.chance(0.1)) p.B = p.A;
    p.C = draw_z(s) * 0.5;
    return r;
  }
  p.A = draw_start(s);
  p.B = finite(p.A + draw_length(s, std::max(p.A, 1.0)));
  const double sd = std::sqrt(p.B);
  p.C = finite(draw_z(s) * (sd > 0.0 ? sd : 1.0));
  if (kind == Kind::line || kind == Kind::line2) p.D = finite(draw_slope(s, p.C, p.B, sd));
  return r;
}

KindRequest draw_kind(Source& s) { return draw_kind(s, Kind(s.pick(6))); }

namespace {

// The mean of the process at t and its standard deviation there.
double mean_at(const GeneralProblem& g, double t) {
  if (g.pinned) return g.start + (g.end - g.start) * (t / g.horizon);
  return g.start + g.drift * t;
}

double sd_at(const GeneralProblem& g, double t) {
  if (g.pinned) return g.scale * std::sqrt(std::max(t * (g.horizon - t) / g.horizon, 0.0));
  return g.scale * std::sqrt(t);
}

// A line at standardised distances zA, zB (signed by `side`) from the mean
// path at both ends of the window; for an infinite window, a slope beside the
// drift.
Line draw_line(Source& s, const GeneralProblem& g, double side) {
  const double sd = std::max({sd_at(g, g.B), sd_at(g, 0.5 * (g.A + g.B)), g.scale * 1E-3});
  if (!std::isfinite(g.B)) {
    const double d = g.drift + side * s.uniform(-0.5, 2.0) * g.scale;
    return {finite(g.start + side * draw_z(s) * g.scale), d};
  }
  const double ua = mean_at(g, g.A) + side * draw_z(s) * sd;
  const double ub = s.chance(0.5) ? ua : mean_at(g, g.B) + side * draw_z(s) * sd;
  const double d = g.B > g.A ? (ub - ua) / (g.B - g.A) : s.uniform(-1, 1);
  return {finite(ua - d * g.A), finite(d)};
}

}  // namespace

GeneralProblem draw_general(Source& s, bool pinned, bool two_lines) {
  GeneralProblem g;
  g.pinned = pinned;
  g.scale = s.chance(0.1) ? s.log_uniform(-100, 100) : s.log_uniform(-2, 2);
  if (pinned) {
    g.horizon = s.chance(0.1) ? s.log_uniform(-100, 100) : s.log_uniform(-3, 3);
    g.A = s.chance(0.4) ? 0.0 : s.uniform() * g.horizon;
    g.B = s.chance(0.3) ? g.horizon : std::min(g.horizon, g.A + draw_length(s, g.horizon - g.A));
    const double spread = g.scale * std::sqrt(g.horizon);
    g.start = s.chance(0.4) ? 0.0 : s.uniform(-2, 2) * spread;
    g.end = s.chance(0.4) ? g.start : s.uniform(-2, 2) * spread;
  } else {
    g.A = draw_start(s);
    g.B = s.chance(0.05) ? kInf : finite(g.A + draw_length(s, std::max(g.A, 1.0)));
    g.drift = s.chance(0.3) ? 0.0 : (s.chance(0.5) ? 1 : -1) * s.log_uniform(-3, 2) * g.scale;
    g.start = s.chance(0.5) ? 0.0 : s.uniform(-1, 1) * g.scale;
  }
  const int which = two_lines ? 2 : s.pick(2);
  if (which != 0) g.upper = draw_line(s, g, 1.0);
  if (which != 1) g.lower = draw_line(s, g, -1.0);
  return g;
}

GeneralProblem draw_general(Source& s) { return draw_general(s, s.chance(0.4), s.chance(0.5)); }

namespace {

// A target: mostly the probability at the drawn parameters (so that it is
// attained), otherwise any level from the far tails to the bulk.
double draw_target(Source& s, const Result& at, bool crossing, bool& attained) {
  const double v = crossing ? at.complement : at.value;
  attained = at.ok() && v > 0.0 && v < 1.0 && s.chance(0.7);
  if (attained) return v;
  switch (s.pick(4)) {
    case 0: return s.log_uniform(-300, -1);
    case 1: return 1.0 - s.log_uniform(-16, -1);
    default: return s.uniform();
  }
}

}  // namespace

KindSolve draw_kind_solve(Source& s) {
  const KindRequest k = draw_kind(s);
  KindSolve r{k.kind, Unknown::C, 0.5, s.chance(0.5), k.p};
  const bool slope = k.kind == Kind::line || k.kind == Kind::line2;
  r.unknown = Unknown(s.pick(slope ? 4 : 3));
  const Result at = probability(k.kind, k.p, precise_options());
  r.target = draw_target(s, at, r.crossing, r.attained);
  return r;
}

GeneralSolve draw_general_solve(Source& s) { return draw_general_solve(s, s.chance(0.4)); }

GeneralSolve draw_general_solve(Source& s, bool pinned) {
  GeneralSolve r;
  r.g = draw_general(s, pinned, s.chance(0.5));
  r.crossing = s.chance(0.5);
  GeneralUnknown choices[7];
  int n = 0;
  if (r.g.lower) choices[n++] = GeneralUnknown::lower_c, choices[n++] = GeneralUnknown::lower_d;
  if (r.g.upper) choices[n++] = GeneralUnknown::upper_c, choices[n++] = GeneralUnknown::upper_d;
  choices[n++] = GeneralUnknown::A;
  choices[n++] = GeneralUnknown::B;
  if (!r.g.pinned && !(r.g.lower && r.g.upper)) choices[n++] = GeneralUnknown::drift;
  r.unknown = choices[s.pick(n)];
  const Result at = probability(r.g, precise_options());
  r.target = draw_target(s, at, r.crossing, r.attained);
  return r;
}

}  // namespace bcross
