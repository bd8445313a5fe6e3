// The limits a host puts on the scripts it runs: a budget of steps per
// host call and an interrupt any thread may set, both looked at where work
// can repeat. The heap cap is the allocator's (runtime/memory.cpp).
//
// Work is counted in steps: each backward jump (a pass round a loop), each
// call of bytecode and each handler resumed is one. The dispatch loops
// only take steps from the state's fuel; once that runs out,
// vk_limits_due refills it from the budget a slice at a time, so an
// interrupt is seen within one slice.
#pragma once

#include <cstdint>

#include "vm/state.h"

// The stops a limit raises. A stop ends the host call: no handler catches it.
enum vk_stop : int32_t {
  VK_STOP_NONE = 0,
  VK_STOP_BUDGET = 1,
  VK_STOP_INTERRUPT = 2,
};

constexpr int64_t VK_FUEL_SLICE = int64_t{1} << 16;
// A budget no run spends: what a host call has when the host sets none.
constexpr int64_t VK_NO_BUDGET = INT64_MAX / 4;

// Takes a step's fuel; true once it is spent and vk_limits_due must run.
inline bool vk_spend(vk_vm* vm) { return --vm->fuel < 0; }

// Raises the stop that is due, else refills the fuel.
[[gnu::cold]] void vk_limits_due(vk_vm* vm);
// The same without raising: true when a stop is due, which is then noted in
// vm->stop.
bool vk_stop_due(vk_vm* vm);
const char* vk_stop_message(int32_t stop);
// Gives the host call that starts now a budget of n steps (n <= 0: none).
void vk_budget_start(vk_vm* vm, int64_t n);
// Asks the running script, or else the next one, to stop. Safe from any
// thread and from a signal handler.
void vk_interrupt(vk_vm* vm);
// Raises the interrupt's stop at once when one is pending: for builtins
// that wait, whose wait a signal cuts short.
void vk_interrupt_point(vk_vm* vm);
