// Waits that an interrupt cuts short: for time, input, a command's output
// or its end. The state's wake descriptor (an eventfd, made at its first
// wait) is polled together with what the wait is for, and vk_interrupt
// writes to it, so a wait ends at once whether the interrupt comes from
// another thread or from a signal handler.
#pragma once

#include <ctime>

#include "runtime/state.h"

// A point on the monotonic clock `seconds` from now; null when it lies
// beyond what the clock can name (a wait for it never ends by time).
const timespec* vk_deadline_after(timespec& out, double seconds);
// Waits until descriptor fd (-1: none) has one of events, or the deadline
// (null: none) passes. A pending interrupt raises its stop at once, before
// and during the wait. True when fd is ready, false at the deadline.
bool vk_wait(vk_vm* vm, int fd, short events, const timespec* deadline);
// Asks the running script, or else the next one, to stop (runtime/limits.h),
// and wakes a wait under way. Safe from any thread and from a signal
// handler.
void vk_interrupt(vk_vm* vm);
// Closes the wake descriptor (shutdown).
void vk_wait_close(vk_vm* vm);
