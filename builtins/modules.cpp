// Native modules: finding one in the state's table and making its
// dictionary.
#include "builtins/modules.h"

#include <string>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/module.h"

namespace {

const vk_native_module* find_native(vk_vm* vm, vk_obj name) {
  if (!name.is(VK_STRING)) return nullptr;
  // The first row with an equal name wins, so a later row of the same name in a host's table is
  // not reached.
  for (const vk_native_module* m : vm->native_modules) {
    if (vk_str_equal(name, vk_str_lit(m->name))) return m;
  }
  return nullptr;
}

}  // namespace

void vk_fill_module(vk_vm* vm, vk_obj d, const char* name,
                    std::span<const vk_named_routine> functions,
                    std::span<const vk_module_text> texts) {
  for (const vk_named_routine& f : functions) {
    // The check takes the dotted name, so the prefix matters: with name "os.path" and function
    // "exists" it asks about "os.path.exists".
    if (vm->sandboxed && vk_reaches_host((std::string(name) + "." + f.name).c_str())) continue;
    vk_set(vm, d, vk_str_lit(f.name), vk_fnc_native(vm, f.routine));
  }
  for (const vk_module_text& t : texts) vk_set(vm, d, vk_str_lit(t.name), vk_str_lit(t.value));
}

vk_obj vk_native_import(vk_vm* vm, vk_obj name) {
  const vk_native_module* m = find_native(vm, name);
  // Refused before anything is made, so a sandboxed import leaves no half-filled module behind.
  if (!m || (vm->sandboxed && vk_reaches_host(m->name))) return vk_none;
  // MODULES holds the new module from here on, which keeps g reachable without a pin while the
  // stores below allocate.
  const vk_obj g = vk_module_new(vm, vk_str_lit(m->name), vk_none);
  vk_fill_module(vm, g, m->name, m->functions, m->texts);
  for (const vk_module_constant& c : m->constants) {
    vk_set(vm, g, vk_str_lit(c.name), vk_num(c.value));
  }
  if (m->finish) m->finish(vm, g);
  return g;
}
