// Raising.
#include "runtime/raise.h"

#include "runtime/gc.h"
#include "runtime/state.h"
#include "runtime/string.h"

void vk_raise(vk_vm* vm, vk_obj value) {
  // Raising None re-raises the previous error.
  if (value.tag() != VK_NONE) vm->exc = value;
  vk_gc_mark(vm, value);
  throw vk_exception{};
}

void vk_raise_msg(vk_vm* vm, const char* message) { vk_raise(vm, vk_str_lit(message)); }
