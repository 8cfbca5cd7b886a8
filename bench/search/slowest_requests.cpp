// The search for slow requests: random draws over every kind (the six of
// the single engine and the general motion and bridge) for each engine,
// probabilities and solves, after the requests of issue 20 that took long, each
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

// Both bounds are in seconds, the unit timed returns, and note multiplies by 1E3 only when it
// prints.
constexpr double kProbabilityBound = 10E-3;
constexpr double kSolveBound = 100E-3;

// One row of the final table, a running tally that note updates. command belongs to the request
// that set seconds, so the two change together, and over counts requests above the bound, not
// their repeated runs.
struct Slowest {
  std::string what;
  double seconds = 0.0;
  std::string command;
  int over = 0;
  int draws = 0;
};

// The steady clock does not go backwards, so a clock adjustment cannot distort a time. The result
// of the call is dropped, and the elapsed time includes the small cost of the std::function call.
double timed(const std::function<void()>& call) {
  const auto t0 = Clock::now();
  call();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The time of a request: one run, or where that passes the bound the
// fastest of three (a run preempted on a loaded machine is not the
// request's own time).
void note(Slowest& s, const std::function<void()>& call, double bound, const std::string& command) {
  double seconds = timed(call);
  // Both repeats run whenever the first time passes the bound. Runs of 12, 9 and 11 ms against a
  // bound of 10 ms give 9 ms, which is not counted as over.
  if (seconds > bound) seconds = std::min({seconds, timed(call), timed(call)});
  ++s.draws;
  if (seconds > bound) {
    ++s.over;
    std::printf("  over %.0f ms: %.1f ms  %s\n", bound * 1E3, seconds * 1E3, command.c_str());
    // Flushed at once, so that the line is already visible while a later request is still running,
    // even when the output goes to a pipe.
    std::fflush(stdout);
  }
  if (seconds > s.seconds) {
    s.seconds = seconds;
    s.command = command;
  }
}

// The single engine's line for the same request.
std::string single_command(std::string c) {
  // The trailing space belongs to the flag, so erasing it leaves single spaces between the
  // remaining words. A command without the flag comes back unchanged.
  const std::string flag = "--precise ";
  if (const auto at = c.find(flag); at != std::string::npos) c.erase(at, flag.size());
  return c;
}

void kinds(int draws, std::uint64_t seed, std::vector<Slowest>& out) {
  // The cast relies on the six kinds being numbered 0 to 5.
  for (int k = 0; k < 6; ++k) {
    const Kind kind = Kind(k);
    const std::string name(kind_name(kind));
    for (const Engine engine : {Engine::single, Engine::precise}) {
      const char* e = engine == Engine::single ? "single" : "precise";
      Options o;
      o.engine = engine;
      // Seeded afresh for each engine, so both get the same sequence of draws and their rows can
      // be compared. With seed 1, kind 2 draws from seed 3 on either engine.
      RandomSource s(seed + std::uint64_t(k));
      Slowest prob, sol;
      prob.what = name + " prob " + e;
      sol.what = name + " solve " + e;
      for (int i = 0; i < draws; ++i) {
        const KindRequest r = draw_kind(s, kind);
        const std::string c = engine == Engine::single ? single_command(command(r)) : command(r);
        // note calls the lambda before it returns, so capturing r and o by reference is enough.
        // The command text is built beforehand and stays outside the measured time.
        note(
            prob, [&] { probability(r.kind, r.p, o); }, kProbabilityBound, c);
        KindSolve v = draw_kind_solve(s);
        // The solve is drawn without regard to the kind, which is then overwritten, so the unknown
        // has to be fitted to it: D remains only for line and line2 and otherwise becomes C.
        v.kind = kind;
        if (engine == Engine::single) v.crossing = false;
        if (v.unknown == Unknown::D && kind != Kind::line && kind != Kind::line2)
          v.unknown = Unknown::C;
        o.crossing_target = v.crossing;
        // Built after the adjustments above, so the printed command describes the request that is
        // run.
        const std::string cs = engine == Engine::single ? single_command(command(v)) : command(v);
        note(
            sol, [&] { solve(v.kind, v.unknown, v.target, v.p, o); }, kSolveBound, cs);
      }
      out.push_back(prob);
      out.push_back(sol);
    }
  }
}

void general(int draws, std::uint64_t seed, std::vector<Slowest>& out) {
  for (const bool pinned : {false, true}) {
    const std::string name = pinned ? "pinned" : "brownian";
    // The offsets 10 and 11 lie beyond the 0 to 5 used by kinds, which gives these two streams
    // seeds of their own within a run.
    RandomSource s(seed + (pinned ? 11 : 10));
    Slowest prob, sol;
    prob.what = name + " prob precise";
    sol.what = name + " solve precise";
    for (int i = 0; i < draws; ++i) {
      const GeneralProblem g = draw_general(s, pinned, s.chance(0.5));
      note(
          prob, [&] { probability(g, precise_options()); }, kProbabilityBound, command(g));
      const GeneralSolve v = draw_general_solve(s, pinned);
      note(
          sol, [&] { solve(v.unknown, v.target, v.g, precise_options(v.crossing)); }, kSolveBound,
          command(v));
    }
    out.push_back(prob);
    out.push_back(sol);
  }
}

// The requests of issue 20 that took long or broke the engine, each timed
// once on its engine(s).
void extremes(std::vector<Slowest>& out) {
  // The numbers are A, B, C, D. In the second request the band is -+(7 - 6.5 t), whose half-width
  // falls from 3.75 at t = 0.5 to 0.5 at t = 1.
  const KindRequest kinds[] = {
      {Kind::line2, {1e-300, 2e-300, 5, -1e299}},
      {Kind::line2, {0.5, 1, 7, -6.5}},
      {Kind::line2, {29.553091293898994, 81.96676325859772, 759.8904847546389, -9.042975690769273}},
      {Kind::line2,
       {3.655706067185667, 14.467374835930613, 161.82601488410336, -5.2292037763971075}},
      {Kind::line2, {0, 3438.9174763179158, 2198.9406987857637, -0.020712147910733256}},
      {Kind::line, {0, 1e-20, 1e38, -1e20}},
      {Kind::bridge2, {0.999, 1, 1e3, 0}},
  };
  // These four rows pool different kinds and both engines. The draws column therefore shows 14
  // (seven requests on two engines), 1, 4 and 2.
  Slowest prob, sol, general_prob, general_sol;
  prob.what = "issue kinds prob";
  sol.what = "issue kinds solve";
  general_prob.what = "issue general prob";
  general_sol.what = "issue general solve";
  for (const KindRequest& r : kinds)
    for (const Engine engine : {Engine::single, Engine::precise}) {
      Options o;
      o.engine = engine;
      const std::string c = engine == Engine::single ? single_command(command(r)) : command(r);
      note(
          prob, [&] { probability(r.kind, r.p, o); }, kProbabilityBound, c);
    }
  const KindSolve solves[] = {
      {Kind::line2,
       Unknown::D,
       1.661273413643694e-269,
       false,
       {0.5, 1e20, 9.32287185838704e-25, 0}},
  };
  for (const KindSolve& v : solves)
    note(
        sol, [&] { solve(v.kind, v.unknown, v.target, v.p, precise_options(v.crossing)); },
        kSolveBound, command(v));
  // The first pair of lines closes from a gap of 8 at t = 0 to 0.5 at t = 1, the second from 103
  // to 3.
  const GeneralProblem problems[] = {
      {.A = 0, .B = 1, .lower = Line{-1, 0}, .upper = Line{7, -7.5}},
      {.A = 0, .B = 1, .lower = Line{-2, 0}, .upper = Line{101, -100}},
      {.drift = -1.21309401,
       .scale = 0.0104377205,
       .start = 0.47683817,
       .A = 5.04361445,
       .B = 35.9501438,
       .lower = Line{-6.67486304, 0},
       .upper = Line{0.478576862, 0.312238639}},
      {.pinned = true,
       .scale = 1028.010555684004,
       .start = 132.1907369519109,
       .end = 1392.944410886932,
       .horizon = 0.37601515170515815,
       .A = 0.16697674077984662,
       .B = 0.3156481095147383,
       .lower = Line{-16665.269955768494, -18224.239788358693},
       .upper = Line{7732.754240099836, -43944.49768919876}},
  };
  for (const GeneralProblem& g : problems)
    note(
        general_prob, [&] { probability(g, precise_options()); }, kProbabilityBound, command(g));
  // In the first solve the upper line c - 100 t meets the lower line -2 at t = 1 when c = 98.
  const GeneralSolve general_solves[] = {
      {GeneralUnknown::upper_c,
       0.5,
       false,
       {.A = 0, .B = 1, .lower = Line{-2, 0}, .upper = Line{0, -100}},
       false},
      {GeneralUnknown::B,
       0.5,
       false,
       {.drift = 0.1, .A = 0.2, .lower = Line{0, 0.1}, .upper = Line{1, 0.2}},
       false},
  };
  for (const GeneralSolve& v : general_solves)
    note(
        general_sol, [&] { solve(v.unknown, v.target, v.g, precise_options(v.crossing)); },
        kSolveBound, command(v));
  for (const Slowest* s : {&prob, &sol, &general_prob, &general_sol}) out.push_back(*s);
}

}  // namespace

// A first argument that is not a number gives 0 draws. The fixed requests still run, and the rows
// of the random search then show zero time and no command. The exit status is 0 whether or not a
// request passed its bound.
int main(int argc, char** argv) {
  const int draws = argc > 1 ? std::atoi(argv[1]) : 2000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  std::vector<Slowest> found;
  // Run first, so its rows head the table. They depend on neither the draws nor the seed.
  extremes(found);
  kinds(draws, seed, found);
  general(draws, seed, found);
  std::printf("\n%-22s %10s %8s %6s  %s\n", "kind, operation", "slowest", "over", "draws",
              "request");
  for (const Slowest& s : found)
    std::printf("%-22s %8.2f ms %8d %6d  %s\n", s.what.c_str(), s.seconds * 1E3, s.over, s.draws,
                s.command.c_str());
  return 0;
}
