// The executable: a host of the embedding interface. The compiler driver
// compiles the script named by ARGV[0] and runs it; an error nothing
// handled prints its traceback and ends with status 255. SIGINT and SIGTERM
// stop the script at the line it is running, with its traceback and status
// 128 + the signal number; everything printed before is kept.
#include <csignal>
#include <cstdio>

#include "velkor.h"
#include "vm/std_streams.h"

namespace {

velkor* running = nullptr;
volatile std::sig_atomic_t caught = 0;

extern "C" void on_signal(int signal) {
  // A second signal while the script still runs ends the process at once.
  if (caught != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  caught = signal;
  velkor_interrupt(running);
}

void catch_signal(int signal) {
  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a script waiting for input or a command wakes up.
  sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  vk_guard_std_streams();
  velkor_options options = {};
  options.argc = argc - 1;
  options.argv = argv + 1;
  running = velkor_new(&options);
  if (!running) {
    std::fputs("velkor: out of memory\n", stderr);
    return 255;
  }
  catch_signal(SIGINT);
  catch_signal(SIGTERM);
  velkor_value* driver = velkor_get_global(running, "py2bc", "velkor");
  const velkor_status status = velkor_call(running, driver, 0, nullptr, nullptr);
  int exit_status = 0;
  if (status != VELKOR_OK) {
    size_t length = 0;
    const char* report = velkor_traceback(running, &length);
    std::fwrite(report, 1, length, stdout);
    exit_status = status == VELKOR_ERROR_INTERRUPTED && caught != 0 ? 128 + caught : 255;
  }
  velkor_release(running, driver);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  velkor_free(running);
  std::fflush(stdout);
  return exit_status;
}
