// Waits that an interrupt cuts short.
#include "vm/wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "runtime/limits.h"
#include "runtime/raise.h"
#include "runtime/string.h"

namespace {

// A signal handler may wake a wait: the descriptor is read without a lock.
static_assert(std::atomic_ref<int32_t>::is_always_lock_free);

constexpr long NANOS = 1000000000;

// Without a wake descriptor (the process had none left to give), a wait
// looks at the interrupt this often.
constexpr timespec TICK{0, 50000000};

std::atomic_ref<int32_t> wake_of(vk_vm* vm) { return std::atomic_ref<int32_t>(vm->wake_fd); }

// Made by the thread that runs the state, read by any thread: one that
// still sees -1 set the interrupt before the wait looks at it.
int wake_fd(vk_vm* vm) {
  int fd = wake_of(vm).load();
  if (fd < 0) {
    fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd >= 0) wake_of(vm).store(fd);
  }
  return fd;
}

timespec now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

bool before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// b - a, for a before b.
timespec between(const timespec& a, const timespec& b) {
  timespec d{b.tv_sec - a.tv_sec, b.tv_nsec - a.tv_nsec};
  if (d.tv_nsec < 0) {
    d.tv_sec--;
    d.tv_nsec += NANOS;
  }
  return d;
}

}  // namespace

const timespec* vk_deadline_after(timespec& out, double seconds) {
  const timespec t = now();
  if (seconds >= static_cast<double>(std::numeric_limits<time_t>::max() - t.tv_sec - 1)) {
    return nullptr;
  }
  const double whole = std::floor(seconds);
  out.tv_sec = t.tv_sec + static_cast<time_t>(whole);
  out.tv_nsec = t.tv_nsec + static_cast<long>((seconds - whole) * 1e9);
  if (out.tv_nsec >= NANOS) {
    out.tv_sec++;
    out.tv_nsec -= NANOS;
  }
  return &out;
}

bool vk_wait(vk_vm* vm, int fd, short events, const timespec* deadline) {
  const int wake = wake_fd(vm);
  pollfd set[2] = {{wake, POLLIN, 0}, {fd, events, 0}};
  for (;;) {
    // Emptied before the interrupt is looked at: one that comes after the
    // look leaves the descriptor readable, and the poll returns at once.
    uint64_t count;
    if (wake >= 0) (void)!read(wake, &count, sizeof count);
    vk_interrupt_point(vm);
    timespec left;
    const timespec* limit = nullptr;
    if (deadline) {
      const timespec t = now();
      if (!before(t, *deadline)) return false;
      left = between(t, *deadline);
      limit = &left;
    }
    if (wake < 0 && (!limit || before(TICK, *limit))) limit = &TICK;
    // A signal ends the poll early (EINTR): the loop looks again.
    const int r = ppoll(set, 2, limit, nullptr);
    if (r > 0 && set[1].revents != 0) return true;
    if (r < 0 && errno != EINTR) {
      vk_raise_text(vm, vk_format(vm, "OSError: %s", std::strerror(errno)));
    }
  }
}

void vk_interrupt(vk_vm* vm) {
  // The flag first: a wait that wakes looks at it.
  std::atomic_ref<int32_t>(vm->interrupt).store(1);
  const int fd = wake_of(vm).load();
  if (fd < 0) return;
  const uint64_t one = 1;
  // Fails only when the count is at its top, which wakes the wait as well.
  (void)!write(fd, &one, sizeof one);
}

void vk_wait_close(vk_vm* vm) {
  if (vm->wake_fd >= 0) close(vm->wake_fd);
  vm->wake_fd = -1;
}
