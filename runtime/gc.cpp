// The incremental tri-colour collector: marking through the grey stack,
// sweeping the list of registered parts, pacing by the bytes allocated.
#include "runtime/gc.h"

#include <cstddef>
#include <cstring>

#include "runtime/ahead.h"
#include "runtime/dict.h"
#include "runtime/list.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

#ifdef VK_GC_CHECKS
#include <cstdio>
#include <cstdlib>
#endif

namespace {

// Pacing (VK_GC_MIN_DEBT): the work of a cycle, which is proportional to
// the live heap, is spread over as many bytes of allocation. Everything made
// during a cycle survives its end, so what was live after a collection is
// the heap then less what the cycle had made.

#ifdef VK_GC_STRESS
// Collect as soon as marking has caught up after a handful of
// registrations, so that a value held only by native code across a
// registration is freed, and caught, early.
constexpr int32_t VK_GC_STRESS_PERIOD = 16;
#endif

// Slots of the register file worth scanning. Every slot at or above
// vm->reg_top is None: vk_frame raises reg_top to the end of the 256
// registers the new frame can address before anything is stored, and no
// instruction reaches past R[255] of its own frame. Slots at or above the
// top frame's R[256] cannot be read by any running frame (windows stack
// upwards), so what is left there by popped or abandoned frames is
// dropped here and reg_top comes down to that point.
int32_t live_registers(vk_vm* vm) {
  int32_t reach = 0;
  if (vm->depth > 0) {
    const vk_callframe& top = vm->frames[vm->depth];
    reach = static_cast<int32_t>(top.regs - vm->regs) + 256;
  }
  for (int32_t i = reach; i < vm->reg_top; i++) vm->regs[i] = vk_none;
  if (reach < vm->reg_top) vm->reg_top = reach;
  return vm->reg_top;
}

// How far ahead of a scan or the sweep values and parts are fetched.
constexpr int64_t VK_GC_AHEAD = 64;

// Starts fetching the part of v, if it has one (anything else fetches
// nothing of use, and harmlessly).
inline void fetch(const vk_obj& v) { __builtin_prefetch(v.pointer(), 1); }

void mark_all(vk_vm* vm, const vk_obj* values, int32_t n) {
  for (int32_t i = 0; i < n; i++) vk_gc_mark(vm, values[i]);
}

// vk_gc_mark of every item; returns 0 when none is a heap value.
int32_t mark_items(vk_vm* vm, const vk_obj* items, int32_t len) {
  uint64_t heap = 0;
  vk_walk_ahead<VK_GC_AHEAD>(
      len, [&](int64_t i) { fetch(items[i]); },
      [&](int64_t i) {
        heap |= items[i].hi;
        vk_gc_mark(vm, items[i]);
      });
  return (heap & VK_HEAP) ? 1 : 0;
}

void drain(vk_vm* vm) {
  while (vm->gc_grey_len > 0) _vk_gcinc(vm);
}

// Walks the part array in order, keeping the marked parts packed at its
// front (release hooks register nothing).
void sweep(vk_vm* vm) {
  vm->hashed_slice = vk_none;
  const uint32_t epoch = vm->gc_epoch;
  vk_gcobj** parts = vm->gc_parts;
  const int64_t n = vm->gc_live;
  int64_t kept = 0;
  vk_walk_ahead<VK_GC_AHEAD>(
      n, [&](int64_t i) { __builtin_prefetch(parts[i], 1); },
      [&](int64_t i) {
        vk_gcobj* o = parts[i];
        if (o->mark == epoch) {
          parts[kept++] = o;
        } else {
          vk_delete(vm, o);
        }
      });
}

// The next cycle's number. Marks only ever equal a number in use: when the
// count wraps, every mark is cleared first.
void next_epoch(vk_vm* vm) {
  if (++vm->gc_epoch == 0) {
    for (int64_t i = 0; i < vm->gc_live; i++) vm->gc_parts[i]->mark = 0;
    vm->gc_epoch = 1;
  }
}

// The grey stack and the part array are the collector's own memory,
// outside the heap and its cap: marking cannot stop half way, and a
// registration cannot fail once its part is made.
template <typename N>
void grow_parts(vk_gcobj**& parts, N& cap, N first) {
  const N grown = cap ? cap * 2 : first;
  parts = static_cast<vk_gcobj**>(vk_mem_realloc(nullptr, parts,
                                                 static_cast<size_t>(cap) * sizeof(vk_gcobj*),
                                                 static_cast<size_t>(grown) * sizeof(vk_gcobj*)));
  cap = grown;
}

template <typename N>
void free_parts(vk_gcobj**& parts, N& cap) {
  vk_mem_free(nullptr, parts, static_cast<size_t>(cap) * sizeof(vk_gcobj*));
  parts = nullptr;
  cap = 0;
}

}  // namespace

void vk_gc_open(vk_vm* vm) {
  vm->gc_parts = nullptr;
  vm->gc_parts_cap = 0;
  vm->gc_grey = nullptr;
  vm->gc_grey_len = 0;
  vm->gc_grey_cap = 0;
  vm->gc_epoch = 1;
  vm->gc_steps = 0;
  vm->gc_debt = 0;
  vm->gc_threshold = VK_GC_MIN_DEBT;
  vm->gc_marking = false;
}

void vk_gc_close(vk_vm* vm) {
  free_parts(vm->gc_parts, vm->gc_parts_cap);
  free_parts(vm->gc_grey, vm->gc_grey_cap);
  vm->gc_grey_len = 0;
}

void _vk_gc_push_grey(vk_vm* vm, vk_gcobj* o) {
  if (vm->gc_grey_len == vm->gc_grey_cap) grow_parts(vm->gc_grey, vm->gc_grey_cap, 1024);
  vm->gc_grey[vm->gc_grey_len++] = o;
}

void vk_gc_scan(vk_vm* vm, vk_gcobj* o) {
  switch (o->type) {
    case VK_LIST: {
      auto* list = reinterpret_cast<_vk_list*>(o);
      if (list->refs) list->refs = mark_items(vm, list->items, list->len);
      break;
    }
    case VK_DICT: {
      // Entries in their order; a deleted one holds no heap value.
      auto* dict = reinterpret_cast<_vk_dict*>(o);
      const _vk_entry* e = dict->entries;
      vk_walk_ahead<VK_GC_AHEAD>(
          dict->used,
          [&](int64_t i) {
            fetch(e[i].key);
            fetch(e[i].value);
          },
          [&](int64_t i) {
            vk_gc_mark(vm, e[i].key);
            vk_gc_mark(vm, e[i].value);
          });
      vk_gc_mark(vm, dict->meta);
      break;
    }
    case VK_FNC: {
      auto* f = reinterpret_cast<_vk_fnc*>(o);
      vk_gc_mark(vm, f->self);
      vk_gc_mark(vm, f->globals);
      vk_gc_mark(vm, f->code);
      break;
    }
    default: break;
  }
}

void _vk_gcinc(vk_vm* vm) {
  // The newest grey first: marking goes depth-first without recursion.
  if (vm->gc_grey_len > 0) vk_gc_scan(vm, vm->gc_grey[--vm->gc_grey_len]);
}

namespace {

// Every root but the registers, listed once.
void mark_held_roots(vk_vm* vm) {
  if (vm->gc_no_roots) return;
  vk_gc_mark(vm, vm->builtins);
  vk_gc_mark(vm, vm->modules);
  mark_all(vm, vm->param_lists, vm->params_made);
  vk_gc_mark(vm, vm->pins);
  vk_gc_mark(vm, vm->host_values);
  mark_all(vm, vm->method_values, VK_METHOD_VALUES);
  vk_gc_mark(vm, vm->params);
  // A handled error may be raised again later by a bare raise.
  vk_gc_mark(vm, vm->exc);
  mark_all(vm, vm->exc_classes, VK_ERROR_KINDS);
  vk_mark_code_caches(vm);
  for (int32_t i = 1; i <= vm->depth; i++) {
    const vk_callframe& f = vm->frames[i];
    if (f.bits & VK_FRAME_FILE) vk_gc_mark(vm, f.file);
    if (f.bits & VK_FRAME_NAME) vk_gc_mark(vm, f.name);
    if (f.bits & VK_FRAME_MADE) vk_gc_mark(vm, f.made);
  }
  // The argument lists are roots rather than barriered: what calls put
  // there is marked here.
  for (int32_t i = 0; i < vm->params_made; i++) {
    const _vk_list* p = vm->param_lists[i].list();
    mark_all(vm, p->items, p->len);
  }
}

}  // namespace

void vk_gc_mark_roots(vk_vm* vm) {
  if (vm->gc_no_roots) return;
  mark_all(vm, vm->regs, live_registers(vm));
  mark_held_roots(vm);
}

void vk_gc_full(vk_vm* vm) {
  drain(vm);
  vk_gc_mark_roots(vm);
  drain(vm);
#ifdef VK_GC_CHECKS
  vk_gc_check(vm);
#endif
  sweep(vm);
  next_epoch(vm);
  vm->gc_cycles++;
  const int64_t live = vm->heap_bytes - vm->gc_debt;
  vm->gc_steps = 0;
  vm->gc_debt = 0;
  vm->gc_threshold = live > VK_GC_MIN_DEBT ? live : VK_GC_MIN_DEBT;
  vk_gc_fit_cap(vm);
  // The next cycle keeps what the roots hold now, but the registers, which
  // hold the most short-lived values, are marked only when its marking
  // starts.
  mark_held_roots(vm);
  vm->gc_marking = false;
}

void vk_gc_start_marking(vk_vm* vm) {
  vm->gc_marking = true;
  vk_gc_mark_roots(vm);
}

void vk_gc_fit_cap(vk_vm* vm) {
  // Half the room left, so that garbage is freed before it could fill the
  // rest; never less than a little, or collections would follow each other.
  constexpr int64_t least = int64_t{64} << 10;
  const int64_t half = (vm->memory_cap - vm->heap_bytes) / 2;
  const int64_t room = half > least ? half : least;
  if (vm->gc_debt + room < vm->gc_threshold) vm->gc_threshold = vm->gc_debt + room;
}

void vk_gc_tick(vk_vm* vm) {
  vm->gc_steps++;
  // Marking starts halfway to the next full collection: roots marked at
  // once would keep everything they reach now, which may be dead by then.
  if (!vm->gc_marking && vm->gc_debt >= vm->gc_threshold / 2) vk_gc_start_marking(vm);
  _vk_gcinc(vm);
  _vk_gcinc(vm);
#ifdef VK_GC_STRESS
  if (vm->gc_steps >= VK_GC_STRESS_PERIOD && vm->gc_grey_len == 0) vk_gc_full(vm);
#else
  if (vm->gc_debt >= vm->gc_threshold) vk_gc_full(vm);
#endif
}

void vk_gc_adopt_part(vk_vm* vm, vk_gcobj* o) {
  vk_gc_tick(vm);
  if (vm->gc_live == vm->gc_parts_cap) grow_parts(vm->gc_parts, vm->gc_parts_cap, int64_t{4096});
  vm->gc_parts[vm->gc_live] = o;
  // Marked, and not grey: whatever goes into it from now on is marked by
  // the store, so a part that dies young is never scanned.
  o->mark = vm->gc_epoch;
  vm->gc_live++;
}

vk_obj vk_gc_adopt(vk_vm* vm, vk_obj v) {
  vk_gc_adopt_part(vm, v.part());
  return v;
}

void vk_delete(vk_vm* vm, vk_gcobj* o) {
  switch (o->type) {
    case VK_LIST: _vk_list_release(vm, reinterpret_cast<_vk_list*>(o)); break;
    case VK_DICT: _vk_dict_release(vm, reinterpret_cast<_vk_dict*>(o)); break;
    case VK_STRING: {
      auto* block = reinterpret_cast<_vk_string*>(o);
      if (o->bits & VK_STR_CODE) vk_forget_code(vm, block);
      vk_mem_free(vm, block, VK_STR_HEADER + static_cast<size_t>(block->len) + 1);
      break;
    }
    case VK_DATA: {
      auto* data = reinterpret_cast<_vk_data*>(o);
      if (data->release) data->release(vm, vk_heap_value(VK_DATA, data, 0));
      vk_mem_free(vm, data, sizeof(_vk_data));
      break;
    }
    case VK_FNC: vk_mem_free(vm, o, sizeof(_vk_fnc)); break;
    default: vk_raise_error(vm, VK_E_UNKNOWN_PART);
  }
  vm->gc_live--;
}

#ifdef VK_GC_CHECKS
namespace {

[[noreturn]] void vk_gc_fail(const char* what) {
  std::fprintf(stderr, "velkor: collector check failed: %s\n", what);
  std::abort();
}

bool marked(const vk_vm* vm, const vk_obj& v) {
  const vk_gcobj* o = v.part();
  return !o || o->mark == vm->gc_epoch;
}

bool holds_heap_value(const vk_obj* items, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    if (items[i].hi & VK_HEAP) return true;
  }
  return false;
}

}  // namespace

// Run once marking has drained, before the sweep.
void vk_gc_check(vk_vm* vm) {
  if (vm->gc_grey_len > 0) vk_gc_fail("grey parts are left when marking ends");
  for (int32_t i = vm->reg_top; i < VK_REGISTERS; i++) {
    if (vm->regs[i].hi != 0 || vm->regs[i].lo != 0)
      vk_gc_fail("a register above the top is not None");
  }
  for (int64_t i = 0; i < vm->gc_live; i++) {
    const vk_gcobj* o = vm->gc_parts[i];
    if (o->mark != vm->gc_epoch) continue;
    switch (o->type) {
      case VK_LIST: {
        const auto* list = reinterpret_cast<const _vk_list*>(o);
        if (!list->refs && holds_heap_value(list->items, list->len))
          vk_gc_fail("a list flagged as holding no heap value holds one");
        for (int32_t j = 0; j < list->len; j++) {
          if (!marked(vm, list->items[j])) vk_gc_fail("a marked list holds an unmarked item");
        }
        break;
      }
      case VK_DICT: {
        const auto* dict = reinterpret_cast<const _vk_dict*>(o);
        for (int32_t j = 0; j < dict->used; j++) {
          const _vk_entry& e = dict->entries[j];
          if (!marked(vm, e.key) || !marked(vm, e.value))
            vk_gc_fail("a marked dictionary holds an unmarked entry");
        }
        if (!marked(vm, dict->meta)) vk_gc_fail("a marked dictionary has an unmarked meta");
        break;
      }
      case VK_FNC: {
        const auto* f = reinterpret_cast<const _vk_fnc*>(o);
        if (!marked(vm, f->self) || !marked(vm, f->globals) || !marked(vm, f->code))
          vk_gc_fail("a marked function has an unmarked part");
        break;
      }
      default: break;
    }
  }
}
#endif

vk_pin::vk_pin(vk_vm* vm, vk_obj v) : vm_(vm) {
#ifdef VK_GC_CHECKS
  slot_ = vm->pins.list()->len;
#endif
  _vk_list_push(vm, vm->pins.list(), v);
}

// Pins nest with the native stack, so the newest one is always last.
vk_pin::~vk_pin() {
#ifdef VK_GC_CHECKS
  if (vm_->pins.list()->len != slot_ + 1) vk_gc_fail("a pin is released out of order");
#endif
  vm_->pins.list()->len--;
}
