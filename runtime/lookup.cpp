// The meta-chain lookup with its method binding, and the record of which
// hook names some table has held.
#include "runtime/lookup.h"

#include <cstring>

#include "runtime/function.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

void vk_hash_hooks(vk_vm* vm) {
  for (const vk_hook* hook : VK_HOOKS) {
    vm->hook_hashes[hook->index] = vk_hash_string(vm, vk_str_span(hook->name, hook->len));
  }
}

void _vk_note_hook_name(vk_vm* vm, const vk_obj& key) {
  for (const vk_hook* hook : VK_HOOKS) {
    if (key.len() == hook->len &&
        std::memcmp(key.text(), hook->name, static_cast<size_t>(hook->len)) == 0) {
      vm->hooks_stored |= hook->bit();
      vm->meta_epoch++;
    }
  }
}

[[noreturn, gnu::noinline]] static void raise_too_deep(vk_vm* vm) {
  vk_raise_text(vm, vk_format(vm,
                         "RuntimeError: maximum lookup depth exceeded (a meta chain "
                         "longer than %d tables)",
                         VK_LOOKUP_DEPTH));
}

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
    if (level->kind() == VK_DICT_RAW || !table->meta.is(VK_DICT)) return 0;
    if (--depth == 0) raise_too_deep(vm);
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
  return vk_lookup_from(vm, &self, nullptr, vk_hook_hash(vm, hook),
                        vk_str_span(hook.name, hook.len), out, VK_LOOKUP_DEPTH, nullptr);
}
