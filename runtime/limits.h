// The limits a host puts on the scripts it runs: a budget of steps per
// host call and an interrupt any thread may set, both looked at where work
// can repeat. The heap cap is the allocator's (runtime/memory.cpp).
//
// Work is counted in steps: each backward jump (a pass round a loop), each
// call of bytecode and each handler resumed is one. The dispatch loops
// only take steps from the state's fuel; once that runs out,
// vk_limits_due refills it from the budget a slice at a time, so an
// interrupt is seen within one slice.
//
// Work inside one operation that grows with its input (a search, a copy,
// a sort, a read) is charged as steps too: one step for each VK_STEP_BYTES
// bytes it handles, an item of a list or an argument counting as the
// VK_ITEM_BYTES of its value, so work below a step's worth costs nothing.
// Long work is charged a piece of VK_WORK_PIECE bytes at a time as it is
// done, so a budget or an interrupt stops it within one slice of fuel.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/state.h"

// The stops a limit raises. A stop ends the host call: no handler catches it.
enum vk_stop : int32_t {
  VK_STOP_NONE = 0,
  VK_STOP_BUDGET = 1,
  VK_STOP_INTERRUPT = 2,
};

constexpr int64_t VK_FUEL_SLICE = int64_t{1} << 16;
// A budget no run spends: what a host call has when the host sets none.
constexpr int64_t VK_NO_BUDGET = INT64_MAX / 4;

constexpr int64_t VK_STEP_BYTES = 256;
constexpr int64_t VK_ITEM_BYTES = sizeof(vk_obj);
constexpr int64_t VK_WORK_PIECE = int64_t{1} << 16;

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
// Raises the interrupt's stop at once when one is pending: for the waits,
// which an interrupt cuts short.
void vk_interrupt_point(vk_vm* vm);

// Charges n steps of work done outside the dispatch loops; raises the stop
// that is due once the fuel is spent.
inline void vk_charge(vk_vm* vm, int64_t steps) {
  vm->fuel -= steps;
  if (vm->fuel < 0) vk_limits_due(vm);
}
inline void vk_charge_bytes(vk_vm* vm, int64_t n) {
  if (n >= VK_STEP_BYTES) vk_charge(vm, n / VK_STEP_BYTES);
}
inline void vk_charge_items(vk_vm* vm, int64_t n) { vk_charge_bytes(vm, n * VK_ITEM_BYTES); }

// Does work(at, len) over [0, n) units (bytes, or items of VK_ITEM_BYTES)
// in pieces of at most VK_WORK_PIECE bytes, charging each piece once it is
// done; no work is no piece. Most work is one piece.
template <int64_t unit = 1, class Work>
[[gnu::always_inline]] inline void vk_in_pieces(vk_vm* vm, int64_t n, Work work) {
  constexpr int64_t per_piece = VK_WORK_PIECE / unit;
  if (n <= per_piece) {
    if (n > 0) work(0, n);
    vk_charge_bytes(vm, n * unit);
    return;
  }
  for (int64_t at = 0; at < n; at += per_piece) {
    const int64_t len = n - at < per_piece ? n - at : per_piece;
    work(at, len);
    vk_charge_bytes(vm, len * unit);
  }
}

// Copies n bytes from src to dst as charged work.
[[gnu::always_inline]] inline void vk_copy_work(vk_vm* vm, char* dst, const char* src, int64_t n) {
  vk_in_pieces(vm, n, [&](int64_t at, int64_t len) {
    std::memcpy(dst + at, src + at, static_cast<size_t>(len));
  });
}

// Work a routine does a little at a time (a split into many short parts, a
// merge of many items), counted as it goes and charged a piece at a time,
// so that small parts add up. charge() takes what is left at the end.
class vk_work_meter {
 public:
  explicit vk_work_meter(vk_vm* vm) : vm_(vm) {}
  void bytes(int64_t n) {
    done_ += n;
    if (done_ >= VK_WORK_PIECE) charge();
  }
  void items(int64_t n) { bytes(n * VK_ITEM_BYTES); }
  void charge() {
    const int64_t steps = done_ / VK_STEP_BYTES;
    done_ %= VK_STEP_BYTES;
    if (steps > 0) vk_charge(vm_, steps);
  }

 private:
  vk_vm* vm_;
  int64_t done_ = 0;
};
