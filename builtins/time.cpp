// Module time: the wall clock, a monotonic clock for measuring, and sleeps
// of any fraction of a second.
#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>

#include "builtins/modules.h"
#include "runtime/function.h"
#include "vm/call.h"

namespace {

double seconds_of(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds since the epoch, with the fraction.
vk_obj time_time(vk_vm*) { return vk_num(seconds_of(CLOCK_REALTIME)); }

// perf_counter and monotonic: a clock that never goes back, from an
// arbitrary start.
vk_obj time_monotonic(vk_vm*) { return vk_num(seconds_of(CLOCK_MONOTONIC)); }

vk_obj time_sleep(vk_vm* vm) {
  const double s = vk_next_typed(vm, VK_NUMBER).num();
  if (std::isnan(s)) vk_raise_msg(vm, "(time.sleep) ValueError: Invalid value NaN (not a number)");
  if (s < 0) vk_raise_msg(vm, "(time.sleep) ValueError: sleep length must be non-negative");
  if (s >= static_cast<double>(std::numeric_limits<time_t>::max())) {
    vk_raise_msg(vm, "(time.sleep) OverflowError: timestamp out of range for platform time_t");
  }
  const double whole = std::floor(s);
  timespec left{static_cast<time_t>(whole), static_cast<long>((s - whole) * 1e9)};
  // A signal cuts a sleep short; the rest is slept after it.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  return vk_none;
}

const vk_named_routine time_functions[] = {
    {"time", time_time},
    {"perf_counter", time_monotonic},
    {"monotonic", time_monotonic},
    {"sleep", time_sleep},
};

}  // namespace

const vk_native_module vk_time_module = {"time", time_functions, {}};
