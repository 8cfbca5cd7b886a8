// The double-precision engine's invariants (tests/invariants/invariants.h)
// on requests decoded from the input. The low two bits of the first byte
// choose what is checked: a probability of one of the six kinds, a general
// problem, a solve of a kind, a general solve. Bit 2 chooses how the request
// is read: drawn over the engine's regions from the bytes that follow (so
// that every input is a plausible request), or read as it is, one 8-byte
// double per value (so that a seed holds an exact request):
//   kind        byte kind, doubles A B C D
//   general     byte flags (1 pinned, 2 lower line, 4 upper line), doubles
//               drift scale start end horizon A B lower.c lower.d upper.c upper.d
//   kind solve  byte kind, byte unknown (C A B D), byte flags (1 crossing,
//               2 the target is attained at the value given), doubles
//               target A B C D
//   general solve  byte unknown (lower-c lower-d upper-c upper-d A B drift),
//               byte flags as above, double target, then a general problem
// Any finding aborts with its reproduction as a bcross-calc command line,
// but for the known, open classes (known_open), which are printed.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/invariants/invariants.h"

namespace {

using namespace bcross;

// The exact requests: one byte per choice, eight per double (zeros once the
// input ends).
class Exact {
 public:
  Exact(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int byte(int n) {
    if (size_ == 0) return 0;
    --size_;
    return *data_++ % n;
  }
  double value() {
    std::uint8_t bytes[8] = {};
    const std::size_t n = std::min<std::size_t>(size_, 8);
    std::memcpy(bytes, data_, n);
    data_ += n;
    size_ -= n;
    return std::bit_cast<double>(bytes);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

Parameters exact_parameters(Exact& s) {
  Parameters p;
  p.A = s.value();
  p.B = s.value();
  p.C = s.value();
  p.D = s.value();
  return p;
}

KindRequest exact_kind(Exact& s) {
  const Kind kind = Kind(s.byte(6));
  return {kind, exact_parameters(s)};
}

GeneralProblem exact_general(Exact& s) {
  const int flags = s.byte(8);
  GeneralProblem g;
  g.pinned = flags & 1;
  g.drift = s.value();
  g.scale = s.value();
  g.start = s.value();
  g.end = s.value();
  g.horizon = s.value();
  g.A = s.value();
  g.B = s.value();
  const Line lower{s.value(), s.value()};
  const Line upper{s.value(), s.value()};
  if (flags & 2) g.lower = lower;
  if (flags & 4) g.upper = upper;
  return g;
}

// A solve's flags (1 crossing, 2 attained) and target.
template <typename Solve>
void exact_target(Exact& s, Solve& r) {
  const int flags = s.byte(4);
  r.crossing = flags & 1;
  r.attained = flags & 2;
  r.target = s.value();
}

// A seed's flag "attained" holds only while the target is the engine's own
// probability at the value given: a mutation of any other value drops it.
bool still_attained(const Result& at, bool crossing, double target) {
  return at.ok() && target == (crossing ? at.complement : at.value);
}

// With FUZZ_ECHO set, each request is printed before it is checked, for the
// replay of a sanitizer's report: FUZZ_ECHO=1 fuzz_engine_invariants crash-...
template <typename Request>
const Request& echo(const Request& r) {
  static const bool on = std::getenv("FUZZ_ECHO") != nullptr;
  if (on) std::fprintf(stderr, "request %s\n", command(r).c_str());
  return r;
}

void run(int mode, const std::uint8_t* data, std::size_t size, std::vector<Finding>& found) {
  Exact exact(data, size);
  ByteSource drawn(data, size);
  switch (mode) {
    case 0: return check_kind(echo(draw_kind(drawn)), found);
    case 1: return check_general(echo(draw_general(drawn)), found);
    case 2: return check_solve(echo(draw_kind_solve(drawn)), found);
    case 3: return check_solve(echo(draw_general_solve(drawn)), found);
    case 4: return check_kind(echo(exact_kind(exact)), found);
    case 5: return check_general(echo(exact_general(exact)), found);
    case 6: {
      KindSolve r;
      r.kind = Kind(exact.byte(6));
      r.unknown = Unknown(exact.byte(4));
      exact_target(exact, r);
      r.p = exact_parameters(exact);
      r.attained = r.attained && still_attained(probability(r.kind, r.p, precise_options()),
                                                r.crossing, r.target);
      return check_solve(echo(r), found);
    }
    default: {
      GeneralSolve r;
      r.unknown = GeneralUnknown(exact.byte(7));
      exact_target(exact, r);
      r.g = exact_general(exact);
      const bool lower =
          r.unknown == GeneralUnknown::lower_c || r.unknown == GeneralUnknown::lower_d;
      const bool upper =
          r.unknown == GeneralUnknown::upper_c || r.unknown == GeneralUnknown::upper_d;
      if ((lower && !r.g.lower) || (upper && !r.g.upper)) return;
      r.attained =
          r.attained && still_attained(probability(r.g, precise_options()), r.crossing, r.target);
      return check_solve(echo(r), found);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<Finding> found;
  run(data[0] & 7, data + 1, size - 1, found);
  bool fault = false;
  for (const Finding& f : found) {
    if (const char* known = known_open(f)) {
      std::fprintf(stderr, "known, open (%s): %s\n", known, describe(f).c_str());
    } else {
      std::fprintf(stderr, "finding %s\n", describe(f).c_str());
      fault = true;
    }
  }
  if (fault) std::abort();
  return 0;
}
