// The table of kinds against the library: each engine solves exactly the
// unknowns its column names, the names parse back, the general problem's
// unknowns are the library's; each engine's 131 names its own search.
#include "api/vocabulary.h"

#include <gtest/gtest.h>

#include <string>

#include "api/bcross.h"

namespace bcross {
namespace {

constexpr Unknown kUnknowns[] = {Unknown::C, Unknown::A, Unknown::B, Unknown::D};
constexpr const char* kLetters[] = {"C", "A", "B", "D"};

TEST(KindTable, EachEngineSolvesExactlyTheUnknownsOfItsColumn) {
  // A request whose answer exists: the target is the probability at the
  // parameters given, so the unknown's own value attains it.
  const Parameters at{.A = 0.2, .B = 0.8, .C = 1.0, .D = 0.5};
  for (const Engine engine : {Engine::single, Engine::precise}) {
    if (!engine_available(engine)) continue;
    const bool precise = engine == Engine::precise;
    Options options;
    options.engine = engine;
    for (int k = 0; k < kSixKinds; ++k) {
      const KindEntry& row = kKindTable[k];
      const Result p = probability(row.kind, at, options);
      ASSERT_TRUE(p.ok()) << row.name << " " << p.error;
      for (int u = 0; u < 4; ++u) {
        const Result r = solve(row.kind, kUnknowns[u], p.value, at, options);
        const bool offered = list_holds(unknowns(row, precise), kLetters[u]);
        EXPECT_EQ(r.error, offered ? 0 : kNotAvailable)
            << row.name << " for " << kLetters[u] << (precise ? " precise" : " single");
      }
    }
  }
}

TEST(KindTable, TheSixRowsAreTheKindsByName) {
  for (int k = 0; k < kKindCount; ++k) {
    const KindEntry& row = kKindTable[k];
    Kind kind = Kind::bridge2;
    EXPECT_EQ(parse_kind(row.name, kind), !row.general) << row.name;
    EXPECT_EQ(find_kind_entry(row.name), &row);
    if (row.general) continue;
    EXPECT_EQ(kind, row.kind);
    EXPECT_EQ(kind_name(row.kind), row.name);
    // a kind the single engine solves is one the precise engine solves
    for (const char* u : kLetters)
      EXPECT_TRUE(!list_holds(row.single_unknowns, u) || list_holds(row.precise_unknowns, u)) << u;
  }
  EXPECT_EQ(find_kind_entry("wiener3"), nullptr);
}

TEST(KindTable, TheGeneralRowsHoldTheLibrarysUnknowns) {
  const GeneralUnknown all[] = {GeneralUnknown::lower_c, GeneralUnknown::lower_d,
                                GeneralUnknown::upper_c, GeneralUnknown::upper_d,
                                GeneralUnknown::A,       GeneralUnknown::B,
                                GeneralUnknown::drift};
  // The motion below one line solves for every unknown; the bridge for all
  // but the drift, which the library refuses.
  for (const KindEntry& row : kKindTable) {
    if (!row.general) continue;
    EXPECT_STREQ(row.single_unknowns, "") << row.name;
    std::string names;
    for (const GeneralUnknown u : all) {
      GeneralUnknown parsed = GeneralUnknown::A;
      ASSERT_TRUE(parse_unknown(unknown_name(u), parsed));
      EXPECT_EQ(parsed, u);
      const bool offered = list_holds(row.precise_unknowns, unknown_name(u));
      if (offered) names += (names.empty() ? "" : ",") + std::string(unknown_name(u));
      if (!offered) {
        const GeneralProblem g{.pinned = row.bridge, .A = 0.0, .B = 1.0, .upper = Line{1.0, 0.0}};
        Options options;
        options.engine = Engine::precise;
        EXPECT_EQ(solve(u, 0.5, g, options).error, kNotAvailable) << row.name;
      }
    }
    EXPECT_EQ(names, row.precise_unknowns) << row.name;
  }
}

TEST(ErrorTable, EachEnginesRangeErrorNamesItsOwnSearch) {
  for (const int error : {kWienerRange, kBridgeRange}) {
    const std::string single(error_message(error, Engine::single));
    const std::string precise(error_message(error, Engine::precise));
    EXPECT_EQ(single, error_message(error));
    EXPECT_NE(single.find("[0, 8]"), std::string::npos) << single;
    EXPECT_EQ(precise.find("[0, 8]"), std::string::npos) << precise;
    EXPECT_NE(precise.find("without a fixed interval"), std::string::npos) << precise;
  }
  // A number without an engine's own meaning reads the same for both.
  EXPECT_EQ(error_message(kWienerWindow, Engine::precise), error_message(kWienerWindow));
  EXPECT_EQ(error_message(7, Engine::precise), error_message(7));
}

}  // namespace
}  // namespace bcross
