// Soak run of the built program: many sessions of random but valid dialog
// passes through every menu option, each pass typed only once the program
// asks for it. Every request must be answered within a time bound, every
// result record must be well-formed, a probability must lie in [0, 1] up to
// rounding, and every session must end with the ending it was steered to.
//
// BCROSS_SOAK_SESSIONS (default 32) and BCROSS_SOAK_PASSES (passes a session,
// default 64) make it longer; BCROSS_SOAK_SEED changes the random sessions;
// BCROSS_SOAK_REQUEST_SECONDS (default 30) is the bound for one request.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/reference_fields.h"
#include "tests/robustness/transcript.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long setting(const char* name, long fallback) {
  const char* s = std::getenv(name);
  return s && *s ? std::strtol(s, nullptr, 10) : fallback;
}

// The program as a child with its three streams on pipes.
class Program {
 public:
  Program() {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      posix_spawn_file_actions_addclose(&actions, fd);
    char* argv[] = {const_cast<char*>(BCROSS_EXE), nullptr};
    started_ = posix_spawn(&pid_, BCROSS_EXE, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    to_ = in[1];
    from_[0] = out[0];
    from_[1] = err[0];
  }
  ~Program() {
    if (to_ >= 0) close(to_);
    for (int fd : from_)
      if (fd >= 0) close(fd);
    if (started_ && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return started_; }

  void send(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size() && to_ >= 0;) {
      ssize_t n = write(to_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the program has gone; its ending shows it
      done += static_cast<std::size_t>(n);
    }
  }

  // Waits until the output has grown past `from` and ends with `tail`.
  bool wait_for(std::size_t from, const std::string& tail, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    auto ready = [&] {
      return out.size() > from && out.size() >= tail.size() &&
             out.compare(out.size() - tail.size(), tail.size(), tail) == 0;
    };
    while (!ready()) {
      if (Clock::now() > deadline || !pump(100)) return ready();
    }
    return true;
  }

  void close_input() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }

  void interrupt() { kill(pid_, SIGINT); }

  // The peak resident memory of the running program (VmHWM), in KiB. Read
  // from /proc while it runs: the rusage of a spawned child also counts the
  // memory of the process it was spawned from.
  long peak_kib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
  }

  // Reads both streams to their end and reaps the child; the exit status, or
  // -1 when it does not end within `limit`.
  int finish(Clock::duration limit) {
    close_input();
    const auto deadline = Clock::now() + limit;
    while (from_[0] >= 0 || from_[1] >= 0) {
      if (Clock::now() > deadline) return -1;
      pump(100);
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }

  std::string out, err;

 private:
  // Moves what is there from the child's output streams; false once both end.
  bool pump(int milliseconds) {
    pollfd fds[2] = {{from_[0], POLLIN, 0}, {from_[1], POLLIN, 0}};
    if (poll(fds, 2, milliseconds) < 0) return true;
    for (int i = 0; i < 2; ++i) {
      if (from_[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t n = read(from_[i], buffer, sizeof buffer);
      if (n <= 0) {
        close(from_[i]);
        from_[i] = -1;
      } else {
        (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
      }
    }
    return from_[0] >= 0 || from_[1] >= 0;
  }

  pid_t pid_ = -1;
  bool started_ = false, reaped_ = false;
  int to_ = -1;
  int from_[2] = {-1, -1};
};

const std::string kMenuPrompt = "ENTER OPTION (1-5)";
const std::string kRepeat = "WOULD YOU LIKE TO TRY ANOTHER PARAMETERS?(Y OR N)";

// Random values as a user would type them, in every notation the field
// takes, from the ordinary to the edges: zero, tiny, huge, negative,
// infinite, window ends that meet, a probability at or beyond 0 and 1.
class Typist {
 public:
  explicit Typist(std::uint64_t seed) : rng_(seed) {}

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
  }

  // A value of the field: ordinary most of the time, an edge value sometimes.
  std::string value(double lo, double hi) {
    static const char* const kEdges[] = {"0",    "-0",       "1",       "-1",    "1E-30", "1.4E-45",
                                         "1E30", "-1E30",    "1E39",    "-1E39", ".5",    "1E-7",
                                         "8",    "9",        "100",     "1D2",   "2.5-1", "  0.25 ",
                                         "\t3",  "0.999999", "1.000001"};
    if (pick(6) == 0) return kEdges[pick(std::size(kEdges))];
    return number(uniform(lo, hi));
  }

  // An ordinary number written in one of the notations, at most 12 characters.
  std::string number(double x) {
    char text[64];
    switch (pick(4)) {
      case 0: std::snprintf(text, sizeof text, "%.6f", x); break;
      case 1: std::snprintf(text, sizeof text, "%.5E", x); break;
      case 2: std::snprintf(text, sizeof text, "%.4g", x); break;
      default: std::snprintf(text, sizeof text, "%.7g", x); break;
    }
    std::string s(text);
    if (s.size() > 12) s.resize(12);  // what the field reads; still a valid number or prefix
    while (!s.empty() && (s.back() == 'E' || s.back() == '+' || s.back() == '-')) s.pop_back();
    return s;
  }

  std::mt19937_64& rng() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

// One request: the lines of a pass up to the repeat question.
struct Pass {
  int option;  // menu option 1 to 4
  std::string lines;
};

Pass random_pass(Typist& t, int option) {
  auto line = [](const std::string& s) { return s + "\r\n"; };
  Pass p{option, {}};
  switch (option) {
    case 1:
    case 2: {
      int kind = t.pick(10) == 0 ? 2 + t.pick(8) : t.pick(2);  // 2 to 9 are two-sided too
      p.lines += line(t.pick(20) == 0 ? "" : std::to_string(kind));
      const double top = option == 1 ? 4.0 : 1.0;
      double a = t.uniform(0, top * 0.9);
      const std::string C = t.value(0.01, 3.0), A = t.pick(3) == 0 ? "0" : t.number(a),
                        B = t.pick(8) == 0 ? t.value(0, 2) : t.number(t.uniform(a, top));
      p.lines += line(C) + line(A) + line(B);
      break;
    }
    case 3: {
      int kind = t.pick(12) == 0 ? 4 + t.pick(6) : t.pick(4);
      int jopt = t.pick(15) == 0 ? t.pick(13) - 1 : 1 + t.pick(10);
      p.lines += line(std::to_string(kind));
      p.lines += line(std::to_string(jopt));
      p.lines += line(t.value(0.01, 0.99));  // P
      double a = t.uniform(0, 2);
      std::string A = t.pick(3) == 0 ? "0" : t.number(a), B = t.number(t.uniform(a + 0.01, 4));
      switch (jopt) {
        case 1:
        case 4: p.lines += line(A) + line(B) + line(t.value(0.1, 3)); break;
        case 7:
        case 9: p.lines += line(A) + line(B) + line(t.value(-1, 1)); break;  // D
        case 2:
        case 5: p.lines += line(t.value(0.1, 3)) + line(B); break;
        case 3:
        case 6: p.lines += line(t.value(0.1, 3)) + line(A); break;
        default:
          if (jopt >= 8)
            p.lines += line(A) + line(B) + line(t.value(0.1, 3));  // 8, 10 and above
          else
            p.lines += line(t.value(0.1, 3)) + line(A);  // below 1
          break;
      }
      break;
    }
    default: {
      int kind = t.pick(10) == 0 ? 2 + t.pick(8) : t.pick(2);
      int jopt = t.pick(12) == 0 ? 7 + t.pick(3) : 1 + t.pick(6);
      p.lines += line(std::to_string(kind));
      p.lines += line(std::to_string(jopt));
      p.lines += line(t.value(0.01, 0.99));
      double a = t.uniform(0, 0.8);
      std::string A = t.pick(3) == 0 ? "0" : t.number(a),
                  B = t.pick(4) == 0 ? "1" : t.number(t.uniform(a, 1));
      switch (jopt) {
        case 1:
        case 4: p.lines += line(A) + line(B); break;
        case 2:
        case 5: p.lines += line(t.value(0.1, 2)) + line(B); break;
        default: p.lines += line(t.value(0.1, 2)) + line(A); break;
      }
      break;
    }
  }
  return p;
}

// How a session is made to end.
enum class Ending { kStop, kEndOfInput, kBadValue, kBreak };

struct Figures {
  long requests = 0;
  double slowest_request = 0;
  long peak_kib = 0;
  std::map<std::string, long> results;  // error numbers, and what the probabilities looked like
};

// The text of the result record of the last pass, after its label.
std::string last_result(const std::string& out, std::size_t from) {
  for (const char* label : {"PROBABILITY = ", "PARAMETER = ", "ERROR NUMBER = "}) {
    std::size_t at = out.rfind(label);
    if (at != std::string::npos && at >= from) {
      std::size_t end = out.find("\r\n", at);
      return std::string(label) +
             out.substr(at + std::string(label).size(), end - at - std::string(label).size());
    }
  }
  return {};
}

void run_session(std::uint64_t seed, long passes, Clock::duration bound, Figures& figures) {
  Typist t(seed);
  Program program;
  ASSERT_TRUE(program.started()) << BCROSS_EXE;
  const std::string context = "session seed " + std::to_string(seed);
  ASSERT_TRUE(program.wait_for(0, kMenuPrompt, bound)) << context << ": no menu";

  long done = 0;
  while (done < passes) {
    std::size_t mark = program.out.size();
    if (t.pick(10) == 0) {  // a rejected option repeats the prompt only
      program.send(std::string(t.pick(2) ? "0" : t.pick(2) ? "" : " 1") + "\r\n");
      ASSERT_TRUE(program.wait_for(mark, kMenuPrompt, bound)) << context;
      continue;
    }
    const int option = 1 + t.pick(4);
    program.send(std::to_string(option) + "\r\n");
    for (bool again = true; again && done < passes; ++done) {
      const Pass pass = random_pass(t, option);
      mark = program.out.size();
      const auto start = Clock::now();
      program.send(pass.lines);
      const bool answered = program.wait_for(mark, kRepeat, bound);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      ASSERT_TRUE(answered) << context << ": no answer within the bound to option " << option
                            << " with\n"
                            << pass.lines << "output so far:\n"
                            << program.out.substr(mark);
      figures.slowest_request = std::max(figures.slowest_request, seconds);
      ++figures.requests;

      const std::string result = last_result(program.out, mark);
      ASSERT_FALSE(result.empty()) << context << ": no result record for\n" << pass.lines;
      if (result.rfind("ERROR", 0) == 0) {
        ++figures.results[result];
      } else if (result.rfind("PROBABILITY", 0) == 0) {
        const std::string field = result.substr(result.size() - 12);
        const bool filled = field.find_first_not_of(field[0]) == std::string::npos;  // *, ?, + or -
        const double p = std::strtod(field.c_str(), nullptr);
        if (filled) {
          ++figures.results["probability " + field];
        } else {
          // Whatever was typed, a probability the program prints lies in [0, 1].
          EXPECT_TRUE(p >= 0.0 && p <= 1.0)
              << context << ": probability " << field << " for option " << option << " with\n"
              << pass.lines;
          ++figures.results[p < 0   ? "a probability below 0"
                            : p > 1 ? "a probability above 1"
                                    : "a probability"];
        }
      } else {
        ++figures.results["a parameter"];
      }
      again = done + 1 < passes && t.pick(3) != 0;  // the last pass returns to the menu
      mark = program.out.size();
      program.send(again ? "Y\r\n" : std::string(t.pick(2) ? "N" : t.pick(2) ? "y" : "") + "\r\n");
      if (!again) {
        ASSERT_TRUE(program.wait_for(mark, kMenuPrompt, bound)) << context;
      }
    }
  }

  figures.peak_kib = std::max(figures.peak_kib, program.peak_kib());
  const Ending ending = static_cast<Ending>(t.pick(4));
  int expected_status = 255;
  switch (ending) {
    case Ending::kStop:
      program.send("5\r\n");
      expected_status = 0;
      break;
    case Ending::kEndOfInput: break;
    case Ending::kBadValue: program.send("1\r\n0\r\n1,5\r\n"); break;
    case Ending::kBreak:
      program.interrupt();
      expected_status = 254;
      break;
  }
  const int status = program.finish(bound);
  ASSERT_EQ(status, expected_status) << context;
  EXPECT_EQ(bcross::reference::check_output(program.out), "") << context;
  EXPECT_EQ(bcross::reference::check_errors(program.err, status), "") << context;
  if (ending == Ending::kBadValue) {
    EXPECT_NE(program.err.find("Error at line 3 in WWIN      Error number 2519"), std::string::npos)
        << context;
  }
}

TEST(Soak, RandomDialogPassesOfEveryOption) {
  const long sessions = setting("BCROSS_SOAK_SESSIONS", 32);
  const long passes = setting("BCROSS_SOAK_PASSES", 64);
  const auto seed = static_cast<std::uint64_t>(setting("BCROSS_SOAK_SEED", 1));
  const auto bound = std::chrono::seconds(setting("BCROSS_SOAK_REQUEST_SECONDS", 30));
  Figures figures;
  for (long s = 0; s < sessions; ++s) {
    ASSERT_NO_FATAL_FAILURE(run_session(seed * 1000003 + s, passes, bound, figures));
  }
  std::printf(
      "%ld requests in %ld sessions; slowest request %.3f s; peak resident memory of a run %ld "
      "KiB\n",
      figures.requests, sessions, figures.slowest_request, figures.peak_kib);
  for (const auto& [what, count] : figures.results)
    std::printf("  %6ld  %s\n", count, what.c_str());
  RecordProperty("requests", static_cast<int>(figures.requests));
  RecordProperty("peak_kib", static_cast<int>(figures.peak_kib));
}

}  // namespace

namespace {

// A driver that ends its lines with CR alone, and waits for each answer before
// it types on, must get the answer at once: the program may not wait for a
// byte after the CR to see whether an LF follows.
TEST(Interactive, ALineEndedByCrAloneIsAnsweredAtOnce) {
  Program program;
  ASSERT_TRUE(program.started());
  const auto bound = std::chrono::seconds(setting("BCROSS_SOAK_REQUEST_SECONDS", 30));
  ASSERT_TRUE(program.wait_for(0, kMenuPrompt, bound));
  std::size_t mark = program.out.size();
  program.send("1\r0\r1\r1\r2\r");
  ASSERT_TRUE(program.wait_for(mark, kRepeat, bound))
      << "no answer to a pass typed with CR line ends";
  EXPECT_NE(program.out.find("GIVEN PARAMETERS, PROBABILITY =     0.577"), std::string::npos);
  mark = program.out.size();
  program.send("N\r");
  ASSERT_TRUE(program.wait_for(mark, kMenuPrompt, bound));
  program.send("5\r\n");  // a CR LF after CR-only lines still ends one line
  EXPECT_EQ(program.finish(bound), 0);
  EXPECT_EQ(program.err, "\r\nExecution terminated : 0\r\n");
}

}  // namespace
