// The hash key, drawn from the system's random source.
#include "runtime/hash.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

namespace {

// Fills n bytes at p from the kernel; false when it cannot (a kernel
// without getrandom, a sandbox that refuses it and /dev/urandom).
bool system_random(void* p, size_t n) {
  // GRND_NONBLOCK: at early boot the pool may not be ready, and a start-up
  // that waits for it would hang; /dev/urandom answers at once.
  if (getrandom(p, n, GRND_NONBLOCK) == static_cast<ssize_t>(n)) return true;
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool got = read(fd, p, n) == static_cast<ssize_t>(n);
  close(fd);
  return got;
}

}  // namespace

vk_hash_key vk_hash_key_draw() {
  vk_hash_key key;
  if (system_random(&key, sizeof key)) return key;
  timespec wall{}, mono{};
  clock_gettime(CLOCK_REALTIME, &wall);
  clock_gettime(CLOCK_MONOTONIC, &mono);
  const vk_hash_key mixer{
      static_cast<uint64_t>(wall.tv_sec) << 32 ^ static_cast<uint64_t>(getpid()),
      reinterpret_cast<uint64_t>(&key)};
  const vk_siphash start = vk_siphash::start(mixer);
  key.k0 = vk_siphash13_word(start, static_cast<uint64_t>(wall.tv_nsec));
  key.k1 = vk_siphash13_word(
      start, static_cast<uint64_t>(mono.tv_nsec) ^ static_cast<uint64_t>(mono.tv_sec) << 32);
  return key;
}
