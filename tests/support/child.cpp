/*
 * Runs a function in a forked process and returns what it wrote to standard output together with
 * how it ended.
 */
#include "support/child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

ChildResult run_in_child(const std::function<void()>& f) {
  // Pending output would otherwise be written twice, once by each process.
  std::fflush(stdout);
  std::cout.flush();
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    int status = 0;
    try {
      f();
    } catch (...) {
      status = 254;
    }
    std::cout.flush();
    std::fflush(stdout);
    // _exit: the child must not run the parent's exit handlers or leak checks.
    _exit(status);
  }
  // The parent must close its own write end, or read would never report end of file.
  close(fds[1]);
  ChildResult result{0, {}};
  char buf[4096];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) {
      result.out.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  // Waiting comes after draining the pipe, since a child blocked on a full pipe would never exit.
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    // Death by a signal is reported as 128 plus its number, so signal 6 gives 134.
    result.status = 128 + WTERMSIG(wstatus);
  }
  return result;
}
