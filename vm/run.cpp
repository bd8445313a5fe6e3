// Frames pushed from native code, and the run loop.
#include "vm/run.h"

#include "runtime/raise.h"
#include "runtime/state.h"
#include "vm/call.h"
#include "vm/exec.h"
#include "vm/frame.h"
#include "vm/translate.h"

void vk_frame(vk_vm* vm, vk_obj globals, vk_obj code, vk_obj* dest) {
  if (!code.is(VK_STRING)) vk_raise_error(vm, VK_E_CODE_NOT_STRING);
  vk_proto* p = vk_proto_to_run(vm, code);
  vk_push_frame(vm, globals, code, dest, p, p->entry);
}

void vk_frame_pop(vk_vm* vm, vk_obj value) { vk_pop_frame(vm, &vm->frames[vm->depth], value); }

void vk_run(vk_vm* vm, int32_t base) {
  vm->run_depth++;
  for (;;) {
    try {
      vk_exec(vm);
      break;
    } catch (vk_exception& e) {
      // The innermost loop chooses the handler frame; outer loops only pass
      // the exception on until it reaches the one that owns that frame.
      if (!e.unwound) vk_unwind(vm, e);
      if (e.unhandled || vm->depth < base) {
        vm->run_depth--;
        throw;
      }
      vm->call_depth = vm->frames[vm->depth].call_depth;
    }
  }
  vm->run_depth--;
}
