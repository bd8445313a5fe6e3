// Native modules: finding one in the state's table, making its dictionary,
// and the `import` that turns to them only when no file answers a name.
#include "builtins/modules.h"

#include <sys/stat.h>

#include <string>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/string.h"
#include "vm/module.h"
#include "vm/state.h"

namespace {

const vk_native_module* find_native(vk_vm* vm, vk_obj name) {
  if (!name.is(VK_STRING)) return nullptr;
  for (const vk_native_module* m : vm->native_modules) {
    if (vk_str_equal(name, vk_str_lit(m->name))) return m;
  }
  return nullptr;
}

// The files the driver's import looks for: name.py and name.vkc in the
// current folder.
bool has_module_file(vk_obj name) {
  if (!name.is(VK_STRING)) return false;
  const std::string base(name.text(), static_cast<size_t>(name.len()));
  struct stat st;
  return stat((base + ".py").c_str(), &st) == 0 || stat((base + ".vkc").c_str(), &st) == 0;
}

}  // namespace

void vk_fill_module(vk_vm* vm, vk_obj d, const char* name,
                    std::span<const vk_named_routine> functions,
                    std::span<const vk_module_text> texts) {
  for (const vk_named_routine& f : functions) {
    if (vm->sandboxed && vk_reaches_host((std::string(name) + "." + f.name).c_str())) continue;
    vk_set(vm, d, vk_str_lit(f.name), vk_fnc_native(vm, f.routine));
  }
  for (const vk_module_text& t : texts) vk_set(vm, d, vk_str_lit(t.name), vk_str_lit(t.value));
}

vk_obj vk_native_import(vk_vm* vm, vk_obj name) {
  const vk_native_module* m = find_native(vm, name);
  if (!m || (vm->sandboxed && vk_reaches_host(m->name))) return vk_none;
  vk_obj g = vk_dict_new(vm);
  const vk_obj module_name = vk_str_lit(m->name);
  // Into MODULES, a root, before the rows register a function each.
  vk_set(vm, vm->modules, module_name, g);
  vk_set(vm, g, vk_str_lit("__name__"), module_name);
  vk_set(vm, g, vk_str_lit("__dict__"), g);
  vk_fill_module(vm, g, m->name, m->functions, m->texts);
  for (const vk_module_constant& c : m->constants) {
    vk_set(vm, g, vk_str_lit(c.name), vk_num(c.value));
  }
  if (m->finish) m->finish(vm, g);
  return g;
}

vk_obj vk_import_or_native(vk_vm* vm) {
  vk_obj name = vk_next_param(vm);
  if (vk_has(vm, vm->modules, name).num() != 0) return vk_get(vm, vm->modules, name);
  if (!has_module_file(name)) {
    vk_obj native = vk_native_import(vm, name);
    if (native.is(VK_DICT)) return native;
  }
  return vk_call_in_module(vm, "py2bc", "_import", vk_params_of(vm, 1, name));
}
