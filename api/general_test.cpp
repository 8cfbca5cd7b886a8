// The general problem through the library: the error numbers, and the solves
// for every unknown against closed forms and as round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "api/bcross.h"

namespace bcross {
namespace {

Options precise() {
  Options o;
  o.engine = Engine::precise;
  return o;
}
const Options kPrecise = precise();
Options single() {
  Options o;
  o.engine = Engine::single;
  return o;
}
const Options kSingle = single();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(GeneralApi, ErrorNumbers) {
  struct Case {
    GeneralProblem g;
    Options options;
    int error;
  };
  const Case cases[] = {
      {{.A = 0, .B = 1, .upper = Line{1, 0}},
       kSingle,
       kNotAvailable},                    // the single engine does not offer it
      {{.A = 0, .B = 1}, kPrecise, 142},  // no line
      {{.scale = 0, .A = 0, .B = 1, .upper = Line{1, 0}}, kPrecise, 143},
      {{.drift = kInf, .A = 0, .B = 1, .upper = Line{1, 0}}, kPrecise, 143},
      {{.A = 0, .B = 1, .lower = Line{std::nan(""), 0}}, kPrecise, 143},
      {{.A = 2, .B = 1, .upper = Line{1, 0}}, kPrecise, 101},
      {{.A = -1, .B = 1, .upper = Line{1, 0}}, kPrecise, 101},
      {{.pinned = true, .horizon = 2, .A = 0, .B = 2.5, .upper = Line{1, 0}}, kPrecise, 103},
      {{.pinned = true, .horizon = -1, .A = 0, .B = 0, .upper = Line{1, 0}}, kPrecise, 143},
  };
  for (const Case& c : cases) {
    const Result r = probability(c.g, c.options);
    EXPECT_EQ(r.error, c.error) << error_message(c.error);
    EXPECT_EQ(r.value, 0.0);
    EXPECT_FALSE(error_message(c.error).empty());
    EXPECT_TRUE(known_error(c.error));
  }
  // the motion's window may be endless; the bridge's may end at its horizon
  EXPECT_TRUE(probability({.drift = -1, .A = 0, .B = kInf, .upper = Line{1, 0}}, kPrecise).ok());
  EXPECT_TRUE(
      probability({.pinned = true, .horizon = 2, .A = 0, .B = 2, .upper = Line{1, 0}}, kPrecise)
          .ok());
}

// Solves with closed forms: W below c over [0, B] has P = 2 Phi(c/sqrt B) - 1;
// the bridge over [0, 1] below c + d t has Q = exp(-2 c (c + d)); the motion
// m t + W(t), m < 0, below c for ever has Q = exp(2 c m).
TEST(GeneralApi, SolvesMatchClosedForms) {
  const double c = 0.8;
  const double p_max = std::erf(c / std::sqrt(2.0));  // B = 1
  struct Case {
    GeneralUnknown unknown;
    GeneralProblem g;
    double target;
    bool crossing;
    double expected;
  };
  const Case cases[] = {
      {GeneralUnknown::upper_c, {.A = 0, .B = 1, .upper = Line{0, 0}}, p_max, false, c},
      {GeneralUnknown::B, {.A = 0, .upper = Line{c, 0}}, p_max, false, 1.0},
      {GeneralUnknown::lower_c, {.A = 0, .B = 1, .lower = Line{0, 0}}, p_max, false, -c},
      {GeneralUnknown::upper_c,
       {.pinned = true, .A = 0, .B = 1, .upper = Line{0, 0}},
       std::exp(-2 * c * c),
       true,
       c},
      {GeneralUnknown::upper_d,
       {.pinned = true, .A = 0, .B = 1, .upper = Line{c, 0}},
       std::exp(-2 * c * (c + 0.25)),
       true,
       0.25},
      {GeneralUnknown::drift,
       {.A = 0, .B = kInf, .upper = Line{c, 0}},
       std::exp(-2 * c * 0.5),
       true,
       -0.5},
      {GeneralUnknown::upper_c,
       {.pinned = true, .A = 0, .B = 1, .upper = Line{0, 0}},
       1E-200,
       true,
       std::sqrt(200 * std::log(10.0) / 2)},
  };
  for (const Case& k : cases) {
    Options o = kPrecise;
    o.crossing_target = k.crossing;
    const Result r = solve(k.unknown, k.target, k.g, o);
    ASSERT_TRUE(r.ok()) << unknown_name(k.unknown) << " " << r.error;
    EXPECT_NEAR(r.value, k.expected, 1E-10 * std::fabs(k.expected)) << unknown_name(k.unknown);
  }
}

// Every unknown of a two-line motion and bridge over a late window: the
// value found gives back the target.
TEST(GeneralApi, SolvesRoundTrip) {
  const GeneralProblem motion{.drift = 0.3,
                              .scale = 1.5,
                              .start = 0.2,
                              .A = 0.5,
                              .B = 2.0,
                              .lower = Line{-1.0, -0.25},
                              .upper = Line{2.0, 0.5}};
  const GeneralProblem bridge{.pinned = true,
                              .scale = 0.8,
                              .start = 0.1,
                              .end = -0.2,
                              .horizon = 2.0,
                              .A = 0.0,
                              .B = 2.0,
                              .lower = Line{-0.6, 0.0},
                              .upper = Line{0.9, -0.1}};
  for (const GeneralProblem& g : {motion, bridge}) {
    const Result base = probability(g, kPrecise);
    ASSERT_TRUE(base.ok());
    for (GeneralUnknown u :
         {GeneralUnknown::lower_c, GeneralUnknown::lower_d, GeneralUnknown::upper_c,
          GeneralUnknown::upper_d, GeneralUnknown::A, GeneralUnknown::B}) {
      for (bool crossing : {false, true}) {
        Options o = kPrecise;
        o.crossing_target = crossing;
        const double target = crossing ? base.complement : base.value;
        const Result r = solve(u, target, g, o);
        ASSERT_TRUE(r.ok()) << unknown_name(u) << " " << r.error;
        GeneralProblem back = g;
        switch (u) {
          case GeneralUnknown::lower_c: back.lower->c = r.value; break;
          case GeneralUnknown::lower_d: back.lower->d = r.value; break;
          case GeneralUnknown::upper_c: back.upper->c = r.value; break;
          case GeneralUnknown::upper_d: back.upper->d = r.value; break;
          case GeneralUnknown::A: back.A = r.value; break;
          case GeneralUnknown::B: back.B = r.value; break;
          case GeneralUnknown::drift: break;
        }
        const Result again = probability(back, kPrecise);
        const double got = crossing ? again.complement : again.value;
        EXPECT_NEAR(got, target, 1E-10 * target)
            << unknown_name(u) << (g.pinned ? " bridge" : " motion");
      }
    }
  }
}

TEST(GeneralApi, SolveErrors) {
  const GeneralProblem g{.A = 0, .B = 1, .upper = Line{1, 0}};
  EXPECT_EQ(solve(GeneralUnknown::lower_c, 0.5, g, kPrecise).error,
            142);  // the unknown's line is absent
  EXPECT_EQ(solve(GeneralUnknown::upper_c, 1.5, g, kPrecise).error, 144);
  EXPECT_EQ(solve(GeneralUnknown::A, 0.0001, g, kPrecise).error,
            144);  // P >= P over [0, 1] for every A
  GeneralProblem band = g;
  band.lower = Line{-1, 0};
  EXPECT_EQ(solve(GeneralUnknown::drift, 0.5, band, kPrecise).error, kNotAvailable);
  EXPECT_EQ(solve(GeneralUnknown::upper_c, 0.5, g, kSingle).error, kNotAvailable);
  // a falling line to an infinite horizon is crossed for sure from every A:
  // the search for A ran past the double range into A = infinity (143)
  Options crossing = kPrecise;
  crossing.crossing_target = true;
  const GeneralProblem endless{.drift = 0.017493,
                               .scale = 24.149618319745851,
                               .A = 0,
                               .B = kInf,
                               .upper = Line{0.865164, -278.176152}};
  EXPECT_EQ(solve(GeneralUnknown::A, 0.855211, endless, crossing).error, 144);
  // the level beyond P at both ends of B's range (once 34 s, then 144)
  const GeneralProblem widening{
      .drift = 0.1, .A = 0.2, .lower = Line{0, 0.1}, .upper = Line{1, 0.2}};
  EXPECT_EQ(solve(GeneralUnknown::B, 0.5, widening, kPrecise).error, 144);
}

// Levels far in the tail beside the intercepts that exclude the start, where
// log P is singular: the bracket is narrowed towards them before TOMS 748.
// A target equal, to rounding, to P's limit as the upper line goes away:
// the first intercept of the outward search that meets it is an answer (it
// was 'not attained', the limit itself lying at c = infinity).
TEST(GeneralApi, SolvesOnThePlateauOfALimit) {
  GeneralProblem g{.drift = -0.00015954174884697263,
                   .scale = 0.01497230199688397,
                   .A = 0,
                   .B = 13.275857803475514,
                   .lower = Line{-0.11782951926614857, 0},
                   .upper = Line{0, 0}};
  const double target = 0.9665466655360414;  // P with the lower line alone
  const Result r = solve(GeneralUnknown::upper_c, target, g, kPrecise);
  ASSERT_TRUE(r.ok()) << r.error;
  g.upper->c = r.value;
  EXPECT_NEAR(probability(g, kPrecise).value, target, 1E-15);
}

// Targets that are the engine's own P (or Q) at a value of the unknown, once
// "not attained" (144): the level lies within rounding of the limit at an
// infinite end that is evaluated (B = infinity) or is the problem without the
// line (whose Q of 1E-64 the limit kept only as P = 1); the ends' values lie a
// rounding beyond a level met at the search's first point (a steep lower line,
// its level at A known to the rounding of c + d A); the level met between
// neighbouring doubles; a plateau that the outward steps left at 2.6E294 for
// infinity (an upper line of intercept 1E300 falling at 1E300 a unit time,
// away from the paths only beyond 6.4E298); a plateau within rounding of the
// level over the whole double range (a lower line crossed only beyond
// t = 1E314); a target Q near 1 that the engine's P, 2.3 eps of 1 below
// 1 - Q, met only to 1.1E-4 relative on the plateau. Each answer gives the
// target back.
TEST(GeneralApi, SolvesForTheEnginesOwnProbabilities) {
  const struct {
    const char* what;
    GeneralUnknown unknown;
    GeneralProblem g;
    double at;  // the value of the unknown whose probability is the target
    bool crossing;
  } cases[] = {
      {"B to infinity",
       GeneralUnknown::B,
       {.scale = 0.18513127868986734,
        .A = 0,
        .B = std::numeric_limits<double>::infinity(),
        .lower = Line{-2.3799394189050387e+99, -0.00050733350816083373},
        .upper = Line{1.5293804552212333, 0.21769019365684883}},
       std::numeric_limits<double>::infinity(),
       false},
      {"limit of Q 1E-64",
       GeneralUnknown::upper_c,
       {.pinned = true,
        .scale = 0.64531771430295048,
        .start = 0.54218185710315003,
        .end = 0.54218185710315003,
        .horizon = 2.0934362412166649,
        .A = 0.17536739740065671,
        .B = 0.17536739740065671,
        .lower = Line{-3.9424674930885728, 0.57550914841417877},
        .upper = Line{7.2136121958102599, -0.45208223073461173}},
       7.2136121958102599,
       true},
      {"steep lower line",
       GeneralUnknown::upper_d,
       {.scale = 35.857459551659197,
        .A = 0.0061775108535645565,
        .B = 0.0061775108892521248,
        .lower = Line{616731502.42834961, -99834952855.350571},
        .upper = Line{95.316626851055133, 0}},
       0.0,
       false},
      {"steep slope over a short window",
       GeneralUnknown::lower_d,
       {.pinned = true,
        .scale = 0.037965493872520406,
        .start = -0.020799520819738293,
        .end = -0.020799520819738293,
        .horizon = 0.8688138656372415,
        .A = 0.15441045476275175,
        .B = 0.15441045476299733,
        .lower = Line{-702132058.82052398, 4547179527.916111},
        .upper = Line{0.0245462935030301, 0}},
       4547179527.916111,
       true},
      {"plateau past 2.6E294",
       GeneralUnknown::upper_c,
       {.scale = 2.2167324373627068e+52,
        .start = -1.8985024268490047e+52,
        .A = 0.014685547397980553,
        .B = 0.063791243927052946,
        .lower = Line{-2.7261155948402069e+52, -1.6994533017918634e+53},
        .upper = Line{1E300, -1.0000000000000001e+300}},
       1E300,
       false},
      {"plateau of a Q of 1 - 4.4E-12 (its P 2.3 eps below 1 - Q)",
       GeneralUnknown::lower_c,
       {.drift = 1917.8587932067678,
        .scale = 45.462025516638434,
        .A = 0.00037720345508554423,
        .B = 0.05379101721643216,
        .lower = Line{-100, 0},
        .upper = Line{32.355296425766355, 0}},
       -100,
       true},
      {"plateau over the double range",
       GeneralUnknown::B,
       {.scale = 2.2524301462511022e-33,
        .A = 0,
        .B = 0.01244770883129322,
        .lower = Line{-2.168031812103523e+124, 0},
        .upper = Line{4.0999976911138007e-34, 1.5544884049109206e-31}},
       0.01244770883129322,
       false},
  };
  for (const auto& c : cases) {
    const Result at = probability(c.g, kPrecise);
    ASSERT_TRUE(at.ok()) << c.what << ": " << at.error;
    Options o = kPrecise;
    o.crossing_target = c.crossing;
    const double target = c.crossing ? at.complement : at.value;
    const Result r = solve(c.unknown, target, c.g, o);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error;
    GeneralProblem found = c.g;
    switch (c.unknown) {
      case GeneralUnknown::B: found.B = r.value; break;
      case GeneralUnknown::upper_c: found.upper->c = r.value; break;
      case GeneralUnknown::upper_d: found.upper->d = r.value; break;
      default: found.lower->d = r.value; break;
    }
    const Result back = probability(found, kPrecise);
    EXPECT_NEAR((c.crossing ? back.complement : back.value) / target, 1.0, 1E-12)
        << c.what << ": " << r.value << " (the target at " << c.at << ")";
  }
}

TEST(GeneralApi, SolvesFarInTheTail) {
  // a level far in the tail next to the intercept that excludes the start:
  // P = erf(-c/sqrt 2) = 1E-200 at c = -1.2533E-200 (TOMS 748 alone stalled)
  const GeneralProblem above{.A = 0, .B = 1, .lower = Line{0, 0}};
  const Result tail = solve(GeneralUnknown::lower_c, 1E-200, above, kPrecise);
  ASSERT_TRUE(tail.ok()) << tail.error;
  EXPECT_NEAR(tail.value / -1.2533141373155002e-200, 1.0, 1E-12);
  // the same below a falling line, the excluded intercepts c <= 0 on one
  // side of the bracket: its ends straddle 0 (the last stalls of a random
  // search, 133); the intercept found gives back the level
  const GeneralProblem below{
      .scale = 0.41595236412897341, .A = 0, .B = 1.0077457668457512, .upper = Line{0, -0.980094}};
  const Result low = solve(GeneralUnknown::upper_c, 1E-250, below, kPrecise);
  ASSERT_TRUE(low.ok()) << low.error;
  GeneralProblem at = below;
  at.upper->c = low.value;
  EXPECT_NEAR(probability(at, kPrecise).value / 1E-250, 1.0, 1E-12);
}

// A bridge's window start beside its upper line, which leaves the start at
// 5.3E8 per unit of time: the window's level at A had been rounded to the
// ulp of the line's height (Q stepped by 5.5E-7 between neighbouring A, and
// the solve's A, 2.8374348605E-17, gave a Q 6.2E-8 off its level).
TEST(GeneralApi, SolvesForAStartBesideALineFromTheStart) {
  GeneralProblem g{.pinned = true,
                   .scale = 2.6091783627030583,
                   .start = 36.66045392440784,
                   .end = 36.66045392440784,
                   .horizon = 176.72456069764436,
                   .A = 0,
                   .B = 3.5457329945314995e-12,
                   .lower = Line{36.648656061022777, 341936164.03766561},
                   .upper = Line{36.66045392440784, 525678133.99888939}};
  Options o = kPrecise;
  o.crossing_target = true;
  const double target = 0.2831831908227378;
  const Result r = solve(GeneralUnknown::A, target, g, o);
  ASSERT_TRUE(r.ok()) << r.error;
  g.A = r.value;
  EXPECT_NEAR(probability(g, kPrecise).complement / target, 1.0, 1E-12) << r.value;
}

TEST(GeneralApi, UnknownNames) {
  for (GeneralUnknown u :
       {GeneralUnknown::lower_c, GeneralUnknown::lower_d, GeneralUnknown::upper_c,
        GeneralUnknown::upper_d, GeneralUnknown::A, GeneralUnknown::B, GeneralUnknown::drift}) {
    GeneralUnknown back;
    ASSERT_TRUE(parse_unknown(unknown_name(u), back));
    EXPECT_EQ(back, u);
  }
  GeneralUnknown x;
  EXPECT_FALSE(parse_unknown("C", x));
}

}  // namespace
}  // namespace bcross

namespace bcross {
namespace {

// Each of the six kinds posed as a general problem gives the precise
// engine's value of that kind, on a grid of windows and levels. Skipped
// while the precise engine does not offer the kinds.
TEST(GeneralApi, SixKindsAsGeneralProblems) {
  const double windows[][2] = {{0.0, 0.5}, {0.0, 1.0}, {0.25, 0.75}, {0.5, 1.0}, {0.0, 0.0625}};
  const double levels[] = {0.25, 0.75, 1.5, 3.0};
  const double slopes[] = {0.0, 0.5, 2.0};
  for (Kind kind :
       {Kind::wiener, Kind::wiener2, Kind::line, Kind::line2, Kind::bridge, Kind::bridge2}) {
    const bool two = kind == Kind::wiener2 || kind == Kind::line2 || kind == Kind::bridge2;
    const bool sloped = kind == Kind::line || kind == Kind::line2;
    const bool pinned = kind == Kind::bridge || kind == Kind::bridge2;
    for (const auto& w : windows) {
      for (double C : levels) {
        for (double D : slopes) {
          if (!sloped && D != 0.0) continue;
          const Result kinds = probability(kind, {w[0], w[1], C, D}, kPrecise);
          ASSERT_TRUE(kinds.ok()) << kind_name(kind);
          GeneralProblem g{.pinned = pinned, .A = w[0], .B = w[1], .upper = Line{C, D}};
          if (two) g.lower = Line{-C, -D};
          const Result r = probability(g, kPrecise);
          ASSERT_TRUE(r.ok());
          EXPECT_NEAR(r.value, kinds.value, 1E-14 * kinds.value)
              << kind_name(kind) << " " << w[0] << " " << w[1] << " " << C << " " << D;
          // (Q of a wide symmetric band is twice the one-sided Q for the kinds, exact to
          // 2E-16 at 4 Phi(-12) = 7.1E-33, where the general band's series is 1.8E-14 off)
          EXPECT_NEAR(r.complement, kinds.complement, 4E-14 * kinds.complement) << kind_name(kind);
        }
      }
    }
  }
}

}  // namespace
}  // namespace bcross

#include "precise/reference/general_cases.h"

namespace bcross {
namespace {

// The intercept of a table row's upper line (its lower one where it has no
// upper) found again from the row's exact P or Q, the smaller of the two, to
// 1E-10 relative, on the rows where the probability moves with it: where
// d log(target)/dc is at least 1E-2/max(|c|, 1), so that the 1E-13 of the
// probability is at most 1E-11 of the intercept (a far line whose crossing
// is negligible beside the other's is not determined by P).
TEST(GeneralApi, SolvesRecoverTheTables) {
  int solved = 0;
  double worst = 0.0;
  for (const auto& c : general_reference::kCases) {
    if (!(c.P > 1E-300 && c.Q > 1E-300)) continue;
    GeneralProblem g{.pinned = c.pinned,
                     .drift = c.drift,
                     .scale = c.scale,
                     .start = c.start,
                     .end = c.end,
                     .horizon = c.horizon,
                     .A = c.A,
                     .B = c.B};
    if (c.lower) g.lower = Line{c.lower->c, c.lower->d};
    if (c.upper) g.upper = Line{c.upper->c, c.upper->d};
    const GeneralUnknown u = c.upper ? GeneralUnknown::upper_c : GeneralUnknown::lower_c;
    const double expected = c.upper ? c.upper->c : c.lower->c;
    Options o = kPrecise;
    o.crossing_target = c.Q < c.P;
    const double scale = std::max(std::fabs(expected), 1.0), h = 1E-4 * scale;
    GeneralProblem moved = g;
    (c.upper ? moved.upper->c : moved.lower->c) += h;
    const Result at = probability(g, kPrecise), near = probability(moved, kPrecise);
    const double slope = o.crossing_target ? std::log(near.complement / at.complement) / h
                                           : std::log(near.value / at.value) / h;
    if (!(std::fabs(slope) * scale >= 1E-2)) continue;
    const Result r = solve(u, o.crossing_target ? c.Q : c.P, g, o);
    ASSERT_TRUE(r.ok()) << r.error << " " << (c.pinned ? "bridge" : "motion") << " A " << c.A
                        << " B " << c.B << " P " << c.P << " Q " << c.Q;
    EXPECT_NEAR(r.value, expected, 1E-10 * std::max(std::fabs(expected), 1.0))
        << (c.pinned ? "bridge" : "motion") << " A " << c.A << " B " << c.B << " P " << c.P;
    worst = std::max(worst, std::fabs(r.value - expected) / scale);
    ++solved;
  }
  EXPECT_GT(solved, 0);
  std::printf("%d intercepts solved for, worst error %.2g (relative, or absolute below 1)\n",
              solved, worst);
}

}  // namespace
}  // namespace bcross

namespace bcross {
namespace {

// Valid, finite requests whose band computation fails or cannot be done are
// the band's failure (124), never 143, which says a value is not finite; an
// answer, where one is given, is a pair of probabilities summing to 1; a
// solve answers a value that gives back its target, or an error, never NaN
// with error 0.
TEST(GeneralApi, FailuresAreNumbersAndNever143ForValidProblems) {
  // exact P 0.79464097142046272429 (make_two_lines_cases.py); the band from
  // time 0 gives NaN there, a failure of the band (124) until it is mended
  const GeneralProblem steep{.A = 0, .B = 1, .lower = Line{-2, 0}, .upper = Line{101, -100}};
  const Result r = probability(steep, kPrecise);
  if (r.ok()) {
    EXPECT_NEAR(r.value / 0.79464097142046272429, 1.0, 1E-12);
    EXPECT_NEAR(r.complement / 0.20535902857953727571, 1.0, 1E-12);
  } else {
    EXPECT_EQ(r.error, 124);
  }
  const GeneralProblem open{.A = 0, .B = 1, .lower = Line{-2, 0}, .upper = Line{0, -100}};
  const Result s = solve(GeneralUnknown::upper_c, 0.5, open, kPrecise);
  EXPECT_FALSE(std::isnan(s.value));
  if (s.ok()) {
    GeneralProblem at = open;
    at.upper->c = s.value;
    EXPECT_NEAR(probability(at, kPrecise).value, 0.5, 1E-12);
  }
}

}  // namespace
}  // namespace bcross
