// The command line's signal handlers: each step they take is
// async-signal-safe (velkor_interrupt, alarm, write, raise).
#include "cli/signals.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

velkor* target = nullptr;
volatile std::sig_atomic_t pending = 0;
volatile std::sig_atomic_t calling = 0;
volatile std::sig_atomic_t forcing = 0;

// The stream's own buffer: the forced end writes what it holds.
char out_buffer[BUFSIZ];

constexpr unsigned GRACE_SECONDS = 1;

extern "C" void on_signal(int signal) {
  if (pending != 0) {
    if (forcing == 0) {
      forcing = 1;
      alarm(GRACE_SECONDS);
    }
    return;
  }
  pending = signal;
  if (calling != 0) velkor_interrupt(target);
}

// The grace is over and the first signal is not served: what standard
// output holds is written, then the signal ends the process.
extern "C" void on_grace_over(int) {
  const int signal = pending;
  if (signal == 0) return;
  const size_t held = __fpending(stdout);
  for (size_t done = 0; done < held;) {
    const ssize_t n = write(STDOUT_FILENO, out_buffer + done, held - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The signals whose handlers read what the others set.
sigset_t handled() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGALRM);
  return set;
}

void catch_signal(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  // Neither handler runs inside another.
  action.sa_mask = handled();
  // No SA_RESTART: a script waiting for input or a command wakes up, and so
  // does the prompt reading a line.
  sigaction(signal, &action, nullptr);
}

}  // namespace

void cli_catch_signals(velkor* vm) {
  target = vm;
  std::setvbuf(stdout, out_buffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof out_buffer);
  catch_signal(SIGINT, on_signal);
  catch_signal(SIGTERM, on_signal);
  catch_signal(SIGALRM, on_grace_over);
}

void cli_calling(bool on) { calling = on ? 1 : 0; }

int cli_take_signal() {
  const sigset_t held = handled();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &held, &before);
  const int signal = pending;
  pending = 0;
  forcing = 0;
  alarm(0);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return signal;
}

int cli_pending_signal() { return pending; }
