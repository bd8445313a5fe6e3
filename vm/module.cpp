// Modules: making a module from an image or a ".vkc" file and running it,
// the builtins `exec` and `import`, calls into named modules, and the
// compile and eval hooks a native host uses.
#include "vm/module.h"

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/ops.h"
#include "runtime/string.h"
#include "vm/call.h"
#include "vm/run.h"
#include "vm/state.h"
#include "vm/verify.h"

namespace {

// The dispatch loop trusts its code and globals, so anything else is
// refused before a frame is pushed.
void check_code(vk_vm* vm, vk_obj code) {
  if (code.tag() != VK_STRING) vk_raise_msg(vm, "(vk_exec) TypeError: code must be a string");
}

void check_globals(vk_vm* vm, vk_obj globals) {
  if (globals.tag() != VK_DICT) vk_raise_msg(vm, "(vk_exec) TypeError: globals must be a dictionary");
}

// Makes the module dictionary of code and runs its body; with `now`, at
// once even inside a run loop.
vk_obj run_module(vk_vm* vm, vk_obj name, vk_obj code, bool now) {
  vk_obj g = vk_dict_new(vm);
  vk_set(vm, g, vk_str_lit("__name__"), name);
  vk_set(vm, g, vk_str_lit("__code__"), code);
  vk_set(vm, g, vk_str_lit("__dict__"), g);
  vk_frame(vm, g, code, nullptr);
  vk_set(vm, vm->modules, name, g);
  // Inside a run loop the new frame is on top and that loop runs it as soon
  // as the caller returns to it, before the caller's next instruction: at
  // the caller's own call depth.
  if (vm->run_depth == 0 || now) {
    vk_run(vm, vm->depth);
  } else if (vm->depth > 1) {
    vm->frames[vm->depth].call_depth = vm->frames[vm->depth - 1].call_depth;
  }
  return g;
}

// vk_verify, unless code is already known to be a sound image.
void check_image(vk_vm* vm, vk_obj code) {
  if (!vk_image_sound(code)) vk_verify(vm, code);
}

bool names_module_file(vk_obj fname) {
  return fname.tag() == VK_STRING && _vk_str_search(fname, vk_str_lit(".vkc")) >= 0;
}

}  // namespace

bool vk_image_sound(vk_obj code) {
  // A string's bytes never change, so a block checked whole stays sound.
  const bool whole = vk_str_whole(code);
  if (whole && (code.block()->h.bits & VK_STR_SOUND)) return true;
  if (!vk_image_valid(reinterpret_cast<const uint8_t*>(code.text()), code.len())) return false;
  if (whole) code.block()->h.bits |= VK_STR_SOUND;
  return true;
}

vk_obj vk_import_module(vk_vm* vm, vk_obj fname, vk_obj name, vk_obj code) {
  if (code.tag() != VK_NONE) check_code(vm, code);
  if (code.tag() == VK_NONE && !names_module_file(fname)) {
    return vk_call_in_module(vm, "py2bc", "import_fname", vk_params_of(vm, 2, fname, name));
  }
  if (code.tag() == VK_NONE) {
    vk_params_of(vm, 1, fname);
    code = vk_load(vm);
  }
  check_image(vm, code);
  return run_module(vm, name, code, false);
}

vk_obj vk_import_checked_image(vk_vm* vm, const char* name, const uint8_t* image, int32_t len) {
  // It runs now, also when a host call made from a script loads a compiler.
  return run_module(vm, vk_str_lit(name), vk_str_span(reinterpret_cast<const char*>(image), len),
                    true);
}

vk_obj vk_import_image(vk_vm* vm, const char* fname, const char* name, const uint8_t* image,
                       int32_t len) {
  vk_obj file = fname ? vk_str_lit(fname) : vk_none;
  vk_obj code = image ? vk_str_span(reinterpret_cast<const char*>(image), len) : vk_none;
  return vk_import_module(vm, file, vk_str_lit(name), code);
}

vk_obj vk_call_in_module(vk_vm* vm, const char* mod, const char* fn, vk_obj args) {
  vk_obj module = vk_get(vm, vm->modules, vk_str_lit(mod));
  return vk_call(vm, vk_get(vm, module, vk_str_lit(fn)), args);
}

vk_obj vk_exec_code(vk_vm* vm, vk_obj code, vk_obj globals) {
  check_code(vm, code);
  check_globals(vm, globals);
  check_image(vm, code);
  vk_obj result = vk_none;
  vk_frame(vm, globals, code, &result);
  vk_run(vm, vm->depth);
  return result;
}

vk_obj vk_exec_builtin(vk_vm* vm) {
  vk_obj code = vk_next_param(vm);
  vk_obj globals = vk_next_param(vm);
  return vk_exec_code(vm, code, globals);
}

vk_obj vk_import_builtin(vk_vm* vm) {
  vk_obj name = vk_next_param(vm);
  if (name.tag() != VK_STRING) vk_raise_msg(vm, "(vk_import) TypeError: module name must be a string");
  if (vk_has(vm, vm->modules, name).num() != 0) return vk_get(vm, vm->modules, name);
  return vk_import_module(vm, vk_add(vm, name, vk_str_lit(".vkc")), name, vk_none);
}
