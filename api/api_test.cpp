// The library against the engine's routines called directly: the same REAL
// values and error numbers, the reports delivered whole, the progress steps,
// and the requests the single engine does not offer.
#include "api/bcross.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "inverse/inverse.h"
#include "linear/linear.h"
#include "precise/precise.h"
#include "testing/capture.h"
#include "wiener/wiener.h"

namespace bcross {
namespace {

struct Direct {
  REAL P = 0.0f;
  INTEGER IER = 0;
  std::string reports;
};

Direct direct(Kind kind, REAL A, REAL B, REAL C, REAL D) {
  testing_support::CapturedStreams captured;
  Direct d;
  switch (kind) {
    case Kind::wiener: WWPR(A, B, C, d.P, d.IER); break;
    case Kind::wiener2: WWAS(A, B, C, d.P, d.IER); break;
    case Kind::line: line_probability(false, A, B, C, D, d.P, d.IER); break;
    case Kind::line2: line_probability(true, A, B, C, D, d.P, d.IER); break;
    case Kind::bridge: BBPR(A, B, C, d.P, d.IER); break;
    case Kind::bridge2: BBAS(A, B, C, d.P, d.IER); break;
  }
  d.reports = captured.error;
  return d;
}

Options single() {
  Options options;
  options.engine = Engine::single;
  return options;
}
const Options kSingle = single();

// The single engine's REAL for a request, from its entry routine.
REAL direct_value(Kind kind, const Parameters& p) {
  return direct(kind, REAL(p.A), REAL(p.B), REAL(p.C), REAL(p.D)).P;
}

constexpr Kind kKinds[] = {Kind::wiener, Kind::wiener2, Kind::line,
                           Kind::line2,  Kind::bridge,  Kind::bridge2};

TEST(Probability, SameRealsErrorsAndReportsAsTheEntryRoutines) {
  // Windows from 0, late windows, single times, bad windows; levels that make
  // the series' exponentials fail (C = 0, 0.1) and ordinary ones.
  const double windows[][2] = {{0, 1}, {0.3, 0.9}, {1, 2}, {0.5, 0.5}, {0, 0}, {2, 1}, {-1, 1}};
  for (Kind kind : kKinds) {
    for (const auto& [A, B] : windows) {
      for (double C : {0.0, 0.1, 1.0, 2.5}) {
        for (double D : {0.0, 0.5, -0.7}) {
          std::string delivered;
          Options options = kSingle;
          options.report = [&](std::string_view text) { delivered += text; };
          const Result r = probability(kind, {A, B, C, D}, options);
          const Direct d = direct(kind, REAL(A), REAL(B), REAL(C), REAL(D));
          const std::string where = std::string(kind_name(kind)) + " " + std::to_string(A) + " " +
                                    std::to_string(B) + " " + std::to_string(C) + " " +
                                    std::to_string(D);
          EXPECT_EQ(r.error, d.IER) << where;
          EXPECT_EQ(std::bit_cast<std::uint64_t>(r.value),
                    std::bit_cast<std::uint64_t>(double(d.P)))
              << where;  // NaN included
          const double complement = r.error == 0 ? 1.0 - double(d.P) : 0.0;
          EXPECT_EQ(std::bit_cast<std::uint64_t>(r.complement),
                    std::bit_cast<std::uint64_t>(complement))
              << where;
          EXPECT_EQ(delivered, d.reports) << where;
          EXPECT_EQ(r.reports == 0, d.reports.empty()) << where;
        }
      }
    }
  }
}

TEST(Probability, ReportsAreCountedOneByOne) {
  // The two-sided series from time 0 with C = 0.1: its first exponential fails once.
  std::vector<std::string> reports;
  Options options = kSingle;
  options.report = [&](std::string_view text) { reports.emplace_back(text); };
  const Result r = probability(Kind::wiener2, {0, 1, 0.1, 0}, options);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.value, 0.0);
  ASSERT_EQ(r.reports, 1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0],
            "\r\nError in EXP       Error number 1008\r\n"
            "Called at WPAS0B   + 0x00003\r\n"
            "Called at WWAS     + 0x00003\r\n");
  // Without a report function the reports are still counted.
  EXPECT_EQ(probability(Kind::wiener2, {0, 1, 0.1, 0}, kSingle).reports, 1);
}

TEST(Probability, TheCallersSinksAreBackAfterTheCall) {
  testing_support::CapturedStreams outer;
  probability(Kind::wiener2, {0, 1, 0.1, 0},
              kSingle);  // its report goes to the library's sink only
  EXPECT_EQ(outer.error, "");
  REAL P;
  INTEGER IER;
  WWAS(0.0f, 1.0f, 0.1f, P, IER);  // and this one to the caller's again
  EXPECT_NE(outer.error, "");
}

TEST(Solve, SameValuesAndStepsAsTheSolvers) {
  struct Case {
    Kind kind;
    Unknown unknown;
    double target;
    Parameters parameters;
    INTEGER JOPT;
  };
  const Case cases[] = {
      {Kind::wiener, Unknown::C, 0.5, {0, 1, 0, 0}, 1},
      {Kind::wiener, Unknown::A, 0.6, {0, 2, 1, 0}, 2},
      {Kind::wiener2, Unknown::B, 0.3, {0.5, 0, 1.5, 0}, 6},
      {Kind::line, Unknown::D, 0.7, {0.2, 1.5, 1, 0}, 8},
      {Kind::line2, Unknown::C, 0.4, {0, 1, 0, 0.5}, 9},
      {Kind::bridge, Unknown::B, 0.8, {0.1, 0, 0.9, 0}, 3},
      {Kind::bridge2, Unknown::C, 0.5, {0.2, 0.8, 0, 0}, 4},
      {Kind::wiener, Unknown::C, 0.9, {0, 100, 0, 0}, 1},  // 131
  };
  for (const Case& c : cases) {
    std::vector<int> steps;
    Options options = kSingle;
    options.progress = [&](int iteration) { steps.push_back(iteration); };
    const Result r = solve(c.kind, c.unknown, c.target, c.parameters, options);

    testing_support::CapturedStreams captured;
    REAL A = REAL(c.parameters.A), B = REAL(c.parameters.B), C = REAL(c.parameters.C),
         D = REAL(c.parameters.D);
    INTEGER IER = 0;
    if (c.kind == Kind::bridge || c.kind == Kind::bridge2) {
      INVBB(A, B, C, REAL(c.target), c.JOPT, IER);
    } else {
      INVWW(A, B, C, D, REAL(c.target), c.JOPT, IER);
    }
    const REAL found = c.unknown == Unknown::A   ? A
                       : c.unknown == Unknown::B ? B
                       : c.unknown == Unknown::D ? D
                                                 : C;
    EXPECT_EQ(r.error, IER) << c.JOPT;
    EXPECT_EQ(r.value, IER == 0 ? double(found) : 0.0) << c.JOPT;
    // The progress steps are 1, 2, ..., one per record the dialogs would write.
    const std::size_t record = captured.output.size() / (steps.empty() ? 1 : steps.size());
    EXPECT_EQ(steps.size() * record, captured.output.size()) << c.JOPT;
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], int(i + 1));
  }
}

TEST(Requests, NotOfferedBySingleEngine) {
  const Parameters p{0, 1, 1, 0.5};
  Options crossing = kSingle;
  crossing.crossing_target = true;
  EXPECT_EQ(solve(Kind::wiener, Unknown::C, 0.5, p, crossing).error, kNotAvailable);
  EXPECT_EQ(solve(Kind::line, Unknown::A, 0.5, p, kSingle).error, kNotAvailable);
  EXPECT_EQ(solve(Kind::line2, Unknown::B, 0.5, p, kSingle).error, kNotAvailable);
  EXPECT_EQ(solve(Kind::wiener, Unknown::D, 0.5, p, kSingle).error, kNotAvailable);
  EXPECT_EQ(solve(Kind::bridge2, Unknown::D, 0.5, p, kSingle).error, kNotAvailable);
}

// Options{} is the double-precision engine; Engine::single one word away.
TEST(Requests, TheDefaultIsThePreciseEngine) {
  const Parameters p{0, 1, 3, 0};
  const Answer direct = bridge2(0, 1, 3);
  const Result r = probability(Kind::bridge2, p);
  EXPECT_EQ(r.value, direct.P);
  EXPECT_EQ(r.complement, direct.Q);
  EXPECT_EQ(probability(Kind::bridge2, p, kSingle).value, double(direct_value(Kind::bridge2, p)));
  // P = 0.99999 over [0, 1]: the level 4.417173..., the single engine's 4.4375
  const Result c = solve(Kind::wiener, Unknown::C, 0.99999, {0, 1, 0, 0});
  EXPECT_NEAR(c.value, 4.417173413, 1E-8);
  EXPECT_EQ(solve(Kind::wiener, Unknown::C, 0.99999, {0, 1, 0, 0}, kSingle).value, 4.4375);
  // a crossing target and the general problem need no engine named
  Options crossing;
  crossing.crossing_target = true;
  EXPECT_TRUE(solve(Kind::wiener, Unknown::C, 1E-6, {0, 1, 0, 0}, crossing).ok());
  const GeneralProblem g{.A = 0, .B = 1, .upper = Line{1, 0}};
  EXPECT_TRUE(probability(g, {}).ok());
}

// The precise engine passes its values and error numbers through unchanged:
// Q beside P, a crossing target, and no fixed search interval (the level for
// P = 0.99999 over [0, 1] is 4.417173..., beyond the single engine's reach in
// accuracy, and a level above 8 is found).
TEST(Requests, PreciseEngine) {
  Options precise;
  precise.engine = Engine::precise;
  const Parameters p{1, 2, 1, 0.5};
  const Result r = probability(Kind::line, p, precise);
  const Answer direct = line(1, 2, 1, 0.5);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.value, direct.P);
  EXPECT_EQ(r.complement, direct.Q);
  EXPECT_EQ(r.reports, 0);
  EXPECT_EQ(probability(Kind::bridge, {0.5, 1.5, 1, 0}, precise).error, 102);

  const Result level = solve(Kind::wiener, Unknown::C, 0.99999, {0, 1, 0, 0}, precise);
  EXPECT_EQ(level.error, 0);
  EXPECT_NEAR(level.value, 4.4171734, 1E-6);
  Options crossing = precise;
  crossing.crossing_target = true;
  const Result far = solve(Kind::wiener, Unknown::C, 1E-20, {0, 1, 0, 0}, crossing);
  EXPECT_EQ(far.error, 0);
  EXPECT_NEAR(wiener(0, 1, far.value).Q / 1E-20, 1.0, 1E-12);
  EXPECT_GT(far.value, 8.0);
  EXPECT_EQ(solve(Kind::wiener, Unknown::D, 0.5, p, precise).error, kNotAvailable);
}

TEST(Requests, ErrorMessagesAndNames) {
  EXPECT_EQ(error_message(101), "the window must satisfy 0 <= A <= B");
  EXPECT_EQ(error_message(133), error_message(134));
  EXPECT_TRUE(known_error(kNotAvailable));
  EXPECT_FALSE(known_error(0));
  EXPECT_FALSE(known_error(125));
  EXPECT_FALSE(error_message(125).empty());
  for (Kind kind : kKinds) {
    Kind parsed = Kind::wiener;
    EXPECT_TRUE(parse_kind(kind_name(kind), parsed));
    EXPECT_EQ(parsed, kind);
  }
  Kind parsed = Kind::line;
  EXPECT_FALSE(parse_kind("Wiener", parsed));
  EXPECT_FALSE(parse_kind("", parsed));
  EXPECT_EQ(parsed, Kind::line);
}

}  // namespace
}  // namespace bcross

namespace bcross {
namespace {

// A NaN parameter of the double-precision engine is error 143, for a
// probability and for a solve; nothing is thrown (the root finder's
// evaluation errors once escaped as std::domain_error).
TEST(Precise, NaNParametersAreAnErrorNumberNotAnException) {
  Options precise;
  precise.engine = Engine::precise;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(probability(Kind::wiener, {.A = 1, .B = 2, .C = nan}, precise).error, 143);
  EXPECT_EQ(probability(Kind::line2, {.A = 1, .B = 2, .C = 1, .D = nan}, precise).error, 143);
  const struct {
    Kind kind;
    Unknown unknown;
    Parameters p;
  } solves[] = {
      {Kind::wiener, Unknown::A, {.B = 1.5, .C = nan}},
      {Kind::wiener, Unknown::C, {.A = 0, .B = nan}},
      {Kind::line2, Unknown::C, {.A = 0, .B = 1, .D = nan}},
      {Kind::bridge2, Unknown::B, {.A = 0.1, .C = nan}},
  };
  for (const auto& s : solves) {
    Result r;
    EXPECT_NO_THROW(r = solve(s.kind, s.unknown, 0.5, s.p, precise)) << kind_name(s.kind);
    EXPECT_EQ(r.error, 143) << kind_name(s.kind);
    EXPECT_EQ(r.value, 0.0);
  }
}

}  // namespace
}  // namespace bcross
