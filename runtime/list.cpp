// Lists: slot storage, the primitives the runtime builds on, and the five
// list methods.
#include "runtime/list.h"

#include <bit>
#include <cstring>
#include <limits>

#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/state.h"

void _vk_list_grow(vk_vm* vm, _vk_list* list, int32_t n) {
  if (n < 1) n = 1;
  list->items = static_cast<vk_obj*>(vk_mem_realloc(vm, list->items,
                                                    static_cast<size_t>(list->cap) * sizeof(vk_obj),
                                                    static_cast<size_t>(n) * sizeof(vk_obj)));
  list->cap = n;
  if (list->len > n) list->len = n;
}

void _vk_list_place(vk_vm* vm, _vk_list* list, int32_t i, vk_obj v) {
  if (list->len >= list->cap) {
    constexpr int32_t most = std::numeric_limits<int32_t>::max();
    if (list->len == most) vk_raise_error(vm, VK_E_LIST_TOO_LONG);
    _vk_list_grow(vm, list, list->cap > most / 2 ? most : list->cap * 2);
  }
  if (i < list->len) {
    std::memmove(static_cast<void*>(list->items + i + 1), list->items + i,
                 static_cast<size_t>(list->len - i) * sizeof(vk_obj));
  }
  if (v.hi & VK_HEAP) list->refs = 1;
  list->items[i] = v;
  list->len++;
}

void _vk_list_insert_at(vk_vm* vm, _vk_list* list, int32_t i, vk_obj v) {
  _vk_list_place(vm, list, i, v);
  vk_gc_mark(vm, v);
}

void _vk_list_push(vk_vm* vm, _vk_list* list, vk_obj v) {
  if (list->len < list->cap) {
    if (v.hi & VK_HEAP) {
      list->refs = 1;
      vk_gc_mark(vm, v);
    }
    list->items[list->len++] = v;
    return;
  }
  _vk_list_insert_at(vm, list, list->len, v);
}

void _vk_list_set(vk_vm* vm, _vk_list* list, int32_t k, vk_obj v) {
  if (k < 0 || k >= list->len) vk_raise_error(vm, VK_E_LIST_ASSIGNMENT_INDEX);
  if (v.hi & VK_HEAP) list->refs = 1;
  list->items[k] = v;
  vk_gc_mark(vm, v);
}

void _vk_list_index_error(vk_vm* vm) { vk_raise_error(vm, VK_E_LIST_INDEX); }

int32_t _vk_list_search(vk_vm* vm, _vk_list* list, vk_obj v) {
  vk_work_meter work(vm);
  int32_t i = 0;
  while (i < list->len && vk_cmp(vm, v, list->items[i]) != 0) {
    work.items(1);
    i++;
  }
  work.charge();
  return i < list->len ? i : -1;
}

vk_obj _vk_list_clone(vk_vm* vm, vk_obj value) {
  _vk_list* src = vk_type(vm, VK_LIST, value).list();
  // Registered empty, then filled and made grey, so that the collector
  // scans the copy for its items; an allocation that raises, or a stop
  // between the pieces of the copy, leaves only an empty list behind (the
  // slots are counted as its own before they are filled, so it frees them).
  vk_obj v = vk_list_new(vm);
  _vk_list* copy = v.list();
  const int32_t n = src->len;
  if (n > 0) {
    copy->items = static_cast<vk_obj*>(vk_mem_alloc(vm, static_cast<size_t>(n) * sizeof(vk_obj)));
    copy->cap = n;
  }
  vk_in_pieces<VK_ITEM_BYTES>(vm, n, [&](int64_t at, int64_t len) {
    std::memcpy(static_cast<void*>(copy->items + at), src->items + at,
                static_cast<size_t>(len) * sizeof(vk_obj));
  });
  copy->len = n;
  copy->refs = src->refs;
  if (copy->refs) _vk_gc_push_grey(vm, &copy->h);
  return v;
}

void _vk_list_extend(vk_vm* vm, _vk_list* list, vk_obj src) {
  _vk_list* from = vk_type(vm, VK_LIST, src).list();
  // Only the items present now: extending a list by itself doubles it.
  int32_t n = from->len;
  vk_in_pieces<VK_ITEM_BYTES>(vm, n, [&](int64_t at, int64_t len) {
    // Re-read the slot each time: pushing may move the source's storage.
    for (int64_t i = at; i < at + len; i++) _vk_list_push(vm, list, from->items[i]);
  });
}

void _vk_list_release(vk_vm* vm, _vk_list* list) {
  vk_mem_free(vm, list->items, static_cast<size_t>(list->cap) * sizeof(vk_obj));
  vk_mem_free(vm, list, sizeof(_vk_list));
}

vk_obj vk_list_raw(vk_vm* vm) {
  auto* part = static_cast<_vk_list*>(vk_mem_alloc(vm, sizeof(_vk_list)));
  part->h.type = VK_LIST;
  return vk_list_value(part);
}

vk_obj vk_list_new(vk_vm* vm) { return vk_gc_adopt(vm, vk_list_raw(vm)); }

vk_obj vk_list_from(vk_vm* vm, int32_t n, const vk_obj* values) {
  vk_obj v = vk_list_new(vm);
  _vk_list* list = v.list();
  _vk_list_grow(vm, list, n);
  // The new list is marked: its items are, too (runtime/gc.h).
  uint64_t heap = 0;
  vk_in_pieces<VK_ITEM_BYTES>(vm, n, [&](int64_t at, int64_t len) {
    for (int64_t i = at; i < at + len; i++) {
      list->items[i] = values[i];
      heap |= values[i].hi;
      vk_gc_mark(vm, values[i]);
    }
  });
  list->len = n;
  list->refs = (heap & VK_HEAP) ? 1 : 0;
  return v;
}

vk_obj vk_append(vk_vm* vm) {
  vk_obj self = vk_next_typed(vm, VK_LIST);
  vk_obj v = vk_next_param(vm);
  _vk_list_push(vm, self.list(), v);
  return vk_none;
}

vk_obj vk_pop(vk_vm* vm) {
  _vk_list* list = vk_next_typed(vm, VK_LIST).list();
  if (list->len == 0) [[unlikely]] vk_raise_error(vm, VK_E_POP_EMPTY);
  return _vk_list_take_held(list, list->len - 1);
}

vk_obj vk_index(vk_vm* vm) {
  vk_obj self = vk_next_typed(vm, VK_LIST);
  vk_obj v = vk_next_param(vm);
  int32_t i = _vk_list_search(vm, self.list(), v);
  if (i < 0) vk_raise_msg(vm, "ValueError: list.index(x): x not in list");
  return vk_num(i);
}

namespace {

// The order vk_cmp gives, with numbers compared in place.
inline bool sorts_after(vk_vm* vm, const vk_obj& a, const vk_obj& b) {
  if (a.is(VK_NUMBER) && b.is(VK_NUMBER)) return a.num() - b.num() > 0;
  return vk_cmp(vm, a, b) > 0;
}

// The top-down merge sort of the platform's array sort, step for step:
// halves of n / 2 and n - n / 2 items, and a merge that takes from the left
// half unless its item sorts after the right one. Stable; and because the
// comparisons are the very ones that sort makes, items that vk_cmp cannot
// order consistently (a NaN equals every number) end where they always did.
// A merge writes b only once it is complete, so a stop between merges
// leaves b holding each of its items once.
inline void merge_halves(vk_vm* vm, vk_obj* b, size_t n, size_t n1, vk_obj* tmp) {
  const vk_obj* b1 = b;
  const vk_obj* b2 = b + n1;
  const vk_obj* end1 = b2;
  const vk_obj* end2 = b + n;
  vk_obj* out = tmp;
  while (b1 < end1 && b2 < end2) *out++ = sorts_after(vm, *b1, *b2) ? *b2++ : *b1++;
  if (b1 < end1)
    std::memcpy(static_cast<void*>(out), b1, static_cast<size_t>(end1 - b1) * sizeof(vk_obj));
  std::memcpy(static_cast<void*>(b), tmp, static_cast<size_t>(b2 - b) * sizeof(vk_obj));
}

void merge_sort(vk_vm* vm, vk_obj* b, size_t n, vk_obj* tmp) {
  if (n <= 1) return;
  const size_t n1 = n / 2;
  merge_sort(vm, b, n1, tmp);
  merge_sort(vm, b + n1, n - n1, tmp);
  merge_halves(vm, b, n, n1, tmp);
}

// Sorts of fewer items than this are charged as a whole.
constexpr size_t SORT_PIECE = VK_WORK_PIECE / VK_ITEM_BYTES;

// The items a sort of n items moves, each merge moving the items it
// merges: n * k + n - 2^k for k = ceil(log2 n).
int64_t sort_moves(size_t n) {
  if (n <= 1) return 0;
  const auto k = static_cast<int64_t>(std::bit_width(n - 1));
  return static_cast<int64_t>(n) * (k + 1) - (int64_t{1} << k);
}

// merge_sort, split the same way, with each merge of many items charged
// before it is made and each small sort once it is done.
void sort_charged(vk_vm* vm, vk_obj* b, size_t n, vk_obj* tmp) {
  if (n < SORT_PIECE) {
    merge_sort(vm, b, n, tmp);
    vk_charge_items(vm, sort_moves(n));
    return;
  }
  const size_t n1 = n / 2;
  sort_charged(vm, b, n1, tmp);
  sort_charged(vm, b + n1, n - n1, tmp);
  vk_charge_items(vm, static_cast<int64_t>(n));
  merge_halves(vm, b, n, n1, tmp);
}

}  // namespace

vk_obj vk_sort(vk_vm* vm) {
  _vk_list* list = vk_next_typed(vm, VK_LIST).list();
  if (list->len > 1) {
    const size_t n = static_cast<size_t>(list->len);
    // Freed on the way out whether or not a comparison raises.
    struct buffer {
      vk_vm* vm;
      size_t bytes;
      vk_obj* items;
      ~buffer() { vk_mem_free(vm, items, bytes); }
    } tmp{vm, n * sizeof(vk_obj), static_cast<vk_obj*>(vk_mem_alloc(vm, n * sizeof(vk_obj)))};
    sort_charged(vm, list->items, n, tmp.items);
  }
  return vk_none;
}

vk_obj vk_extend(vk_vm* vm) {
  vk_obj self = vk_next_typed(vm, VK_LIST);
  vk_obj other = vk_next_param(vm);
  if (!other.is(VK_LIST)) vk_raise_error(vm, VK_E_UNEXPECTED_TYPE);
  _vk_list_extend(vm, self.list(), other);
  return vk_none;
}

constexpr vk_named_routine vk_list_methods[VK_LIST_METHODS] = {
    {"append", vk_append}, {"pop", vk_pop},       {"index", vk_index},
    {"sort", vk_sort},     {"extend", vk_extend},
};
static_assert(vk_rows_filled(vk_list_methods));
