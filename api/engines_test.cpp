// Which engines a build has: the double-precision one always, the single one
// with the x87 extended format (BCROSS_SINGLE). A request to an engine the
// build lacks fails with kNotAvailable and nothing else.
#include <gtest/gtest.h>

#include "api/bcross.h"

namespace bcross {
namespace {

TEST(Engines, TheBuildsEnginesAnswer) {
  EXPECT_TRUE(engine_available(Engine::precise));
  EXPECT_EQ(engine_available(Engine::single), bool(BCROSS_SINGLE));
  EXPECT_FALSE(engine_available(static_cast<Engine>(2)));

  const Parameters p{1, 2, 1, 0};
  Options options;
  options.engine = Engine::precise;
  const Result precise = probability(Kind::wiener, p, options);
  EXPECT_EQ(precise.error, 0);
  EXPECT_NEAR(precise.value, 0.5779799696073724, 1E-15);

  const Result single = probability(Kind::wiener, p);
  const Result solved = solve(Kind::wiener, Unknown::C, 0.5, {0, 1, 0, 0});
  if (engine_available(Engine::single)) {
    EXPECT_EQ(single.error, 0);
    EXPECT_NEAR(single.value, 0.57798, 5E-7);
    EXPECT_EQ(solved.error, 0);
  } else {
    EXPECT_EQ(single.error, kNotAvailable);
    EXPECT_EQ(single.value, 0.0);
    EXPECT_EQ(solved.error, kNotAvailable);
    EXPECT_EQ(solved.value, 0.0);
  }
}

}  // namespace
}  // namespace bcross
