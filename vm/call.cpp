// Calls, raising, unwinding and the traceback.
#include "vm/call.h"

#include <cstdio>
#include <cstdlib>

#include "builtins/builtins.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/lookup.h"
#include "runtime/ops.h"
#include "runtime/string.h"
#include "vm/state.h"

namespace {

// Nested vk_call activations allowed on the native stack. Bytecode calls
// are bounded by the frame stack long before this; it stops dictionaries
// whose "__call__" or "__new__" lead back to a dictionary.
constexpr int32_t VK_MAX_CALL_DEPTH = 1024;

// Calls that insert a value or hand the list to a native routine need a
// real argument list.
void need_list(vk_vm* vm, const vk_obj& args) {
  if (args.tag != VK_LIST) vk_raise_msg(vm, "(vk_call) TypeError: argument list expected");
}

vk_obj call_function(vk_vm* vm, const vk_obj& callee, const vk_obj& args) {
  const int32_t flags = callee.fnc.flags;
  if (!(flags & VK_FNC_BYTECODE)) {
    need_list(vm, args);
    vk_obj result = _vk_call_native(vm, callee);
    vk_gc_mark(vm, result);
    return result;
  }
  if (flags & VK_FNC_BOUND) need_list(vm, args);
  const _vk_fnc* fn = callee.fnc.part;
  vk_obj result = vk_none;
  vk_frame(vm, fn->globals, fn->code, &result);
  vm->frames[vm->depth].regs[0] = args;
  // After R[0] is set: the body sees self through the same list.
  if (flags & VK_FNC_BOUND) _vk_list_insert_at(vm, args.list.part, 0, fn->self);
  vk_run(vm, vm->depth);
  return result;
}

vk_obj call_value(vk_vm* vm, const vk_obj& callee, const vk_obj& args) {
  vm->params = args;
  if (callee.tag == VK_FNC) return call_function(vm, callee, args);
  if (callee.tag == VK_DICT) {
    vk_obj hook;
    if (callee.dict.kind == VK_DICT_PLAIN && vk_lookup_hook(vm, callee, VK_HOOK_NEW, &hook)) {
      need_list(vm, args);
      _vk_list_insert_at(vm, args.list.part, 0, callee);
      return vk_call(vm, hook, args);
    }
    if (callee.dict.kind == VK_DICT_OBJECT && vk_lookup_hook(vm, callee, VK_HOOK_CALL, &hook)) {
      return vk_call(vm, hook, args);
    }
  }
  vk_params_of(vm, 1, callee);
  vk_print(vm);
  vk_raise_msg(vm, "(vk_call) TypeError: object is not callable");
}

}  // namespace

vk_obj vk_call(vk_vm* vm, vk_obj callee, vk_obj args) {
  if (vm->call_depth >= VK_MAX_CALL_DEPTH)
    vk_raise_msg(vm, "(vk_call) RuntimeError: stack overflow");
  vm->call_depth++;
  vk_obj result = call_value(vm, callee, args);
  // Only on a normal return: after a raise the run loop that resumes puts
  // call_depth back to what it was when that loop started.
  vm->call_depth--;
  return result;
}

void vk_raise(vk_vm* vm, vk_obj value) {
  if (vm->run_depth == 0) {
    // Nothing can catch: report the value alone and stop.
    std::fputs("\nException:\n", stdout);
    vk_write_text(vm, value);
    std::fputc('\n', stdout);
    std::exit(255);
  }
  // Raising None re-raises the previous error.
  if (value.tag != VK_NONE) vm->exc = value;
  vk_gc_mark(vm, value);
  throw vk_exception{};
}

void vk_raise_msg(vk_vm* vm, const char* message) { vk_raise(vm, vk_str_lit(message)); }

void vk_unwind(vk_vm* vm) {
  // Frame 0 never runs, so the search stops at frame 1.
  for (int32_t i = vm->depth; i >= 1; i--) {
    vk_callframe& f = vm->frames[i];
    if (f.handler) {
      vm->depth = i;
      f.ip = f.handler;
      f.handler = nullptr;  // a handler catches once
      return;
    }
  }
  vk_traceback(vm);
  std::exit(255);
}

void vk_traceback(vk_vm* vm) {
  std::fputc('\n', stdout);
  for (int32_t i = 1; i <= vm->depth; i++) {
    const vk_callframe& f = vm->frames[i];
    if (f.line_no == 0) continue;
    std::fputs("File \"", stdout);
    vk_write_text(vm, f.file);
    std::printf("\", line %d, in ", f.line_no);
    vk_write_text(vm, f.name);
    std::fputs("\n ", stdout);
    vk_write_text(vm, f.line);
    std::fputc('\n', stdout);
  }
  std::fputs("\nException:\n", stdout);
  vk_write_text(vm, vm->exc);
  std::fputc('\n', stdout);
}
