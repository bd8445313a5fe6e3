// Dictionaries: the hash function, the open-addressing table with deletion
// marks, its growth and cleaning rules, and the iteration cursor. The slot
// order these rules produce is the iteration order scripts see.
#include "runtime/dict.h"

#include <cstdint>
#include <cstring>

#include "runtime/access.h"
#include "runtime/gc.h"
#include "runtime/lookup.h"
#include "runtime/ops.h"
#include "runtime/pool.h"
#include "runtime/string.h"
#include "vm/call.h"
#include "vm/state.h"

namespace {

int32_t vk_hash_address(const void* address) {
  uintptr_t bits = reinterpret_cast<uintptr_t>(address);
  return _vk_hash_bytes(&bits, sizeof bits);
}

}  // namespace

int32_t _vk_hash_value(vk_vm* vm, const vk_obj& v) {
  switch (v.tag) {
    case VK_NONE: return 0;
    case VK_NUMBER: return _vk_hash_bytes(&v.number, sizeof v.number);
    case VK_STRING: return _vk_hash_bytes(v.string.text, v.string.len);
    case VK_DICT: return vk_hash_address(v.dict.part);
    case VK_FNC: return vk_hash_address(v.fnc.part);
    case VK_DATA: return vk_hash_address(v.data.ptr);
    case VK_LIST: {
      // Nested lists count by identity, so a list holding itself hashes.
      _vk_list* list = v.list.part;
      uint32_t h = static_cast<uint32_t>(list->len);
      for (int32_t i = 0; i < list->len; i++) {
        vk_obj item = list->items[i];
        int32_t part = item.tag == VK_LIST ? vk_hash_address(item.list.part) : vk_hash(vm, item);
        h += static_cast<uint32_t>(part);
      }
      return static_cast<int32_t>(h);
    }
    default: vk_raise_msg(vm, "(vk_hash) TypeError: value unhashable");
  }
}

void _vk_dict_hash_set(vk_vm* vm, _vk_dict* dict, int32_t h, vk_obj k, vk_obj v) {
  const int64_t start = h & dict->mask;
  for (int64_t i = start; i < start + dict->cap; i++) {
    _vk_item& item = dict->items[i & dict->mask];
    if (item.state == 1) continue;
    if (item.state == 0) dict->filled++;
    vk_note_hook_key(vm, k);
    item.state = 1;
    item.hash = h;
    item.key = k;
    item.value = v;
    dict->len++;
    return;
  }
  vk_raise_msg(vm, "(_vk_dict_hash_set) RuntimeError: ?");
}

void _vk_dict_rehash(vk_vm* vm, _vk_dict* dict, int32_t n) {
  if (n < 8) n = 8;
  _vk_item* old = dict->items;
  const int32_t old_cap = dict->cap;
  dict->items = static_cast<_vk_item*>(vk_part_alloc(static_cast<size_t>(n) * sizeof(_vk_item)));
  dict->cap = n;
  dict->mask = n - 1;
  dict->len = 0;
  dict->filled = 0;
  // Old slot order and stored hashes: keys are not hashed again.
  for (int32_t i = 0; i < old_cap; i++) {
    if (old[i].state == 1) _vk_dict_hash_set(vm, dict, old[i].hash, old[i].key, old[i].value);
  }
  vk_part_free(old, static_cast<size_t>(old_cap) * sizeof(_vk_item));
}

void _vk_dict_put(vk_vm* vm, _vk_dict* dict, vk_obj k, vk_obj v) {
  const int32_t h = vk_hash(vm, k);
  const int32_t slot = _vk_dict_probe(vm, dict, h, k);
  if (slot >= 0) {
    dict->items[slot].value = v;
    return;
  }
  const int64_t cap = dict->cap;
  if (dict->len >= cap / 2) {
    _vk_dict_rehash(vm, dict, static_cast<int32_t>(cap * 2));
  } else if (dict->filled >= 3 * cap / 4) {
    // Same size: drops the deletion marks.
    _vk_dict_rehash(vm, dict, dict->cap);
  }
  _vk_dict_hash_set(vm, dict, h, k, v);
}

void _vk_dict_store(vk_vm* vm, _vk_dict* dict, vk_obj k, vk_obj v) {
  _vk_dict_put(vm, dict, k, v);
  vk_gc_mark(vm, k);
  vk_gc_mark(vm, v);
}

void _vk_note_hook_name(vk_vm* vm, const vk_obj& key) {
  static constexpr const vk_hook* hooks[] = {&VK_HOOK_GET, &VK_HOOK_SET, &VK_HOOK_NEW,
                                             &VK_HOOK_CALL, &VK_HOOK_INIT};
  for (const vk_hook* hook : hooks) {
    if (key.string.len == hook->len &&
        std::memcmp(key.string.text, hook->name, static_cast<size_t>(hook->len)) == 0) {
      vm->hooks_stored |= hook->bit;
    }
  }
}

namespace {

[[noreturn]] void vk_key_error(vk_vm* vm, const char* prefix, vk_obj k) {
  vk_raise(vm, vk_add(vm, vk_str_lit(prefix), vk_text(vm, k)));
}

}  // namespace

vk_obj _vk_dict_get(vk_vm* vm, _vk_dict* dict, vk_obj k) {
  const int32_t slot = _vk_dict_slot(vm, dict, k);
  if (slot < 0) vk_key_error(vm, "(_vk_dict_get) KeyError: ", k);
  return dict->items[slot].value;
}

void _vk_dict_del(vk_vm* vm, _vk_dict* dict, vk_obj k) {
  const int32_t slot = _vk_dict_slot(vm, dict, k);
  if (slot < 0) vk_key_error(vm, "(_vk_dict_del) KeyError: ", k);
  dict->items[slot].state = -1;
  dict->len--;
}

int32_t _vk_dict_next(vk_vm* vm, _vk_dict* dict) {
  if (dict->len == 0) vk_raise_msg(vm, "(_vk_dict_next) RuntimeError");
  do {
    dict->cursor = (dict->cursor + 1) & dict->mask;
  } while (dict->items[dict->cursor].state != 1);
  return dict->cursor;
}

_vk_dict* _vk_dict_alloc(vk_vm*) { return static_cast<_vk_dict*>(vk_part_alloc(sizeof(_vk_dict))); }

vk_obj _vk_dict_clone(vk_vm* vm, vk_obj value) {
  const _vk_dict* src = vk_type(vm, VK_DICT, value).dict.part;
  _vk_dict* copy = _vk_dict_alloc(vm);
  *copy = *src;
  copy->mark = 0;
  copy->items = nullptr;
  if (src->cap > 0) {
    size_t bytes = static_cast<size_t>(src->cap) * sizeof(_vk_item);
    copy->items = static_cast<_vk_item*>(vk_part_alloc(bytes));
    std::memcpy(copy->items, src->items, bytes);
  }
  vk_obj v{};
  v.tag = VK_DICT;
  v.dict.part = copy;
  v.dict.kind = VK_DICT_PLAIN;
  return vk_gc_adopt(vm, v);
}

void _vk_dict_release(_vk_dict* dict) {
  vk_part_free(dict->items, static_cast<size_t>(dict->cap) * sizeof(_vk_item));
  vk_part_free(dict, sizeof(_vk_dict));
}

vk_obj vk_dict_new(vk_vm* vm) {
  vk_obj v{};
  v.tag = VK_DICT;
  v.dict.part = _vk_dict_alloc(vm);
  v.dict.kind = VK_DICT_PLAIN;
  return vk_gc_adopt(vm, v);
}

vk_obj vk_dict_from(vk_vm* vm, int32_t n, const vk_obj* values) {
  vk_obj v = vk_dict_new(vm);
  for (int32_t i = 0; i < n; i++) vk_set(vm, v, values[2 * i], values[2 * i + 1]);
  return v;
}
