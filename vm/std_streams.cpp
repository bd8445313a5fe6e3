// The command line's standard streams.
#include "vm/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/string.h"
#include "vm/call.h"

namespace {

// Standard output belongs to the process, and so does its first error.
int first_error = 0;

void check_stdout_at_exit() {
  std::fflush(stdout);
  const int err = vk_stdout_error();
  if (err == 0) return;
  std::fprintf(stderr, "velkor: standard output: %s\n", std::strerror(err));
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

int vk_stdout_error() {
  if (first_error == 0 && std::ferror(stdout)) first_error = errno != 0 ? errno : EIO;
  return first_error;
}

void vk_check_stdout(vk_vm* vm, const char* routine) {
  if (int err = vk_stdout_error()) {
    vk_raise(vm, vk_format(vm, "(%s) IOError: %s", routine, std::strerror(err)));
  }
}
