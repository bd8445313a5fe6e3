// Start-up: the builtin names and `object`, ARGV, and the compiler modules.
#include "vm/start.h"

#include "builtins/builtins.h"
#include "builtins/modules.h"
#include "runtime/access.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/string.h"
#include "vm/lifecycle.h"
#include "vm/module.h"
#include "vm/state.h"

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

void vk_load_images(vk_vm* vm, const vk_image* images, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    vk_import_checked_image(vm, images[i].name, images[i].bytes, images[i].len);
  }
}

void vk_load_compiler(vk_vm* vm) {
  // The build checked these images (tools/checkimages.cpp).
  vk_load_images(vm, vk_compiler_images, vk_compiler_image_count);
  vk_call_in_module(vm, "py2bc", "_init", vk_none);
}
