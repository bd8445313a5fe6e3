// The slow side of the limit checks: refilling fuel from the budget, and
// the stops.
#include "runtime/limits.h"

#include <atomic>

#include "runtime/raise.h"

bool vk_stop_due(vk_vm* vm) {
  if (vm->stop != VK_STOP_NONE) return true;
  if (std::atomic_ref<int32_t>(vm->interrupt).exchange(0) != 0) {
    vm->stop = VK_STOP_INTERRUPT;
    return true;
  }
  // Fuel below zero is work already done beyond it.
  const int64_t left = vm->budget_left + vm->fuel;
  if (left < 0) {
    vm->stop = VK_STOP_BUDGET;
    return true;
  }
  vm->fuel = left < VK_FUEL_SLICE ? left : VK_FUEL_SLICE;
  vm->budget_left = left - vm->fuel;
  return false;
}

void vk_limits_due(vk_vm* vm) {
  if (vk_stop_due(vm)) vk_raise_msg(vm, vk_stop_message(vm->stop));
}

const char* vk_stop_message(int32_t stop) {
  return stop == VK_STOP_INTERRUPT ? "KeyboardInterrupt"
                                   : "RuntimeError: step budget exhausted";
}

void vk_budget_start(vk_vm* vm, int64_t n) {
  vm->fuel = 0;
  vm->budget_left = n > 0 ? n : VK_NO_BUDGET;
}

void vk_interrupt_point(vk_vm* vm) {
  if (std::atomic_ref<int32_t>(vm->interrupt).load() != 0) vk_limits_due(vm);
}
