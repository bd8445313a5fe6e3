// A module's globals by name: reading one, and calling one.
#include <cstring>
#include <string>

#include "api/host.h"
#include "runtime/dict.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/string.h"

// Finds a global in two lookups, the module in the state's module table and then the name in that
// module's own dictionary, and calls a value with arguments taken from the host's handles.
// velkor_call_global chains the two inside one protected call, so a failed lookup or an error in
// the callee reaches the host as a status. Both helpers report trouble by raising, so they have to
// run inside vk_protect.
vk_obj vk_host_global(velkor* h, const char* routine, const char* module, const char* name) {
  vk_vm* vm = h->vm;
  const char* m = module ? module : "__main__";
  // Names are looked up without copying: a state past its cap still finds them.
  const int32_t e = _vk_dict_slot(vm, vm->modules.dict(), vk_host_name(h, m, m));
  const vk_obj g = e >= 0 ? vm->modules.dict()->entries[e].value : vk_none;
  // A missing module left vk_none in g, so this test covers both no entry and an entry that is no
  // dictionary.
  if (!g.is(VK_DICT)) {
    vk_host_fail(h, vk_phase::argument, std::string("(") + routine + ") KeyError: no module " + m);
  }
  const int32_t v = _vk_dict_slot(vm, g.dict(), vk_host_name(h, name, ""));
  if (v < 0) {
    vk_host_fail(h, vk_phase::argument,
                 std::string("(") + routine + ") KeyError: no global " + name + " in module " + m);
  }
  return g.dict()->entries[v].value;
}

vk_obj vk_host_call_value(velkor* h, const char* routine, vk_obj f, int argc,
                          velkor_value* const* argv) {
  vk_vm* vm = h->vm;
  vk_pin keep_f(vm, f);
  // What can never be called is refused before the call would print it.
  if (!f.is(VK_FNC) && !f.is(VK_DICT)) {
    vk_host_fail(h, vk_phase::argument,
                 std::string("(") + routine + ") TypeError: object is not callable");
  }
  vk_obj args = vk_list_new(vm);
  vk_pin keep(vm, args);
  for (int i = 0; i < argc; i++) _vk_list_push(vm, args.list(), vk_value_of(argv[i]));
  // Raises, with f not called, when a stop is already under way.
  vk_host_run_scripts(h);
  return vk_call(vm, f, args);
}

velkor_status velkor_call_global(velkor* vm, const char* module, const char* name, int argc,
                                 velkor_value* const* argv, velkor_value** result) {
  if (result) *result = nullptr;
  return vk_protect(vm, [&] {
    const vk_obj f = vk_host_global(vm, "velkor_call_global", module, name);
    const vk_obj r = vk_host_call_value(vm, "velkor_call_global", f, argc, argv);
    if (result) *result = vk_handle(vm, r);
  });
}
