// Native modules: finding one in the state's table and making its
// dictionary.
#include "builtins/modules.h"

#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/module.h"

namespace {

const vk_native_module* find_native(vk_vm* vm, vk_obj name) {
  if (!name.is(VK_STRING)) return nullptr;
  for (const vk_native_module* m : vm->native_modules) {
    if (vk_str_equal(name, vk_str_lit(m->name))) return m;
  }
  return nullptr;
}

}  // namespace

vk_obj vk_native_import(vk_vm* vm, vk_obj name) {
  const vk_native_module* m = find_native(vm, name);
  if (!m) return vk_none;
  const vk_obj g = vk_module_new(vm, vk_str_lit(m->name), vk_none);
  for (const vk_named_routine& f : m->functions) {
    vk_set(vm, g, vk_str_lit(f.name), vk_fnc_native(vm, f.routine));
  }
  for (const vk_module_constant& c : m->constants) {
    vk_set(vm, g, vk_str_lit(c.name), vk_num(c.value));
  }
  return g;
}
