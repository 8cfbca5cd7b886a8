// The same grid of probabilities and solves through the library, on both
// engines (the double-precision one alone in a build without the single),
// from one thread and from eight at once: every value, error number, report
// text and progress step must be the same. The routine chain and the sinks
// belong to the calling thread, so a report names only its own thread's
// frames. Built and run under ThreadSanitizer in CI (BCROSS_TSAN).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "api/bcross.h"

namespace bcross {
namespace {

struct Request {
  Kind kind;
  bool solve;
  Unknown unknown;
  double target;
  Parameters parameters;
  Engine engine = Engine::single;
};

struct Answer {
  std::uint64_t value_bits = 0;
  std::uint64_t complement_bits = 0;
  int error = 0;
  int reports = 0;
  std::string report_text;
  std::vector<int> steps;
  bool operator==(const Answer&) const = default;
};

std::vector<Request> grid() {
  std::vector<Request> requests;
  const Kind kinds[] = {Kind::wiener, Kind::wiener2, Kind::line,
                        Kind::line2,  Kind::bridge,  Kind::bridge2};
  // Windows from 0 (series, some with failing exponentials), late windows
  // (quadratures), single times and bad windows.
  const double windows[][2] = {{0, 0.6}, {0.2, 0.7}, {0.5, 0.5}, {0.8, 0.3}};
#if BCROSS_SINGLE
  for (Kind kind : kinds)
    for (const auto& [A, B] : windows)
      for (double C : {0.0, 0.05, 0.9})
        requests.push_back({kind, false, Unknown::C, 0, {A, B, C, 0.4}});
  // Solves from the start of the window (cheap evaluations) and one that
  // fails; each writes progress.
  requests.push_back({Kind::wiener, true, Unknown::C, 0.5, {0, 1, 0, 0}});
  requests.push_back({Kind::wiener2, true, Unknown::C, 0.3, {0, 1, 0, 0}});
  requests.push_back({Kind::line, true, Unknown::D, 0.6, {0, 1, 0.5, 0}});
  requests.push_back({Kind::bridge, true, Unknown::C, 0.7, {0, 1, 0, 0}});
  requests.push_back({Kind::bridge2, true, Unknown::C, 0.4, {0, 0.5, 0, 0}});
  requests.push_back({Kind::wiener, true, Unknown::C, 0.9, {0, 100, 0, 0}});
#endif
  // The double-precision engine on the same kinds.
  for (Kind kind : kinds)
    for (const auto& [A, B] : windows)
      requests.push_back({kind, false, Unknown::C, 0, {A, B, 0.9, 0.4}, Engine::precise});
  requests.push_back({Kind::wiener, true, Unknown::C, 0.5, {0, 1, 0, 0}, Engine::precise});
  requests.push_back({Kind::bridge2, true, Unknown::C, 0.4, {0, 0.5, 0, 0}, Engine::precise});
  return requests;
}

Answer answer(const Request& request) {
  Answer a;
  Options options;
  options.engine = request.engine;
  options.report = [&](std::string_view text) { a.report_text += text; };
  options.progress = [&](int iteration) { a.steps.push_back(iteration); };
  const Result r = request.solve ? solve(request.kind, request.unknown, request.target,
                                         request.parameters, options)
                                 : probability(request.kind, request.parameters, options);
  a.value_bits = std::bit_cast<std::uint64_t>(r.value);
  a.complement_bits = std::bit_cast<std::uint64_t>(r.complement);
  a.error = r.error;
  a.reports = r.reports;
  return a;
}

TEST(Concurrency, EightThreadsGiveWhatOneThreadGives) {
  const std::vector<Request> requests = grid();
  std::vector<Answer> expected;
  for (const Request& r : requests) expected.push_back(answer(r));
#if BCROSS_SINGLE
  // The grid holds reports and progress, or the comparison would prove little
  // (the single engine's: the double-precision engine has neither).
  int reports = 0, steps = 0;
  for (const Answer& a : expected) reports += a.reports, steps += int(a.steps.size());
  ASSERT_GT(reports, 0);
  ASSERT_GT(steps, 0);
#endif

  constexpr int kThreads = 8;
  constexpr int kRounds = 3;
  std::vector<std::vector<Answer>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread walks the grid from its own starting point, so that
      // different requests overlap.
      const std::size_t n = requests.size();
      std::vector<Answer>& mine = got[t];
      mine.resize(n);
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t k = 0; k < n; ++k) {
          const std::size_t i = (k + std::size_t(t) * n / kThreads) % n;
          Answer a = answer(requests[i]);
          if (round > 0 && !(a == mine[i])) a.error = -1;  // a round that differs
          mine[i] = std::move(a);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (std::size_t i = 0; i < requests.size(); ++i)
      EXPECT_TRUE(got[t][i] == expected[i])
          << "thread " << t << ", request " << i << ": " << got[t][i].report_text;
}

}  // namespace
}  // namespace bcross
