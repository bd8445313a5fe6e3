// Lists: slot storage, the primitives the runtime builds on, and the five
// list methods.
#include "runtime/list.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/ops.h"
#include "vm/call.h"
#include "vm/state.h"

void _vk_list_grow(vk_vm*, _vk_list* list, int32_t n) {
  if (n < 1) n = 1;
  list->items =
      static_cast<vk_obj*>(vk_mem_realloc(list->items, static_cast<size_t>(n) * sizeof(vk_obj)));
  list->cap = n;
  if (list->len > n) list->len = n;
}

void _vk_list_place(vk_vm* vm, _vk_list* list, int32_t i, vk_obj v) {
  if (list->len >= list->cap) {
    constexpr int32_t most = std::numeric_limits<int32_t>::max();
    if (list->len == most) vk_raise_msg(vm, "(_vk_list_place) RuntimeError: list too long");
    _vk_list_grow(vm, list, list->cap > most / 2 ? most : list->cap * 2);
  }
  if (i < list->len) {
    std::memmove(list->items + i + 1, list->items + i,
                 static_cast<size_t>(list->len - i) * sizeof(vk_obj));
  }
  if (v.tag >= VK_STRING) list->refs = 1;
  list->items[i] = v;
  list->len++;
}

void _vk_list_insert_at(vk_vm* vm, _vk_list* list, int32_t i, vk_obj v) {
  _vk_list_place(vm, list, i, v);
  vk_gc_mark(vm, v);
}

void _vk_list_push(vk_vm* vm, _vk_list* list, vk_obj v) {
  _vk_list_insert_at(vm, list, list->len, v);
}

void _vk_list_set(vk_vm* vm, _vk_list* list, int32_t k, vk_obj v) {
  if (k < 0 || k >= list->len) vk_raise_msg(vm, "(_vk_list_set) KeyError");
  if (v.tag >= VK_STRING) list->refs = 1;
  list->items[k] = v;
  vk_gc_mark(vm, v);
}

void _vk_list_key_error(vk_vm* vm) { vk_raise_msg(vm, "(_vk_list_set) KeyError"); }

int32_t _vk_list_search(vk_vm* vm, _vk_list* list, vk_obj v) {
  for (int32_t i = 0; i < list->len; i++) {
    if (vk_cmp(vm, v, list->items[i]) == 0) return i;
  }
  return -1;
}

vk_obj _vk_list_clone(vk_vm* vm, vk_obj value) {
  _vk_list* src = vk_type(vm, VK_LIST, value).list.part;
  vk_obj v = vk_list_raw(vm);
  _vk_list* copy = v.list.part;
  if (src->len > 0) {
    size_t bytes = static_cast<size_t>(src->len) * sizeof(vk_obj);
    copy->items = static_cast<vk_obj*>(vk_mem_alloc(bytes));
    std::memcpy(copy->items, src->items, bytes);
  }
  copy->len = src->len;
  copy->cap = src->len;
  copy->refs = src->refs;
  return vk_gc_adopt(vm, v);
}

void _vk_list_extend(vk_vm* vm, _vk_list* list, vk_obj src) {
  _vk_list* from = vk_type(vm, VK_LIST, src).list.part;
  // Only the items present now: extending a list by itself doubles it.
  int32_t n = from->len;
  for (int32_t i = 0; i < n; i++) {
    // Re-read the slot each time: pushing may move the source's storage.
    _vk_list_push(vm, list, from->items[i]);
  }
}

void _vk_list_release(_vk_list* list) {
  vk_mem_free(list->items);
  vk_mem_free(list);
}

vk_obj vk_list_raw(vk_vm*) {
  vk_obj v{};
  v.tag = VK_LIST;
  v.list.part = static_cast<_vk_list*>(vk_mem_alloc(sizeof(_vk_list)));
  return v;
}

vk_obj vk_list_new(vk_vm* vm) { return vk_gc_adopt(vm, vk_list_raw(vm)); }

vk_obj vk_list_from(vk_vm* vm, int32_t n, const vk_obj* values) {
  vk_obj v = vk_list_new(vm);
  _vk_list_grow(vm, v.list.part, n);
  for (int32_t i = 0; i < n; i++) _vk_list_push(vm, v.list.part, values[i]);
  return v;
}

vk_obj vk_append(vk_vm* vm) {
  vk_obj self = vk_next_typed(vm, VK_LIST);
  vk_obj v = vk_next_param(vm);
  _vk_list_push(vm, self.list.part, v);
  return vk_none;
}

vk_obj vk_pop(vk_vm* vm) {
  _vk_list* list = vk_next_typed(vm, VK_LIST).list.part;
  return _vk_list_take(vm, list, list->len - 1);
}

vk_obj vk_index(vk_vm* vm) {
  vk_obj self = vk_next_typed(vm, VK_LIST);
  vk_obj v = vk_next_param(vm);
  int32_t i = _vk_list_search(vm, self.list.part, v);
  if (i < 0) vk_raise_msg(vm, "(vk_index) ValueError: list.index(x): x not in list");
  return vk_num(i);
}

namespace {

// qsort's callback has no room for the state; vk_sort sets it first.
vk_vm* vk_sort_vm = nullptr;

int _vk_sort_order(const void* a, const void* b) {
  return vk_cmp(vk_sort_vm, *static_cast<const vk_obj*>(a), *static_cast<const vk_obj*>(b));
}

}  // namespace

vk_obj vk_sort(vk_vm* vm) {
  _vk_list* list = vk_next_typed(vm, VK_LIST).list.part;
  if (list->len > 1) {
    vk_sort_vm = vm;
    std::qsort(list->items, static_cast<size_t>(list->len), sizeof(vk_obj), _vk_sort_order);
  }
  return vk_none;
}

vk_obj vk_extend(vk_vm* vm) {
  vk_obj self = vk_next_typed(vm, VK_LIST);
  vk_obj other = vk_next_param(vm);
  if (other.tag != VK_LIST) vk_raise_msg(vm, "(vk_extend) TypeError: unexpected type");
  _vk_list_extend(vm, self.list.part, other);
  return vk_none;
}
