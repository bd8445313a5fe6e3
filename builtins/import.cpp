// The builtins `import` and `exec`. `import` is bound once, by the name
// table: the import statement of every script, the compiler modules' own
// imports as they load, the driver's main script and a sandbox's imports
// all go through it.
#include "builtins/builtins.h"
#include "builtins/modules.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/module.h"
#include "vm/verify.h"

namespace {

// Module name from its image code: made, stored in MODULES, then run. An
// image that is not sound is refused before the module is made, as a
// compile error is, so that no later import finds it empty.
vk_obj run_new_module(vk_vm* vm, vk_obj name, vk_obj code) {
  vk_pin keep_code(vm, code);
  if (!vk_image_sound(code)) vk_verify(vm, code);
  const vk_obj g = vk_module_new(vm, name, code);
  vk_exec_code(vm, code, g);
  return g;
}

// In a sandbox a module comes from MODULES or from the host, which gives
// its source (compiled as name + ".py"); the module is made once its code
// compiled.
vk_obj import_in_sandbox(vk_vm* vm) {
  const vk_obj name = vk_next_or(vm, vk_none);
  if (!name.is(VK_STRING)) vk_raise_msg(vm, "TypeError: module name must be a string");
  const int32_t e = _vk_dict_slot(vm, vm->modules.dict(), name);
  if (e >= 0) return vm->modules.dict()->entries[e].value;
  vk_pin keep_name(vm, name);
  const vk_obj text = vm->module_source ? vm->module_source(vm, name) : vk_none;
  if (!text.is(VK_STRING)) {
    vk_raise_text(vm, vk_add(vm, vk_str_lit("OSError: no module named "), name));
  }
  vk_pin keep_text(vm, text);
  const vk_obj fname = vk_add(vm, name, vk_str_lit(".py"));
  vk_pin keep_fname(vm, fname);
  const vk_obj code =
      vk_call_in_module(vm, "py2bc", "compile_module", vk_params_of(vm, 2, text, fname));
  return run_new_module(vm, name, code);
}

// The driver's main script: the source file at path run as module name,
// made before the file is read, its compile errors in the form of a
// script's own.
vk_obj run_script(vk_vm* vm, vk_obj name, vk_obj path) {
  vk_pin keep_name(vm, name);
  vk_pin keep_path(vm, path);
  const vk_obj g = vk_module_new(vm, name, vk_none);
  vk_params_of(vm, 1, path);
  const vk_obj text = vk_load(vm);
  const vk_obj code = vk_call_in_module(vm, "py2bc", "_compile", vk_params_of(vm, 2, text, path));
  vk_set(vm, g, vk_str_lit("__code__"), code);
  vk_exec_code(vm, code, g);
  return g;
}

}  // namespace

vk_obj vk_import_builtin(vk_vm* vm) {
  if (vm->sandboxed) return import_in_sandbox(vm);
  const vk_obj name = vk_next_param(vm);
  if (vm->params.list()->len > 0) return run_script(vm, name, vk_next_param(vm));
  if (vk_has(vm, vm->modules, name).num() != 0) return vk_get(vm, vm->modules, name);
  if (!name.is(VK_STRING)) vk_raise_msg(vm, "TypeError: the module name must be a string");
  // A script's own files come before the native modules.
  const vk_obj code = vk_module_file_image(vm, name);
  if (code.is(VK_STRING)) return run_new_module(vm, name, code);
  const vk_obj native = vk_native_import(vm, name);
  if (native.is(VK_DICT)) return native;
  // The files' paths took the name, so it holds no zero byte.
  const int n = name.len();
  const char* text = name.text();
  vk_raise_text(vm, vk_format(vm, "OSError: no module named %.*s: no file %.*s.py or %.*s.vkc",
                         n, text, n, text, n, text));
}

vk_obj vk_exec_builtin(vk_vm* vm) {
  vk_obj code = vk_next_param(vm);
  vk_obj globals = vk_next_param(vm);
  return vk_exec_code(vm, code, globals);
}
