// Lists: growable arrays of values, and the five list methods.
#pragma once

#include <cstring>

#include "runtime/function.h"
#include "runtime/ops.h"
#include "runtime/value.h"

inline vk_obj vk_list_value(_vk_list* part) { return vk_heap_value(VK_LIST, part, 0); }

void _vk_list_grow(vk_vm* vm, _vk_list* list, int32_t n);
// Inserts v before i without the write barrier (doubling growth).
void _vk_list_place(vk_vm* vm, _vk_list* list, int32_t i, vk_obj v);
// Insert before i and mark v.
void _vk_list_insert_at(vk_vm* vm, _vk_list* list, int32_t i, vk_obj v);
// The ordinary append (marks v). The common case, room left, is inline.
void _vk_list_push(vk_vm* vm, _vk_list* list, vk_obj v);
// Replace item k and mark v; "IndexError: list assignment index out of
// range" outside 0..len-1.
void _vk_list_set(vk_vm* vm, _vk_list* list, int32_t k, vk_obj v);
// Raises "IndexError: list index out of range".
[[noreturn]] void _vk_list_index_error(vk_vm* vm);
// Item k; that IndexError outside 0..len-1.
inline vk_obj _vk_list_at(vk_vm* vm, _vk_list* list, int32_t k) {
  if (k < 0 || k >= list->len) _vk_list_index_error(vm);
  return list->items[k];
}
// The item a read of a list with a number key gives (counting a negative
// key from the end), or null when that is no list read of an item.
inline const vk_obj* _vk_list_item(const vk_obj& self, const vk_obj& key) {
  if (!self.is(VK_LIST) || !key.is(VK_NUMBER)) return nullptr;
  const _vk_list* list = self.list();
  int32_t n = vk_to_i32(key.num());
  if (n < 0) n += list->len;
  return n >= 0 && n < list->len ? &list->items[n] : nullptr;
}
// Remove and return item k, which the list holds.
inline vk_obj _vk_list_take_held(_vk_list* list, int32_t k) {
  vk_obj v = list->items[k];
  const int32_t after = list->len - k - 1;
  if (after > 0 && after <= 4) {
    // Argument lists are short: their items move without a call.
    for (int32_t i = k; i < k + after; i++) list->items[i] = list->items[i + 1];
  } else if (after > 0) {
    std::memmove(static_cast<void*>(list->items + k), list->items + k + 1,
                 static_cast<size_t>(after) * sizeof(vk_obj));
  }
  list->len--;
  return v;
}
// Remove and return item k (same failure as _vk_list_at). Inline: every
// positional parameter is taken from the front of its argument list.
inline vk_obj _vk_list_take(vk_vm* vm, _vk_list* list, int32_t k) {
  if (k < 0 || k >= list->len) _vk_list_index_error(vm);
  return _vk_list_take_held(list, k);
}
// First index whose item compares equal to v (vk_cmp), or -1.
int32_t _vk_list_search(vk_vm* vm, _vk_list* list, vk_obj v);
// A new registered list holding a copy of the items of the list value.
vk_obj _vk_list_clone(vk_vm* vm, vk_obj value);
// Appends the items of src (a list value) to list; the items the source
// held when the call began, so extending a list by itself terminates.
void _vk_list_extend(vk_vm* vm, _vk_list* list, vk_obj src);
// Frees the slots and the heap part (collector only).
void _vk_list_release(vk_vm* vm, _vk_list* list);

// An empty list that is never registered (freed by its owner).
vk_obj vk_list_raw(vk_vm* vm);
vk_obj vk_list_new(vk_vm* vm);
vk_obj vk_list_from(vk_vm* vm, int32_t n, const vk_obj* values);

// List methods (bound: the list arrives as the first argument).
vk_obj vk_append(vk_vm* vm);
vk_obj vk_pop(vk_vm* vm);
vk_obj vk_index(vk_vm* vm);
vk_obj vk_sort(vk_vm* vm);
vk_obj vk_extend(vk_vm* vm);
// Their names, in the order a read of a list tries them.
constexpr int32_t VK_LIST_METHODS = 5;
extern const vk_named_routine vk_list_methods[VK_LIST_METHODS];
