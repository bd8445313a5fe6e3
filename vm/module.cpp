// Modules: making a module dictionary, running module bodies and code with
// given globals, and calls into named modules.
#include "vm/module.h"

#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/run.h"
#include "vm/verify.h"

vk_obj vk_module_new(vk_vm* vm, vk_obj name, vk_obj code) {
  vk_obj g = vk_dict_new(vm);
  // Into MODULES, a root, before the entries that may collect.
  vk_set(vm, vm->modules, name, g);
  vk_set(vm, g, vk_str_lit("__name__"), name);
  if (code.is(VK_STRING)) vk_set(vm, g, vk_str_lit("__code__"), code);
  vk_set(vm, g, vk_str_lit("__dict__"), g);
  return g;
}

vk_obj vk_import_checked_image(vk_vm* vm, const char* name, const uint8_t* image, int32_t len) {
  const vk_obj code = vk_str_span(reinterpret_cast<const char*>(image), len);
  const vk_obj g = vk_module_new(vm, vk_str_lit(name), code);
  vk_frame(vm, g, code, nullptr);
  vk_run(vm, vm->depth);
  return g;
}

bool vk_image_sound(vk_obj code) {
  // A string's bytes never change, so a block checked whole stays sound.
  const bool whole = vk_str_whole(code);
  if (whole && (code.block()->h.bits & VK_STR_SOUND)) return true;
  if (!vk_image_valid(reinterpret_cast<const uint8_t*>(code.text()), code.len())) return false;
  if (whole) code.block()->h.bits |= VK_STR_SOUND;
  return true;
}

vk_obj vk_call_in_module(vk_vm* vm, const char* mod, const char* fn, vk_obj args) {
  vk_obj module = vk_get(vm, vm->modules, vk_str_lit(mod));
  return vk_call(vm, vk_get(vm, module, vk_str_lit(fn)), args);
}

vk_obj vk_exec_code(vk_vm* vm, vk_obj code, vk_obj globals) {
  // The dispatch loop trusts its code and globals, so anything else is
  // refused before a frame is pushed.
  if (!code.is(VK_STRING)) vk_raise_msg(vm, "TypeError: code must be a string");
  if (!globals.is(VK_DICT)) vk_raise_msg(vm, "TypeError: globals must be a dictionary");
  if (!vk_image_sound(code)) vk_verify(vm, code);
  vk_obj result = vk_none;
  vk_frame(vm, globals, code, &result);
  vk_run(vm, vm->depth);
  return result;
}
