// Module time: the wall clock, a monotonic clock for measuring, sleeps of
// any fraction of a second, which an interrupt cuts short, and the local
// time as text.
#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "builtins/arguments.h"
#include "builtins/modules.h"
#include "runtime/function.h"
#include "runtime/raise.h"
#include "runtime/string.h"
#include "vm/call.h"
#include "vm/wait.h"

namespace {

constexpr const char* EMBEDDED_ZERO = "ValueError: embedded null character";
constexpr const char* NOT_A_TIME =
    "(time.%s) TypeError: the time must be a number of seconds since the epoch; struct_time is "
    "not taken yet";
constexpr const char* TIME_RANGE = "(time.%s) OverflowError: timestamp out of range for platform time_t";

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
  if (std::isnan(s)) vk_raise_msg(vm, "ValueError: Invalid value NaN (not a number)");
  if (s < 0) vk_raise_msg(vm, "ValueError: sleep length must be non-negative");
  if (s >= static_cast<double>(std::numeric_limits<time_t>::max())) {
    vk_raise_msg(vm, "OverflowError: timestamp out of range for platform time_t");
  }
  // A signal or an interrupt ends the sleep with the interrupt's stop.
  timespec deadline;
  vk_wait(vm, -1, 0, vk_deadline_after(deadline, s));
  return vk_none;
}

vk_obj time_process_time(vk_vm*) { return vk_num(seconds_of(CLOCK_PROCESS_CPUTIME_ID)); }

// The local time of the seconds argument (Python's takes a struct_time
// there, which does not exist yet), or of now when there is none.
std::tm local_time_arg(vk_vm* vm, const char* who) {
  const vk_obj t = vk_next_or(vm, vk_none);
  double seconds;
  if (t.is(VK_NONE)) {
    seconds = seconds_of(CLOCK_REALTIME);
  } else if (t.is(VK_NUMBER)) {
    seconds = t.num();
  } else {
    vk_raise_text(vm, vk_format(vm, NOT_A_TIME, who));
  }
  std::tm out{};
  const double whole = std::floor(seconds);
  if (!(std::fabs(whole) < 0x1p62)) vk_raise_text(vm, vk_format(vm, TIME_RANGE, who));
  const auto when = static_cast<time_t>(whole);
  if (!localtime_r(&when, &out)) vk_raise_text(vm, vk_format(vm, TIME_RANGE, who));
  return out;
}

// strftime(format) or strftime(format, seconds): the C library's
// conversions, into a buffer that grows until the text fits.
vk_obj time_strftime(vk_vm* vm) {
  vk_args_at_most(vm, "time.strftime", 2);
  const vk_obj format = vk_next_typed(vm, VK_STRING);
  const std::string fmt(format.text(), static_cast<size_t>(format.len()));
  if (fmt.find('\0') != std::string::npos) vk_raise_msg(vm, EMBEDDED_ZERO);
  const std::tm when = local_time_arg(vm, "strftime");
  if (fmt.empty()) return vk_str_lit("");
  // A conversion that gives nothing (%p in some locales) leaves 0 however
  // big the buffer: past 256 bytes per format byte, the text is empty.
  for (size_t size = 256; size <= 256 * (fmt.size() + 1); size *= 2) {
    std::string out(size, '\0');
    const size_t n = std::strftime(out.data(), size, fmt.c_str(), &when);
    if (n > 0) return vk_str_copy(vm, out.data(), static_cast<int64_t>(n));
  }
  return vk_str_lit("");
}

// ctime(seconds) or ctime(): 'Tue Jan  2 03:04:05 2024', the local time.
vk_obj time_ctime(vk_vm* vm) {
  vk_args_at_most(vm, "time.ctime", 1);
  const std::tm when = local_time_arg(vm, "ctime");
  char out[64];
  const size_t n = std::strftime(out, sizeof out, "%a %b %e %H:%M:%S %Y", &when);
  return vk_str_copy(vm, out, static_cast<int64_t>(n));
}

const vk_named_routine time_functions[] = {
    {"time", time_time},
    {"perf_counter", time_monotonic},
    {"monotonic", time_monotonic},
    {"sleep", time_sleep},
    {"process_time", time_process_time},
    {"strftime", time_strftime},
    {"ctime", time_ctime},
};

}  // namespace

const vk_native_module vk_time_module = {"time", time_functions, {}};
