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

// Scripts that print into their (buffered) pipe, say through a file that
// they are running, and then loop for ever or wait for time or input.
const char* const spinner =
    "print('printed before')\n"
    "save('running', 'yes')\n"
    "x = 0\n"
    "while 1:\n"
    "    x = x + 1\n";
const char* const reader =
    "print('printed before')\n"
    "save('running', 'yes')\n"
    "w = input('? ')\n"
    "print('not reached')\n";
const char* const sleeper =
    "print('printed before')\n"
    "save('running', 'yes')\n"
    "sleep(60)\n"
    "print('not reached')\n";

struct Stopped {
  int status;
  std::string out;
};

Stopped run_and_signal(const char* script, int signal) {
  char tmpl[] = "/tmp/vk-cli-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/t.py") << script;
  // Standard input is a pipe that stays open and empty: input waits.
  int fds[2], in[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(pipe(in), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(in[0], STDIN_FILENO);
    close(fds[0]);
    close(fds[1]);
    close(in[0]);
    close(in[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(VK_EXECUTABLE, VK_EXECUTABLE, "t.py", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  close(in[0]);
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
  close(in[1]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  std::filesystem::remove_all(dir);
  return r;
}

TEST(CommandLine, SignalsStopTheScriptWithItsTraceback) {
  struct Case {
    const char* script;
    int signal;
    std::string shown;  // what follows the first line: the traceback's entry
  } cases[] = {
      {spinner, SIGINT, "\nFile \"t.py\", line 5, in ?\n     x = x + 1"},
      {spinner, SIGTERM, "\nFile \"t.py\", line 5, in ?\n     x = x + 1"},
      {sleeper, SIGINT, "\nFile \"t.py\", line 3, in ?\n sleep(60)"},
      {reader, SIGINT, "? \nFile \"t.py\", line 3, in ?\n w = input('? ')"},
  };
  for (const Case& c : cases) {
    const Stopped r = run_and_signal(c.script, c.signal);
    EXPECT_EQ(r.status, 128 + c.signal) << c.shown;
    const std::string head = "printed before\n" + c.shown;
    const std::string tail = "\nException:\nKeyboardInterrupt\n";
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    ASSERT_GE(r.out.size(), tail.size()) << c.shown;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.shown;
  }
}

}  // namespace
