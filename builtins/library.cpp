// The library's part in a state's life: BUILTINS from the name table, the
// native modules a new state offers, and what shutdown releases.
#include "builtins/builtins.h"
#include "builtins/modules.h"
#include "runtime/access.h"
#include "runtime/exception.h"
#include "runtime/function.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/library.h"

void vk_register_builtins(vk_vm* vm) {
  // A repeated name overwrites the earlier row (VK_BUILTINS).
  for (int32_t i = 0; i < vk_builtin_count; i++) {
    const vk_named_routine& row = vk_builtin_table[i];
    if (vm->sandboxed && vk_reaches_host(row.name)) continue;
    vk_set(vm, vm->builtins, vk_str_lit(row.name), vk_fnc_native(vm, row.routine));
  }
  vk_obj o = vk_object(vm);
  vk_set(vm, o, vk_str_lit("__call__"), vk_fnc_native(vm, vk_object_call));
  vk_set(vm, o, vk_str_lit("__new__"), vk_fnc_native(vm, vk_object_new));
  vk_set(vm, vm->builtins, vk_str_lit("object"), o);
}

void vk_register_late_builtins(vk_vm* vm) {
  vk_exc_builtins(vm);
  for (const vk_named_routine& row : vk_late_builtins) {
    vk_set(vm, vm->builtins, vk_str_lit(row.name), vk_fnc_native(vm, row.routine));
  }
}

void vk_library_open(vk_vm* vm) { vm->native_modules = vk_standard_modules; }

void vk_library_close(vk_vm* vm) {
  vk_close_streams(vm);
  vk_random_release(vm);
}
