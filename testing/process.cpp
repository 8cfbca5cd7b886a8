/*
 * Spawns a program with pipes on its standard streams and drives it from one poll loop until its
 * outputs close or the time limit passes. Input is fed and both outputs are drained in the same
 * loop, so neither side can block the other on a full pipe. The loop also paces the slow streams
 * and sends the one signal a caller may ask for. Afterwards the remaining descriptors are closed,
 * and only then is the child reaped.
 */
#include "testing/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace bcross::testing {

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

Outcome run_program(const char* exe, const std::vector<std::string>& args, const std::string& input,
                    const std::string* break_after, int limit_seconds, StandardOutput where,
                    StandardInput from, const Signal* signal) {
  Outcome run;
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return run;
  // Ignored before the spawn, so that the child inherits it: a reader that has
  // gone is then an EPIPE failure of the write, not the end of the child.
  ::signal(SIGPIPE, SIG_IGN);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  // The flag belongs to the child's end alone: each end of a pipe is an open
  // file description of its own.
  if (from == StandardInput::kSlowNonBlocking) fcntl(in[0], F_SETFL, O_NONBLOCK);
  if (where == StandardOutput::kSlowNonBlocking) fcntl(out[1], F_SETFL, O_NONBLOCK);
  switch (where) {
    case StandardOutput::kPipe:
    case StandardOutput::kSlowNonBlocking:
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      break;
    case StandardOutput::kFull:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case StandardOutput::kClosed: posix_spawn_file_actions_addclose(&actions, 1); break;
    case StandardOutput::kReaderGone:
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      close(out[0]);
      out[0] = -1;
      break;
  }
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // File actions run in the order added, so the originals are closed after the copies are made. A
  // child left holding in[1] would keep its own standard input from reaching end of file.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
    if (fd >= 0) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> argv{const_cast<char*>(exe)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int spawned = posix_spawn(&pid, exe, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop the child's ends: while it held out[1] or err[1], reads would not see end
  // of file and the loop would run to the deadline.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return run;
  }
  fcntl(in[1], F_SETFL, O_NONBLOCK);

  std::size_t written = 0;
  int to_child = in[1];
  const bool keep_input_open = break_after || signal;
  // The loop closes the input only after a write, and with nothing to write it makes none, so an
  // empty input is closed here.
  if (input.empty() && !keep_input_open) {
    close(to_child);
    to_child = -1;
  }
  bool interrupted = false;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(limit_seconds);
  const auto slow_start = start + std::chrono::milliseconds(kSlowStartMilliseconds);
  const bool slow_reader = where == StandardOutput::kSlowNonBlocking;
  int open_outputs = out[0] >= 0 ? 2 : 1;
  while (open_outputs > 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline) {
      kill(pid, SIGKILL);
      run.timed_out = true;
      break;
    }
    const bool started = now >= slow_start;
    // poll skips a negative descriptor and clears its revents, which is how a slow stream is held
    // back until slow_start.
    pollfd fds[3] = {
        {slow_reader && !started ? -1 : out[0], POLLIN, 0},
        {err[0], POLLIN, 0},
        {from == StandardInput::kSlowNonBlocking && !started ? -1 : to_child, POLLOUT, 0}};
    // The input is polled only while bytes remain; an idle pipe is nearly always writable and
    // would make poll return at once on every pass.
    const int n = to_child >= 0 && written < input.size() ? 3 : 2;
    if (poll(fds, n, slow_reader || !started ? 1 : 100) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      const std::size_t most = i == 0 && slow_reader ? 4096 : sizeof buffer;
      const ssize_t got = read(fds[i].fd, buffer, most);
      if (got <= 0) {
        close(fds[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        --open_outputs;
      } else {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(got));
        if (i == 0 && slow_reader) usleep(1000);
      }
    }
    if (n == 3 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t put = write(to_child, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // Any other failure, such as EPIPE from a child that has stopped reading, counts the input
      // as done.
      if (put < 0 && errno != EAGAIN) written = input.size();
      if (written == input.size() && !keep_input_open) {
        close(to_child);
        to_child = -1;
      }
    }
    // Tested once per pass, after the reads, so the text must be the last output the child writes
    // before it pauses.
    if (break_after && !interrupted && ends_with(run.out, *break_after)) {
      interrupted = true;
      kill(pid, SIGINT);
    }
    if (signal && !interrupted && run.out.size() >= signal->after) {
      interrupted = true;
      kill(pid, signal->number);
    }
  }
  // Closing a held-open input before waitpid lets a child still reading it see end of file and
  // exit.
  for (int fd : {to_child, out[0], err[0]})
    if (fd >= 0) close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit code 3 gives 3; the SIGKILL of a timeout, signal 9, gives 1009.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  return run;
}

}  // namespace bcross::testing
