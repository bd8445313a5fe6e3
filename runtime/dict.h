// Dictionaries: an open-addressing hash table with deletion marks and an
// iteration cursor. Iteration order is the table order these rules give.
#pragma once

#include <cstring>

#include "runtime/ops.h"
#include "runtime/value.h"

// The hash of n bytes: signed 32-bit wrap-around arithmetic done on
// unsigned words. Usable at compile time, so that names the runtime looks
// up on every object read are hashed once.
constexpr int32_t vk_hash_chars(const char* p, int32_t n) {
  const int32_t step = (n >> 5) + 1;
  uint32_t h = static_cast<uint32_t>(n);
  if (n > 3) {
    h += static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
  }
  for (int32_t i = n; i >= step; i -= step) {
    uint32_t shifted = static_cast<uint32_t>(static_cast<int32_t>(h) >> 2);
    h ^= (h << 5) + shifted + static_cast<uint8_t>(p[i - 1]);
  }
  return static_cast<int32_t>(h);
}

inline int32_t _vk_hash_bytes(const void* p, int32_t n) {
  return vk_hash_chars(static_cast<const char*>(p), n);
}
// vk_hash of a value of any tag but string.
int32_t _vk_hash_value(vk_vm* vm, const vk_obj& v);
// "(vk_hash) TypeError: value unhashable" for an unrecognised tag. String
// keys, by far the most common, are hashed inline.
inline int32_t vk_hash(vk_vm* vm, const vk_obj& v) {
  if (v.tag == VK_STRING) return _vk_hash_bytes(v.string.text, v.string.len);
  return _vk_hash_value(vm, v);
}

// Key equality as vk_cmp decides it; string keys, by far the most common,
// are compared by length and bytes without the generic comparison.
inline bool _vk_same_key(vk_vm* vm, const vk_obj& a, const vk_obj& b) {
  if (a.tag == VK_STRING && b.tag == VK_STRING) {
    const int32_t n = a.string.len;
    if (n != b.string.len) return false;
    const char* x = a.string.text;
    const char* y = b.string.text;
    if (x == y) return true;
    // Attribute and global names are short: compare them in place.
    if (n <= 16) {
      for (int32_t i = 0; i < n; i++) {
        if (x[i] != y[i]) return false;
      }
      return true;
    }
    return std::memcmp(x, y, static_cast<size_t>(n)) == 0;
  }
  return vk_cmp(vm, a, b) == 0;
}

// Inline: every global read, attribute read and meta-chain level probes.
inline int32_t _vk_dict_probe(vk_vm* vm, _vk_dict* dict, int32_t h, const vk_obj& k) {
  const int32_t mask = dict->mask;
  const _vk_item* items = dict->items;
  int32_t i = h & mask;
  for (int32_t n = dict->cap; n > 0; n--, i = (i + 1) & mask) {
    const _vk_item& item = items[i];
    if (item.state == 0) return -1;
    if (item.state < 0 || item.hash != h) continue;
    if (_vk_same_key(vm, item.key, k)) return i;
  }
  return -1;
}
inline int32_t _vk_dict_slot(vk_vm* vm, _vk_dict* dict, const vk_obj& k) {
  return _vk_dict_probe(vm, dict, vk_hash(vm, k), k);
}
void _vk_dict_hash_set(vk_vm* vm, _vk_dict* dict, int32_t h, vk_obj k, vk_obj v);
void _vk_dict_rehash(vk_vm* vm, _vk_dict* dict, int32_t n);
void _vk_dict_put(vk_vm* vm, _vk_dict* dict, vk_obj k, vk_obj v);
// The ordinary store: put, then mark k and v grey.
void _vk_dict_store(vk_vm* vm, _vk_dict* dict, vk_obj k, vk_obj v);
// "(_vk_dict_get) KeyError: <key text>" when absent.
vk_obj _vk_dict_get(vk_vm* vm, _vk_dict* dict, vk_obj k);
// "(_vk_dict_del) KeyError: <key text>" when absent.
void _vk_dict_del(vk_vm* vm, _vk_dict* dict, vk_obj k);
// Advances the cursor to the next live slot and returns its index;
// "(_vk_dict_next) RuntimeError" when the dictionary is empty.
int32_t _vk_dict_next(vk_vm* vm, _vk_dict* dict);
_vk_dict* _vk_dict_alloc(vk_vm* vm);
vk_obj _vk_dict_clone(vk_vm* vm, vk_obj value);
void _vk_dict_release(_vk_dict* dict);

vk_obj vk_dict_new(vk_vm* vm);
// A new dictionary filled from n key/value pairs values[2i], values[2i+1].
vk_obj vk_dict_from(vk_vm* vm, int32_t n, const vk_obj* values);
