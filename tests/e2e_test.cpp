// End-to-end console tests. Every folder under tests/e2e holds one run:
//   in      the bytes given on standard input
//   out     the bytes expected on standard output
//   err     the bytes expected on standard error
//   status  the expected exit status (decimal)
//   break   optional: standard input stays open, and once standard output ends
//           with these bytes the run is sent SIGINT (CTRL-BREAK)
// The program is run as built and compared byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Outcome {
  std::string out, err;
  int status = -1;
  bool timed_out = false;
};

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs the program with `input` on standard input; with `break_after`, keeps
// the input open and sends SIGINT once the output ends with it.
Outcome run_program(const std::string& input, const std::string* break_after) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  char* argv[] = {const_cast<char*>(BCROSS_EXE), nullptr};
  pid_t pid;
  int spawned = posix_spawn(&pid, BCROSS_EXE, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  Outcome run;
  if (spawned != 0) return run;
  signal(SIGPIPE, SIG_IGN);
  fcntl(in[1], F_SETFL, O_NONBLOCK);

  std::size_t written = 0;
  int to_child = in[1];
  if (input.empty() && !break_after) {
    close(to_child);
    to_child = -1;
  }
  bool interrupted = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int open_outputs = 2;
  while (open_outputs > 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      run.timed_out = true;
      break;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {to_child, POLLOUT, 0}};
    int n = to_child >= 0 && written < input.size() ? 3 : 2;
    if (poll(fds, n, 100) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        close(fds[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        --open_outputs;
      } else {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(got));
      }
    }
    if (n == 3 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(to_child, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      if (put < 0 && errno != EAGAIN) written = input.size();
      if (written == input.size() && !break_after) {
        close(to_child);
        to_child = -1;
      }
    }
    if (break_after && !interrupted && ends_with(run.out, *break_after)) {
      interrupted = true;
      kill(pid, SIGINT);
    }
  }
  if (to_child >= 0) close(to_child);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  return run;
}

std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(BCROSS_FIXTURES))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Shows CR, LF and the other control bytes, so that a difference can be read.
std::string visible(const std::string& s) {
  std::string v;
  for (unsigned char c : s) {
    if (c == '\r') v += "\\r";
    else if (c == '\n') v += "\\n\n";
    else if (c < 32 || c > 126) v += "\\x" + std::to_string(c);
    else v += static_cast<char>(c);
  }
  return v;
}

class Console : public ::testing::TestWithParam<std::string> {};

TEST_P(Console, MatchesFixtureByteForByte) {
  fs::path dir = fs::path(BCROSS_FIXTURES) / GetParam();
  std::string break_after;
  bool with_break = fs::exists(dir / "break");
  if (with_break) break_after = slurp(dir / "break");
  Outcome run = run_program(slurp(dir / "in"), with_break ? &break_after : nullptr);
  ASSERT_FALSE(run.timed_out) << "the run did not end";
  EXPECT_EQ(visible(run.out), visible(slurp(dir / "out")));
  EXPECT_EQ(visible(run.err), visible(slurp(dir / "err")));
  EXPECT_EQ(run.status, std::stoi(slurp(dir / "status")));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Console, ::testing::ValuesIn(fixture_names()),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
