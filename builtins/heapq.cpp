// Module heapq: Python's heap functions over a list whose item 0 is the
// smallest, ordered as `<` orders values (vk_cmp). The sifts make Python's
// comparisons in Python's order, so a heap holds its items where Python's
// would, ties included. Every move is a swap: a comparison that raises (a
// stop) leaves the list holding each of its items once. merge is left out:
// Python's returns an iterator, which velkor does not have.
#include <cmath>
#include <cstdint>

#include "builtins/arguments.h"
#include "builtins/modules.h"
#include "runtime/access.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

namespace {

constexpr const char* NOT_LIST = "(heapq.%s) TypeError: %s() argument%s must be list, not %s";
constexpr const char* EMPTY = "(heapq.%s) IndexError: index out of range";
constexpr const char* NOT_ITERABLE = "(heapq.%s) TypeError: '%s' object is not iterable";
constexpr const char* COUNT_NOT_ORDERED =
    "(heapq.%s) TypeError: '>=' not supported between instances of '%s' and 'int'";
constexpr const char* COUNT_NOT_SLICE =
    "(heapq.%s) TypeError: slice indices must be integers or None or have an __index__ method";
constexpr const char* COUNT_NOT_INTEGER =
    "(heapq.%s) TypeError: 'float' object cannot be interpreted as an integer";

// Python's sifts over positions [0, end) of a heap whose order is
// less(i, j), "the item at i sorts before the item at j", with
// swap(i, j) exchanging two items. Each comparison is charged as an item.
//
// _siftdown: the item at pos moves up towards start while it sorts before
// its parent.
template <class Less, class Swap>
void sift_down(vk_work_meter& work, int64_t start, int64_t pos, Less less, Swap swap) {
  while (pos > start) {
    const int64_t parent = (pos - 1) >> 1;
    work.items(1);
    if (!less(pos, parent)) break;
    swap(pos, parent);
    pos = parent;
  }
}

// _siftup: the smaller child moves up until pos is a leaf, then the item
// that was at pos sifts down to its place from there.
template <class Less, class Swap>
void sift_up(vk_work_meter& work, int64_t end, int64_t pos, Less less, Swap swap) {
  const int64_t start = pos;
  const int64_t limit = end >> 1;
  while (pos < limit) {
    int64_t child = 2 * pos + 1;
    if (child + 1 < end) {
      work.items(1);
      if (!less(child, child + 1)) child++;
    }
    swap(child, pos);
    pos = child;
  }
  sift_down(work, start, pos, less, swap);
}

// A list taken as a heap, ordered as `<` orders its items.
struct list_heap {
  vk_vm* vm;
  _vk_list* list;
  vk_work_meter work;

  list_heap(vk_vm* vm, const vk_obj& heap) : vm(vm), list(heap.list()), work(vm) {}

  bool less(int64_t i, int64_t j) const {
    return vk_cmp(vm, list->items[i], list->items[j]) < 0;
  }
  void swap(int64_t i, int64_t j) const {
    const vk_obj item = list->items[i];
    _vk_list_set(vm, list, static_cast<int32_t>(i), list->items[j]);
    _vk_list_set(vm, list, static_cast<int32_t>(j), item);
  }
  void down(int64_t pos) {
    sift_down(
        work, 0, pos, [this](int64_t i, int64_t j) { return less(i, j); },
        [this](int64_t i, int64_t j) { swap(i, j); });
    work.charge();
  }
  void up(int64_t pos) {
    sift_up(
        work, list->len, pos, [this](int64_t i, int64_t j) { return less(i, j); },
        [this](int64_t i, int64_t j) { swap(i, j); });
    work.charge();
  }
};

// The heap argument: a list, as Python demands; `which` is " 1" for a
// function of more arguments, as Python's message numbers it (and names
// None itself, not its type).
vk_obj heap_arg(vk_vm* vm, const char* who, const char* which) {
  const vk_obj heap = vk_next_param(vm);
  if (heap.is(VK_LIST)) return heap;
  const char* type = heap.is(VK_NONE) ? "None" : vk_python_type(heap);
  vk_raise_text(vm, vk_format(vm, NOT_LIST, who, who, which, type));
}

vk_obj heapq_heappush(vk_vm* vm) {
  vk_args_at_most(vm, "heapq.heappush", 2);
  const vk_obj heap = heap_arg(vm, "heappush", " 1");
  const vk_obj item = vk_next_param(vm);
  _vk_list_push(vm, heap.list(), item);
  list_heap(vm, heap).down(heap.list()->len - 1);
  return vk_none;
}

vk_obj heapq_heappop(vk_vm* vm) {
  vk_args_at_most(vm, "heapq.heappop", 1);
  const vk_obj heap = heap_arg(vm, "heappop", "");
  _vk_list* list = heap.list();
  if (list->len == 0) vk_raise_text(vm, vk_format(vm, EMPTY, "heappop"));
  const vk_obj last = _vk_list_take(vm, list, list->len - 1);
  if (list->len == 0) return last;
  // Nothing registers while the sift runs, so the item stays whole.
  const vk_obj top = list->items[0];
  _vk_list_set(vm, list, 0, last);
  list_heap(vm, heap).up(0);
  return top;
}

// The item at the top replaced by item and sifted to its place; the old
// top is returned.
vk_obj replace_top(vk_vm* vm, const vk_obj& heap, const vk_obj& item) {
  _vk_list* list = heap.list();
  const vk_obj top = list->items[0];
  _vk_list_set(vm, list, 0, item);
  list_heap(vm, heap).up(0);
  return top;
}

vk_obj heapq_heapreplace(vk_vm* vm) {
  vk_args_at_most(vm, "heapq.heapreplace", 2);
  const vk_obj heap = heap_arg(vm, "heapreplace", " 1");
  const vk_obj item = vk_next_param(vm);
  if (heap.list()->len == 0) vk_raise_text(vm, vk_format(vm, EMPTY, "heapreplace"));
  return replace_top(vm, heap, item);
}

vk_obj heapq_heappushpop(vk_vm* vm) {
  vk_args_at_most(vm, "heapq.heappushpop", 2);
  const vk_obj heap = heap_arg(vm, "heappushpop", " 1");
  const vk_obj item = vk_next_param(vm);
  _vk_list* list = heap.list();
  if (list->len == 0 || !(vk_cmp(vm, list->items[0], item) < 0)) return item;
  return replace_top(vm, heap, item);
}

vk_obj heapq_heapify(vk_vm* vm) {
  vk_args_at_most(vm, "heapq.heapify", 1);
  const vk_obj heap = heap_arg(vm, "heapify", "");
  list_heap h(vm, heap);
  for (int64_t i = (heap.list()->len >> 1) - 1; i >= 0; i--) h.up(i);
  return vk_none;
}

// The items of an iterable as a list: a list itself, else what a for loop
// over it gives, in a new list pinned by the caller.
vk_obj items_of(vk_vm* vm, const char* who, const vk_obj& iterable) {
  if (iterable.is(VK_LIST)) return iterable;
  if (!iterable.is(VK_STRING) && !iterable.is(VK_DICT)) {
    vk_raise_text(vm, vk_format(vm, NOT_ITERABLE, who, vk_python_type(iterable)));
  }
  const vk_obj items = vk_list_new(vm);
  vk_pin keep(vm, items);
  vk_work_meter work(vm);
  vk_obj counter = vk_num(0);
  vk_obj item;
  while (vk_iter(vm, iterable, &counter, &item)) {
    _vk_list_push(vm, items.list(), item);
    work.items(1);
  }
  work.charge();
  return items;
}

// How many items to take: Python's n, checked as its nsmallest and
// nlargest meet it (against the size first, then as a range bound).
int64_t count_arg(vk_vm* vm, const char* who, const vk_obj& n, int64_t size) {
  if (!n.is(VK_NUMBER)) vk_raise_text(vm, vk_format(vm, COUNT_NOT_ORDERED, who, vk_python_type(n)));
  const double count = n.num();
  if (std::isfinite(count) && std::trunc(count) == count) {
    if (count <= 0) return 0;
    return count < static_cast<double>(size) ? static_cast<int64_t>(count) : size;
  }
  vk_raise_text(vm, vk_format(vm, count >= static_cast<double>(size) ? COUNT_NOT_SLICE : COUNT_NOT_INTEGER,
                         who));
}

// Positions of the items a selection holds, in memory the cap counts,
// freed however the selection ends.
struct positions {
  vk_vm* vm;
  size_t bytes;
  int64_t* at;
  positions(vk_vm* vm, int64_t n)
      : vm(vm),
        bytes(static_cast<size_t>(n) * sizeof(int64_t)),
        at(static_cast<int64_t*>(vk_mem_alloc(vm, bytes))) {}
  ~positions() { vk_mem_free(vm, at, bytes); }
  positions(const positions&) = delete;
  positions& operator=(const positions&) = delete;
};

// nsmallest and nlargest: the first n items of the iterable in the order
// of a stable sort (descending for nlargest), as Python's results are.
// Item i comes before item j when it sorts before it, or when the two
// compare equal and i < j, the decoration Python gives its items; a heap
// of the n positions taken so far, its latest at the top, admits each
// later item that comes before that top, and is sorted in place at the
// end.
vk_obj first_in_order(vk_vm* vm, const char* who, bool largest) {
  const vk_obj n = vk_next_param(vm);
  const vk_obj iterable = vk_next_param(vm);
  vk_pin keep_iterable(vm, iterable);
  const vk_obj items = items_of(vm, who, iterable);
  vk_pin keep_items(vm, items);
  const _vk_list* list = items.list();
  const int64_t size = list->len;
  const int64_t k = count_arg(vm, who, n, size);
  const vk_obj result = vk_list_new(vm);
  if (k <= 0) return result;
  vk_pin keep_result(vm, result);
  positions taken(vm, k);
  int64_t* at = taken.at;
  const auto before = [&](int64_t i, int64_t j) {
    const int32_t c = vk_cmp(vm, list->items[i], list->items[j]);
    if (c != 0) return largest ? c > 0 : c < 0;
    return i < j;
  };
  // The heap's order puts the position that comes last at the top.
  const auto later = [&](int64_t x, int64_t y) { return before(at[y], at[x]); };
  const auto swap = [&](int64_t x, int64_t y) {
    const int64_t t = at[x];
    at[x] = at[y];
    at[y] = t;
  };
  vk_work_meter work(vm);
  for (int64_t i = 0; i < k; i++) at[i] = i;
  for (int64_t i = (k >> 1) - 1; i >= 0; i--) sift_up(work, k, i, later, swap);
  for (int64_t i = k; i < size; i++) {
    work.items(1);
    if (!before(i, at[0])) continue;
    at[0] = i;
    sift_up(work, k, 0, later, swap);
  }
  for (int64_t end = k - 1; end > 0; end--) {
    swap(0, end);
    sift_up(work, end, 0, later, swap);
  }
  work.charge();
  _vk_list_grow(vm, result.list(), static_cast<int32_t>(k));
  for (int64_t i = 0; i < k; i++) _vk_list_push(vm, result.list(), list->items[at[i]]);
  vk_charge_items(vm, k);
  return result;
}

vk_obj heapq_nsmallest(vk_vm* vm) {
  vk_args_at_most(vm, "heapq.nsmallest", 2);
  return first_in_order(vm, "nsmallest", false);
}

vk_obj heapq_nlargest(vk_vm* vm) {
  vk_args_at_most(vm, "heapq.nlargest", 2);
  return first_in_order(vm, "nlargest", true);
}

const vk_named_routine heapq_functions[] = {
    {"heappush", heapq_heappush},       {"heappop", heapq_heappop},
    {"heapify", heapq_heapify},         {"heapreplace", heapq_heapreplace},
    {"heappushpop", heapq_heappushpop}, {"nlargest", heapq_nlargest},
    {"nsmallest", heapq_nsmallest},
};

}  // namespace

const vk_native_module vk_heapq_module = {"heapq", heapq_functions, {}};
