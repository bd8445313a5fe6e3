// Classes and objects as dictionaries chained through meta-dictionaries: the
// meta lookup with its method binding, the root class `object`, and the
// builtins setmeta, getmeta and getraw.
#include "builtins/builtins.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/lookup.h"
#include "runtime/string.h"
#include "vm/call.h"
#include "vm/state.h"

// Walks the chain from level with a budget of depth tables. A function found
// below an object level is bound to the outermost object level passed on
// the way down (binder, once set): binding at every object level on the way
// back up would leave that same self, so one new function value suffices.
// With `waiting` given, such a function comes back unbound and *waiting is
// set, for a caller that supplies the self itself.
static int vk_lookup_from(vk_vm* vm, const vk_obj* level, const vk_obj* binder, int32_t hash,
                          const vk_obj& key, vk_obj* out, int32_t depth, bool* waiting) {
  // Levels are followed through pointers (the receiver, then each table's
  // meta field) rather than copied: nothing allocates until the binding.
  for (;;) {
    _vk_dict* table = level->dict();
    int32_t e = _vk_dict_probe(vm, table, hash, key);
    if (e >= 0) {
      const vk_obj& found = table->entries[e].value;
      const bool bind = binder && found.is(VK_FNC);
      if (waiting) {
        *waiting = bind;
        *out = found;
      } else {
        *out = bind ? vk_fnc_rebind(vm, found, *binder) : found;
      }
      return 1;
    }
    if (--depth == 0) vk_raise_msg(vm, "(vk_lookup) RuntimeError: maximum lookup depth exceeded");
    if (level->kind() == VK_DICT_RAW || !table->meta.is(VK_DICT)) return 0;
    if (!binder && level->kind() == VK_DICT_OBJECT) binder = level;
    level = &table->meta;
  }
}

int vk_lookup(vk_vm* vm, vk_obj self, vk_obj key, vk_obj* out) {
  return vk_lookup_from(vm, &self, nullptr, vk_hash(vm, key), key, out, VK_LOOKUP_DEPTH, nullptr);
}

int vk_lookup_inherited(vk_vm* vm, const vk_obj& self, int32_t hash, const vk_obj& key,
                        vk_obj* out, bool* waiting) {
  // The step vk_lookup_from takes after a miss in self's own table.
  const _vk_dict* table = self.dict();
  if (self.kind() == VK_DICT_RAW || !table->meta.is(VK_DICT)) return 0;
  const vk_obj* binder = self.kind() == VK_DICT_OBJECT ? &self : nullptr;
  return vk_lookup_from(vm, &table->meta, binder, hash, key, out, VK_LOOKUP_DEPTH - 1, waiting);
}

int vk_lookup_hook(vk_vm* vm, vk_obj self, const vk_hook& hook, vk_obj* out) {
  // While no table holds the name the probes are skipped; a chain too long
  // for the lookup still takes the path below, which raises the depth error.
  if (vk_hook_absent(vm, self, hook)) return 0;
  return vk_lookup_from(vm, &self, nullptr, hook.hash, vk_str_span(hook.name, hook.len), out,
                        VK_LOOKUP_DEPTH, nullptr);
}

vk_obj vk_object(vk_vm* vm) {
  return vk_dict_new(vm).with_lo(VK_DICT_OBJECT);
}

// Meta stores bypass the container barrier, so mark the new meta here: the
// table may already have been scanned in this cycle.
static void vk_set_meta(vk_vm* vm, vk_obj d, vk_obj meta) {
  d.dict()->meta = meta;
  vk_gc_mark(vm, meta);
  // Cached verdicts about meta chains are stale now.
  vm->meta_epoch++;
}

vk_obj vk_instance(vk_vm* vm, vk_obj klass) {
  vk_obj self = vk_object(vm);
  // A new table: no cached verdict can be about its chain yet.
  self.dict()->meta = klass;
  vk_gc_mark(vm, klass);
  return self;
}

vk_obj vk_object_new(vk_vm* vm) {
  vk_obj klass = vk_next_typed(vm, VK_DICT);
  vk_obj self = vk_instance(vm, klass);
  // Only this routine refers to the instance until it returns, and
  // "__init__" may run any number of collections.
  vk_pin keep(vm, self);
  vk_obj init;
  if (vk_lookup_hook(vm, self, VK_HOOK_INIT, &init)) vk_call(vm, init, vm->params);
  return self;
}

vk_obj vk_object_call(vk_vm* vm) {
  if (vm->params.list()->len == 0) return vk_object(vm);
  return vk_next_typed(vm, VK_DICT).with_lo(VK_DICT_OBJECT);
}

vk_obj vk_setmeta(vk_vm* vm) {
  vk_obj d = vk_next_typed(vm, VK_DICT);
  vk_obj meta = vk_next_typed(vm, VK_DICT);
  vk_set_meta(vm, d, meta);
  return vk_none;
}

vk_obj vk_getmeta(vk_vm* vm) { return vk_next_typed(vm, VK_DICT).dict()->meta; }

vk_obj vk_getraw(vk_vm* vm) {
  return vk_next_typed(vm, VK_DICT).with_lo(VK_DICT_RAW);
}
