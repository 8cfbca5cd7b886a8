// The search for slow requests: random draws over every kind (the six of
// the single engine and the general motion and bridge) for each engine,
// probabilities and solves, plus the extremes of issue-style requests, each
// timed on one core; prints the slowest request found per kind, engine and
// operation with its time, and every request above its bound (10 ms for a
// probability, 100 ms for a solve).
//
//   bcross_slowest [draws per kind] [seed]     (default 2000, 1)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/invariants/invariants.h"

namespace {

using namespace bcross;
using Clock = std::chrono::steady_clock;

constexpr double kProbabilityBound = 10E-3;
constexpr double kSolveBound = 100E-3;

struct Slowest {
  std::string what;
  double seconds = 0.0;
  std::string command;
  int over = 0;
  int draws = 0;
};

double timed(const std::function<void()>& call) {
  const auto t0 = Clock::now();
  call();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void note(Slowest& s, double seconds, double bound, const std::string& command) {
  ++s.draws;
  if (seconds > bound) {
    ++s.over;
    std::printf("  over %.0f ms: %.1f ms  %s\n", bound * 1E3, seconds * 1E3, command.c_str());
    std::fflush(stdout);
  }
  if (seconds > s.seconds) {
    s.seconds = seconds;
    s.command = command;
  }
}

// The single engine's line for the same request.
std::string single_command(std::string c) {
  const std::string flag = "--precise ";
  if (const auto at = c.find(flag); at != std::string::npos) c.erase(at, flag.size());
  return c;
}

void kinds(int draws, std::uint64_t seed, std::vector<Slowest>& out) {
  for (int k = 0; k < 6; ++k) {
    const Kind kind = Kind(k);
    const std::string name(kind_name(kind));
    for (const Engine engine : {Engine::single, Engine::precise}) {
      const char* e = engine == Engine::single ? "single" : "precise";
      Options o;
      o.engine = engine;
      RandomSource s(seed + std::uint64_t(k));
      Slowest prob, sol;
      prob.what = name + " prob " + e;
      sol.what = name + " solve " + e;
      for (int i = 0; i < draws; ++i) {
        const KindRequest r = draw_kind(s, kind);
        const std::string c = engine == Engine::single ? single_command(command(r)) : command(r);
        note(prob, timed([&] { probability(r.kind, r.p, o); }), kProbabilityBound, c);
        KindSolve v = draw_kind_solve(s);
        v.kind = kind;
        if (engine == Engine::single) v.crossing = false;
        if (v.unknown == Unknown::D && kind != Kind::line && kind != Kind::line2)
          v.unknown = Unknown::C;
        o.crossing_target = v.crossing;
        const std::string cs = engine == Engine::single ? single_command(command(v)) : command(v);
        note(sol, timed([&] { solve(v.kind, v.unknown, v.target, v.p, o); }), kSolveBound, cs);
      }
      out.push_back(prob);
      out.push_back(sol);
    }
  }
}

void general(int draws, std::uint64_t seed, std::vector<Slowest>& out) {
  for (const bool pinned : {false, true}) {
    const std::string name = pinned ? "pinned" : "brownian";
    RandomSource s(seed + (pinned ? 11 : 10));
    Slowest prob, sol;
    prob.what = name + " prob precise";
    sol.what = name + " solve precise";
    for (int i = 0; i < draws; ++i) {
      const GeneralProblem g = draw_general(s, pinned, s.chance(0.5));
      note(prob, timed([&] { probability(g, precise_options()); }), kProbabilityBound, command(g));
      GeneralSolve v = draw_general_solve(s);
      if (v.g.pinned != pinned) continue;
      note(sol, timed([&] { solve(v.unknown, v.target, v.g, precise_options(v.crossing)); }),
           kSolveBound, command(v));
    }
    out.push_back(prob);
    out.push_back(sol);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int draws = argc > 1 ? std::atoi(argv[1]) : 2000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  std::vector<Slowest> found;
  kinds(draws, seed, found);
  general(draws, seed, found);
  std::printf("\n%-22s %10s %8s %6s  %s\n", "kind, operation", "slowest", "over", "draws",
              "request");
  for (const Slowest& s : found)
    std::printf("%-22s %8.2f ms %8d %6d  %s\n", s.what.c_str(), s.seconds * 1E3, s.over, s.draws,
                s.command.c_str());
  return 0;
}
