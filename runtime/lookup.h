// The meta-chain lookup, and the forms the runtime's hot paths use: the hook
// names that reads, stores and calls of dictionaries look up ("__get__",
// "__set__", "__new__", "__call__", "__init__"), hashed once when the state
// is made (every read of an object consults its chain for "__get__"), and
// a lookup that goes on past an own table the caller has already probed.
#pragma once

#include <iterator>

#include "runtime/dict.h"
#include "runtime/state.h"
#include "runtime/value.h"

struct vk_hook {
  const char* name;
  int32_t len;
  int32_t index;  // its bit in vk_vm::hooks_stored, its hash in vk_vm::hook_hashes

  constexpr int32_t bit() const { return 1 << index; }
};

inline constexpr vk_hook VK_HOOK_GET = {"__get__", 7, 0};
inline constexpr vk_hook VK_HOOK_SET = {"__set__", 7, 1};
inline constexpr vk_hook VK_HOOK_NEW = {"__new__", 7, 2};
inline constexpr vk_hook VK_HOOK_CALL = {"__call__", 8, 3};
inline constexpr vk_hook VK_HOOK_INIT = {"__init__", 8, 4};
inline constexpr const vk_hook* VK_HOOKS[] = {&VK_HOOK_GET, &VK_HOOK_SET, &VK_HOOK_NEW,
                                              &VK_HOOK_CALL, &VK_HOOK_INIT};
static_assert(std::size(VK_HOOKS) == VK_HOOK_COUNT);

// vk_hash of the hook's name as a string.
inline int32_t vk_hook_hash(const vk_vm* vm, const vk_hook& hook) {
  return vm->hook_hashes[hook.index];
}
// Fills vm->hook_hashes under the state's key.
void vk_hash_hooks(vk_vm* vm);

// The value of key on the dictionary self: its own table, then each meta in
// turn; a function found below an object level comes back bound to it. 1
// and *out on a hit, 0 on a miss; raises when the key is in none of
// VK_LOOKUP_DEPTH tables and the chain goes on.
int vk_lookup(vk_vm* vm, vk_obj self, vk_obj key, vk_obj* out);

// Records in vm->hooks_stored that the hook name key has been stored.
void _vk_note_hook_name(vk_vm* vm, const vk_obj& key);
// Called for every key that becomes live in a table. Until a hook's bit is
// set in vm->hooks_stored no table holds its name, so looking it up can only
// miss. Every hook name is "__" + 3 or 4 letters + "__".
inline void vk_note_hook_key(vk_vm* vm, const vk_obj& key) {
  if (key.is(VK_STRING) && (key.len() == 7 || key.len() == 8) && key.text()[0] == '_') {
    _vk_note_hook_name(vm, key);
  }
}

// Tables vk_lookup examines at most: the receiver's and the metas after it.
// Class chains of programs are far shorter; the bound ends the lookup of a
// meta cycle (a table that is its own meta, or a meta of its meta).
constexpr int32_t VK_LOOKUP_DEPTH = 1000;

// True when vk_lookup of the hook on the dictionary self is known to miss
// without raising: no table has ever held the name, and the chain from self
// ends (a raw level or a meta that is not a dictionary) within the depth.
inline bool vk_hook_absent(const vk_vm* vm, const vk_obj& self, const vk_hook& hook) {
  if (vm->hooks_stored & hook.bit()) return false;
  const vk_obj* level = &self;
  for (int32_t tables = 1;; tables++) {
    const vk_obj& meta = level->dict()->meta;
    if (level->kind() == VK_DICT_RAW || !meta.is(VK_DICT)) return true;
    if (tables == VK_LOOKUP_DEPTH) return false;
    level = &meta;
  }
}

// vk_lookup of key on the dictionary self once a probe of self's own table
// with hash (the key's vk_hash) has missed: the rest of the chain, with the
// same binding, result and errors, without probing that table again. With
// `waiting` given, a function the lookup would bind to self comes back
// unbound and *waiting says so.
int vk_lookup_inherited(vk_vm* vm, const vk_obj& self, int32_t hash, const vk_obj& key,
                        vk_obj* out, bool* waiting = nullptr);

// vk_lookup of the hook's name (a dictionary self, same result and errors),
// without hashing the name again, and without probing any table while no
// table has ever held the name.
int vk_lookup_hook(vk_vm* vm, vk_obj self, const vk_hook& hook, vk_obj* out);
