// The command line as a host: SIGINT and SIGTERM stop the script with its
// traceback and status 128 + the signal, and what it printed into a pipe
// is kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A script that prints into its (buffered) pipe, says through a file that
// it is running, and loops for ever.
const char* const spinner =
    "print('printed before')\n"
    "save('running', 'yes')\n"
    "x = 0\n"
    "while 1:\n"
    "    x = x + 1\n";

struct Stopped {
  int status;
  std::string out;
};

Stopped run_and_signal(int signal) {
  char tmpl[] = "/tmp/vk-cli-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/t.py") << spinner;
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(VK_EXECUTABLE, VK_EXECUTABLE, "t.py", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // Wait until the loop runs (bounded: a broken build must not hang).
  for (int i = 0; i < 1000 && !std::filesystem::exists(dir + "/running"); i++) usleep(10000);
  EXPECT_TRUE(std::filesystem::exists(dir + "/running"));
  kill(pid, signal);
  Stopped r{-1, {}};
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
    if (n > 0) r.out.append(buf, static_cast<size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(fds[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  std::filesystem::remove_all(dir);
  return r;
}

TEST(CommandLine, SignalsStopTheScriptWithItsTraceback) {
  for (int signal : {SIGINT, SIGTERM}) {
    const Stopped r = run_and_signal(signal);
    EXPECT_EQ(r.status, 128 + signal) << signal;
    const std::string head = "printed before\n\nFile \"t.py\", line 5, in ?\n     x = x + 1";
    const std::string tail = "\nException:\n(vk_interrupt) RuntimeError: interrupted\n";
    EXPECT_EQ(r.out.substr(0, head.size()), head) << signal;
    ASSERT_GE(r.out.size(), tail.size()) << signal;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << signal;
  }
}

}  // namespace
