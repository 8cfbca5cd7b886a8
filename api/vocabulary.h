// The vocabulary of a request: its kind, parameters and unknown, and in one
// table every kind with its name, its shape (one- or two-sided, a slope, the
// bridge), the parameters it reads and the unknowns a solve finds on each
// engine. The front ends make their options, help texts, messages and checks
// from it; the error numbers and their meanings are the table of
// <bcross/core/errors.h>. Data without behaviour, on the standard library
// alone: the double-precision engine (precise/) speaks it too.
//
// Installed as <bcross/api/vocabulary.h>, included by <bcross/bcross.h>.
#pragma once

#include <string_view>

namespace bcross {

// The six probabilities, each for A < t < B:
//   wiener   P{ W(t) < C }                    wiener2  P{ -C < W(t) < C }
//   line     P{ W(t) < C + D*t }              line2    P{ -(C + D*t) < W(t) < C + D*t }
//   bridge   P{ B(t) < C }                    bridge2  P{ -C < B(t) < C }
// W is the standard Wiener process (W(0) = 0), B the standard Brownian bridge
// on [0, 1]; the bridge's window lies inside it (0 <= A <= B <= 1).
// The order is that of kKindTable.
enum class Kind { wiener, wiener2, line, line2, bridge, bridge2 };

// The parameters of a request of one of the six kinds.
struct Parameters {
  double A = 0.0, B = 0.0, C = 0.0, D = 0.0;  // D is read by line and line2 only
};

// The parameter a solve finds.
enum class Unknown { C, A, B, D };

// The member of p that `unknown` names.
inline double& parameter(Parameters& p, Unknown unknown) {
  switch (unknown) {
    case Unknown::C: return p.C;
    case Unknown::A: return p.A;
    case Unknown::B: return p.B;
    case Unknown::D: return p.D;
  }
  return p.C;
}

struct KindEntry {
  const char* name;  // as typed on a command line, in a batch, in Python
  // The general problem (a motion with drift and scale, or a pinned bridge,
  // between two optional lines; brownian and pinned): the double-precision
  // engine only, and `kind` means nothing. Otherwise `kind` is the row's Kind.
  bool general;
  Kind kind;
  bool two_sided;  // a band (-C < X < C, or between the lines -(C + D*t) and C + D*t)
  bool slope;      // the boundary is a line C + D*t: reads D
  bool bridge;     // a bridge: the window lies inside [0, horizon]
  // The event, for the help texts.
  const char* event;
  // The parameters a probability reads, separated by commas.
  const char* parameters;
  // The unknowns a solve finds on the single- and the double-precision
  // engine, separated by commas (empty: none).
  const char* single_unknowns;
  const char* precise_unknowns;
};

inline constexpr KindEntry kKindTable[] = {
    {"wiener", false, Kind::wiener, false, false, false, "P{ W(t) < C for A < t < B }", "A,B,C",
     "C,A,B", "C,A,B"},
    {"wiener2", false, Kind::wiener2, true, false, false, "P{ -C < W(t) < C for A < t < B }",
     "A,B,C", "C,A,B", "C,A,B"},
    {"line", false, Kind::line, false, true, false, "P{ W(t) < C + D*t for A < t < B }", "A,B,C,D",
     "C,D", "C,D,A,B"},
    {"line2", false, Kind::line2, true, true, false, "P{ -C - D*t < W(t) < C + D*t for A < t < B }",
     "A,B,C,D", "C,D", "C,D,A,B"},
    {"bridge", false, Kind::bridge, false, false, true,
     "P{ B(t) < C for A < t < B }, 0 <= A <= B <= 1", "A,B,C", "C,A,B", "C,A,B"},
    {"bridge2", false, Kind::bridge2, true, false, true,
     "P{ -C < B(t) < C for A < t < B }, 0 <= A <= B <= 1", "A,B,C", "C,A,B", "C,A,B"},
    {"brownian", true, Kind::wiener, true, true, false,
     "P{ lower(t) < start + drift*t + scale*W(t) < upper(t) for A <= t <= B }",
     "A,B,lower,upper,drift,scale,start", "", "lower-c,lower-d,upper-c,upper-d,A,B,drift"},
    {"pinned", true, Kind::wiener, true, true, true,
     "P{ lower(t) < X(t) < upper(t) for A <= t <= B }, X the bridge from start at 0 to end at "
     "horizon",
     "A,B,lower,upper,scale,start,end,horizon", "", "lower-c,lower-d,upper-c,upper-d,A,B"},
};

// The first rows are the Kinds, in order.
static_assert([] {
  for (int i = 0; i < static_cast<int>(Kind::bridge2) + 1; ++i)
    if (kKindTable[i].general || kKindTable[i].kind != static_cast<Kind>(i)) return false;
  return true;
}());

inline constexpr int kKindCount = static_cast<int>(std::size(kKindTable));
// The rows that are Kinds: the first ones.
inline constexpr int kSixKinds = static_cast<int>(Kind::bridge2) + 1;

// The row of a Kind.
constexpr const KindEntry& kind_entry(Kind kind) { return kKindTable[static_cast<int>(kind)]; }

// The row of a name, or nullptr.
constexpr const KindEntry* find_kind_entry(std::string_view name) {
  for (const KindEntry& e : kKindTable)
    if (std::string_view(e.name) == name) return &e;
  return nullptr;
}

// True when `list` (names separated by commas) holds `name`.
constexpr bool list_holds(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// The unknowns of a kind on an engine (precise: the double-precision one).
constexpr std::string_view unknowns(const KindEntry& kind, bool precise) {
  return precise ? kind.precise_unknowns : kind.single_unknowns;
}

}  // namespace bcross
