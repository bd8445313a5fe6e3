// Shell commands as child processes.
#include "builtins/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "vm/wait.h"

extern char** environ;

namespace {

// How long a command asked to stop may take before it is killed.
constexpr int GRACE_MS = 250;
// Where the system gives no descriptor for a child's end, a wait looks for
// it this often.
constexpr double TICK_SECONDS = 0.05;

// A descriptor that becomes readable when the child ends, or -1. The
// system call itself: glibc 2.36 declares its wrapper without C linkage.
int exit_descriptor(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

struct descriptor {
  int fd;
  ~descriptor() {
    if (fd >= 0) close(fd);
  }
};

// Whether this process is in the foreground of its controlling terminal.
bool terminal_foreground() {
  const descriptor tty{open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC)};
  return tty.fd >= 0 && tcgetpgrp(tty.fd) == getpgrp();
}

// Asks the shell (with its own group, the group) to stop, kills what is
// left once the shell has ended or the grace is over (at once where the
// shell's end cannot be waited for), and reaps the shell. Until it is
// reaped the shell's number, which is also its group's, cannot be reused.
void end_child(pid_t pid, bool own_group) {
  const pid_t target = own_group ? -pid : pid;
  kill(target, SIGTERM);
  const descriptor exit_fd{exit_descriptor(pid)};
  pollfd p{exit_fd.fd, POLLIN, 0};
  if (exit_fd.fd >= 0) poll(&p, 1, GRACE_MS);
  kill(target, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

bool vk_child::start(const char* command, bool capture) {
  int fds[2] = {-1, -1};
  if (capture && pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both ends close at exec; the child's standard output is a copy.
  if (capture) posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  own_group_ = !terminal_foreground();
  if (own_group_) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  char sh[] = "sh";
  char dash_c[] = "-c";
  char* const argv[] = {sh, dash_c, const_cast<char*>(command), nullptr};
  const int err = posix_spawn(&pid_, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (capture) close(fds[1]);
  if (err != 0) {
    pid_ = -1;
    if (capture) close(fds[0]);
    return false;
  }
  out_ = fds[0];
  return true;
}

size_t vk_child::read(vk_vm* vm, char* buf, size_t n) {
  for (;;) {
    vk_wait(vm, out_, POLLIN, nullptr);
    const ssize_t got = ::read(out_, buf, n);
    if (got >= 0) return static_cast<size_t>(got);
    // A read error ends the output as its end would.
    if (errno != EINTR) return 0;
  }
}

int vk_child::wait(vk_vm* vm) {
  const descriptor exit_fd{exit_descriptor(pid_)};
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) {
      pid_ = -1;
      return r < 0 ? -1 : status;
    }
    timespec tick;
    vk_wait(vm, exit_fd.fd, POLLIN,
            exit_fd.fd >= 0 ? nullptr : vk_deadline_after(tick, TICK_SECONDS));
  }
}

vk_child::~vk_child() {
  if (out_ >= 0) close(out_);
  if (pid_ >= 0) end_child(pid_, own_group_);
}
