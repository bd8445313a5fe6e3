// The standard streams.
#include "vm/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/limits.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

namespace {

// The first failure a state on this thread saw. The command line's exit
// report names it after its state is gone; nothing else reads it.
thread_local int first_failure = 0;

void note_failure(vk_vm* vm) {
  const int err = errno != 0 ? errno : EIO;
  if (vm->stdout_error == 0) vm->stdout_error = err;
  if (first_failure == 0) first_failure = err;
}

void check_stdout_at_exit() {
  const int flushed = std::fflush(stdout) == 0 ? 0 : errno;
  if (!std::ferror(stdout)) return;
  // A failure of the command line's own writes (the traceback) was seen by
  // no state: the flush, or else the last call that failed, names it.
  int err = first_failure != 0 ? first_failure : flushed != 0 ? flushed : errno;
  std::fprintf(stderr, "velkor: standard output: %s\n", std::strerror(err != 0 ? err : EIO));
  std::_Exit(255);
}

}  // namespace

void vk_guard_std_streams() {
  // Descriptors are handed out lowest first, so each open below lands on
  // the closed descriptor it is meant for.
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDONLY);
  }
  std::atexit(check_stdout_at_exit);
}

namespace {

void check_stdout(vk_vm* vm, const char* routine) {
  if (vm->stdout_error != 0) {
    vk_raise_text(vm, vk_format(vm, "(%s) OSError: %s", routine, std::strerror(vm->stdout_error)));
  }
}

}  // namespace

void vk_stdout_write(vk_vm* vm, const char* p, size_t n, const char* routine) {
  check_stdout(vm, routine);
  vk_in_pieces(vm, static_cast<int64_t>(n), [&](int64_t at, int64_t len) {
    const auto want = static_cast<size_t>(len);
    if (std::fwrite(p + at, 1, want, stdout) != want) note_failure(vm);
    check_stdout(vm, routine);
  });
}

void vk_stdout_flush(vk_vm* vm, const char* routine) {
  check_stdout(vm, routine);
  if (std::fflush(stdout) != 0) note_failure(vm);
  check_stdout(vm, routine);
}
