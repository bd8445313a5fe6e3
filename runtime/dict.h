// Dictionaries: entries in insertion order, found through an
// open-addressing table of slots with deletion marks.
#pragma once

#include <cstring>

#include "runtime/ops.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "runtime/value.h"

inline vk_obj vk_dict_value(_vk_dict* part, int32_t kind) {
  return vk_heap_value(VK_DICT, part, static_cast<uint32_t>(kind));
}

// The hash of n bytes at p under the state's key.
int32_t _vk_hash_bytes(const vk_vm* vm, const void* p, int32_t n);
// vk_hash of a value of any tag but string.
int32_t _vk_hash_value(vk_vm* vm, const vk_obj& v);
// The hash of a string not yet hashed where it keeps it: a string covering
// its whole block keeps it there, the last substring hashed in the state.
int32_t _vk_hash_text(vk_vm* vm, const vk_obj& s);
// The hash of a string; inline while its block already holds it.
inline int32_t vk_hash_string(vk_vm* vm, const vk_obj& s) {
  if (vk_str_whole(s) && (s.block()->h.bits & VK_STR_HASHED)) return s.block()->hash;
  return _vk_hash_text(vm, s);
}
// "TypeError: value unhashable" for an unrecognised tag. String
// keys, by far the most common, are hashed inline.
inline int32_t vk_hash(vk_vm* vm, const vk_obj& v) {
  if (v.is(VK_STRING)) return vk_hash_string(vm, v);
  return _vk_hash_value(vm, v);
}

// Key equality as vk_cmp decides it; string keys, by far the most common,
// are compared by length and bytes without the generic comparison.
inline bool _vk_same_key(vk_vm* vm, const vk_obj& a, const vk_obj& b) {
  if (a.is(VK_STRING) && b.is(VK_STRING)) return vk_str_equal(a, b);
  return vk_cmp(vm, a, b) == 0;
}

// The entry holding key k with hash h, or -1. Inline: every global read,
// attribute read and meta-chain level probes.
inline int32_t _vk_dict_probe(vk_vm* vm, _vk_dict* dict, int32_t h, const vk_obj& k) {
  const int32_t mask = dict->mask;
  const vk_slot* slots = dict->slots;
  int32_t i = h & mask;
  for (int32_t n = dict->cap; n > 0; n--, i = (i + 1) & mask) {
    const vk_slot slot = slots[i];
    if (slot.e == VK_SLOT_EMPTY) return -1;
    if (slot.e < 0 || slot.hash != h) continue;
    if (_vk_same_key(vm, dict->entries[slot.e].key, k)) return slot.e;
  }
  return -1;
}
// The entry holding key k, or -1.
inline int32_t _vk_dict_slot(vk_vm* vm, _vk_dict* dict, const vk_obj& k) {
  return _vk_dict_probe(vm, dict, vk_hash(vm, k), k);
}
// Puts a new entry for k, after the others, into the first empty or deleted
// slot of its probe run and returns the entry.
int32_t _vk_dict_hash_set(vk_vm* vm, _vk_dict* dict, int32_t h, vk_obj k, vk_obj v);
void _vk_dict_rehash(vk_vm* vm, _vk_dict* dict, int32_t n);
void _vk_dict_put(vk_vm* vm, _vk_dict* dict, vk_obj k, vk_obj v);
// _vk_dict_put with the key's hash h already known; returns k's entry.
int32_t _vk_dict_put_hashed(vk_vm* vm, _vk_dict* dict, int32_t h, vk_obj k, vk_obj v);
// The ordinary store: put, then mark k and v.
void _vk_dict_store(vk_vm* vm, _vk_dict* dict, vk_obj k, vk_obj v);
// The value of key k; a KeyError of the key when absent.
vk_obj _vk_dict_get(vk_vm* vm, _vk_dict* dict, vk_obj k);
// A KeyError of the key when absent.
void _vk_dict_del(vk_vm* vm, _vk_dict* dict, vk_obj k);
// The first live entry at position at or after e, or -1: the walk in
// insertion order.
inline int32_t _vk_dict_next(const _vk_dict* dict, int32_t e) {
  for (; e < dict->used; e++) {
    if (vk_entry_live(dict->entries[e])) return e;
  }
  return -1;
}
// One step of a for loop over dict whose counter is *counter: true with
// the next key in *key and the counter advanced, false after the last.
// "RuntimeError: dictionary changed size during iteration" when
// a key was added or removed since the loop's first step.
bool _vk_dict_step(vk_vm* vm, const _vk_dict* dict, vk_obj* counter, vk_obj* key);
_vk_dict* _vk_dict_alloc(vk_vm* vm);
vk_obj _vk_dict_clone(vk_vm* vm, vk_obj value);
void _vk_dict_release(vk_vm* vm, _vk_dict* dict);

vk_obj vk_dict_new(vk_vm* vm);
// A new dictionary filled from n key/value pairs values[2i], values[2i+1].
vk_obj vk_dict_from(vk_vm* vm, int32_t n, const vk_obj* values);
