// A few probabilities and a solve through the installed <bcross/bcross.h>.
#include <bcross/bcross.h>

#include <cstdio>
#include <string_view>

int main() {
  struct Case {
    bcross::Kind kind;
    bcross::Parameters parameters;
  };
  const Case cases[] = {
      {bcross::Kind::wiener, {.A = 1, .B = 2, .C = 1}},
      {bcross::Kind::wiener2, {.A = 0, .B = 1, .C = 1.5}},
      {bcross::Kind::line2, {.A = 0, .B = 1, .C = 1, .D = 0.5}},
      {bcross::Kind::bridge, {.A = 0, .B = 1, .C = 1}},
      {bcross::Kind::bridge, {.A = 0, .B = 2, .C = 1}},  // outside [0, 1]: error 102
  };
  int status = 0;
  for (const Case& c : cases) {
    const bcross::Parameters& p = c.parameters;
    const bcross::Result r = bcross::probability(c.kind, p);
    const std::string_view name = bcross::kind_name(c.kind);
    std::printf("%-8.*s A=%g B=%g C=%g D=%g: ", int(name.size()), name.data(), p.A, p.B, p.C, p.D);
    if (r.ok()) {
      std::printf("P = %.6f, 1 - P = %.6f\n", r.value, r.complement);
    } else {
      const std::string_view message = bcross::error_message(r.error);
      std::printf("error %d: %.*s\n", r.error, int(message.size()), message.data());
    }
  }

  // The level C with P{ W(t) < C for 0 < t < 1 } = 0.5 (Options{}: the
  // double-precision engine), and, where this build has it, the single
  // engine's value, the dialogs', with its bisection steps.
  const bcross::Result level =
      bcross::solve(bcross::Kind::wiener, bcross::Unknown::C, 0.5, {.A = 0, .B = 1});
  if (level.ok()) {
    std::printf("wiener   P=0.5 A=0 B=1: C = %.17g\n", level.value);
  } else {
    const std::string_view message = bcross::error_message(level.error);
    std::printf("solve failed: %.*s\n", int(message.size()), message.data());
    status = 1;
  }
  if (level.ok() && bcross::engine_available(bcross::Engine::single)) {
    int steps = 0;
    bcross::Options single;
    single.engine = bcross::Engine::single;
    single.progress = [&steps](int) { ++steps; };
    const bcross::Result dialog =
        bcross::solve(bcross::Kind::wiener, bcross::Unknown::C, 0.5, {.A = 0, .B = 1}, single);
    std::printf("wiener   P=0.5 A=0 B=1, single engine: C = %.6f after %d steps\n", dialog.value,
                steps);
  }
  return status;
}
