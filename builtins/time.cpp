// Module time: the wall clock, a monotonic clock for measuring, and sleeps
// of any fraction of a second, which an interrupt cuts short.
#include <cmath>
#include <ctime>
#include <limits>

#include "builtins/modules.h"
#include "runtime/function.h"
#include "runtime/raise.h"
#include "vm/wait.h"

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
  // A signal or an interrupt ends the sleep with the interrupt's stop.
  timespec deadline;
  vk_wait(vm, -1, 0, vk_deadline_after(deadline, s));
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
