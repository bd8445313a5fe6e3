// The incremental tri-colour collector: marking through the grey list,
// flipping black into next cycle's white, sweeping unmarked whites.
#include "runtime/gc.h"

#include <cstddef>
#include <cstring>

#include "runtime/dict.h"
#include "runtime/list.h"
#include "runtime/pool.h"
#include "vm/call.h"
#include "vm/state.h"

#ifdef VK_GC_DEBUG
#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#endif

namespace {

#ifdef VK_GC_DEBUG
// Stress: collect after a handful of registrations so that a value held
// only by native code across a registration is freed, and caught, early.
constexpr int32_t VK_GC_PERIOD = 16;
#else
constexpr int32_t VK_GC_PERIOD = 4095;
#endif

}  // namespace

void vk_gc_open(vk_vm* vm) {
  vm->white = vk_list_raw(vm);
  vm->grey = vk_list_raw(vm);
  vm->black = vk_list_raw(vm);
  vm->steps = 0;
}

void vk_gc_close(vk_vm* vm) {
  _vk_list_release(vm->white.list.part);
  _vk_list_release(vm->grey.list.part);
  _vk_list_release(vm->black.list.part);
  vm->white = vm->grey = vm->black = vk_none;
  vk_part_release_all();
}

namespace {

// The mark word of a value in one of the collector's lists: only values
// with a heap part are ever queued, so the tag needs no test.
inline int32_t* queued_mark(const vk_obj& v) {
  void* part;
  std::memcpy(&part, reinterpret_cast<const char*>(&v) + offsetof(vk_obj, string.block),
              sizeof part);
  return static_cast<int32_t*>(part);
}

// vk_gc_mark of every item; returns 0 when none is a heap value. Long lists
// are mostly strings, which go straight to black: that list's length and
// storage stay in locals here (a store of an item could otherwise alias
// them, forcing a reload per item).
int32_t mark_items(vk_vm* vm, const vk_obj* items, int32_t len) {
  _vk_list* black = vm->black.list.part;
  vk_obj* out = black->items;
  int32_t n = black->len;
  int32_t cap = black->cap;
  int32_t refs = 0;
  for (int32_t i = 0; i < len; i++) {
    const vk_obj& item = items[i];
    if (item.tag < VK_STRING) continue;
    refs = 1;
    int32_t* mark = vk_mark_of(item);
    if (!mark || *mark) continue;
    *mark = 1;
    if (item.tag != VK_STRING && item.tag != VK_DATA) {
      _vk_list_push_raw(vm, vm->grey.list.part, item);
    } else if (n < cap) {
      out[n++] = item;
    } else {
      black->len = n;
      _vk_list_push_raw(vm, black, item);
      out = black->items;
      n = black->len;
      cap = black->cap;
    }
  }
  black->len = n;
  return refs;
}

// Slots of the register file worth scanning. Every slot at or above
// vm->reg_top is None: vk_frame raises reg_top to the end of the 256
// registers the new frame can address before anything is stored, and no
// instruction reaches past R[255] of its own frame. Slots at or above the
// top frame's R[256] cannot be read by any running frame (windows stack
// upwards), so what is left there by popped or abandoned frames is
// dropped here and reg_top comes down to that point. Registers written
// after this scan hold values that were marked when they were loaded (GET,
// GGET, IGET, ITER and CALL mark, constructors register) or copied from
// marked ones, exactly as with a scan of the whole file.
int32_t vk_gc_live_registers(vk_vm* vm) {
  int32_t reach = 0;
  if (vm->depth > 0) {
    const vk_callframe& top = vm->frames[vm->depth];
    reach = static_cast<int32_t>(top.regs - vm->regs) + 256;
  }
  for (int32_t i = reach; i < vm->reg_top; i++) vm->regs[i] = vk_none;
  if (reach < vm->reg_top) vm->reg_top = reach;
  return vm->reg_top;
}

}  // namespace

void vk_gc_scan(vk_vm* vm, const vk_obj& v) {
  switch (v.tag) {
    case VK_LIST: {
      _vk_list* list = v.list.part;
      if (list == vm->reg_list.list.part) {
        const int32_t n = vk_gc_live_registers(vm);
        for (int32_t i = 0; i < n; i++) vk_gc_mark(vm, vm->regs[i]);
        break;
      }
      if (list->refs) list->refs = mark_items(vm, list->items, list->len);
      break;
    }
    case VK_DICT: {
      // Visits the live slots in the order len calls of _vk_dict_next
      // would, and leaves the cursor where they would: where a script's
      // loop had it when it rested on a live slot.
      _vk_dict* dict = v.dict.part;
      const _vk_item* items = dict->items;
      const int32_t mask = dict->mask;
      int32_t slot = dict->cursor;
      for (int32_t n = dict->len; n > 0;) {
        slot = (slot + 1) & mask;
        if (items[slot].state != 1) continue;
        vk_gc_mark(vm, items[slot].key);
        vk_gc_mark(vm, items[slot].value);
        n--;
      }
      dict->cursor = slot;
      vk_gc_mark(vm, dict->meta);
      break;
    }
    case VK_FNC:
      vk_gc_mark(vm, v.fnc.part->self);
      vk_gc_mark(vm, v.fnc.part->globals);
      vk_gc_mark(vm, v.fnc.part->code);
      break;
    default: break;
  }
}

void _vk_gcinc(vk_vm* vm) {
  _vk_list* grey = vm->grey.list.part;
  if (grey->len == 0) return;
  // The newest grey first: marking goes depth-first without recursion.
  vk_obj v = grey->items[--grey->len];
  vk_gc_scan(vm, v);
  _vk_list_push_raw(vm, vm->black.list.part, v);
}

void vk_gc_flip(vk_vm* vm) {
  _vk_list* black = vm->black.list.part;
  for (int32_t i = 0; i < black->len; i++) *queued_mark(black->items[i]) = 0;
  vk_obj white = vm->white;
  vm->white = vm->black;
  vm->black = white;
}

void vk_gc_sweep(vk_vm* vm) {
  _vk_list* white = vm->white.list.part;
  for (int32_t i = 0; i < white->len; i++) {
    if (*queued_mark(white->items[i]) == 0) vk_delete(vm, white->items[i]);
  }
  white->len = 0;
  vk_gc_flip(vm);
}

// Every root, listed once: the root list (BUILTINS, MODULES, the register
// file, the argument lists, the pins), and the state fields that hold values
// outside any list.
static void vk_gc_mark_roots(vk_vm* vm) {
  vk_gc_scan(vm, vm->root);
  // A handled error may be raised again later by a bare raise.
  vk_gc_mark(vm, vm->exc);
  vk_gc_mark(vm, vm->params);
  // Tracebacks print these; FILE and NAME may store values made at run time.
  for (int32_t i = 1; i <= vm->depth; i++) {
    vk_gc_mark(vm, vm->frames[i].file);
    vk_gc_mark(vm, vm->frames[i].name);
    vk_gc_mark(vm, vm->frames[i].line);
  }
}

void vk_gc_full(vk_vm* vm) {
  while (vm->grey.list.part->len > 0) _vk_gcinc(vm);
#ifdef VK_GC_DEBUG
  vk_gc_check(vm);
#endif
  vk_gc_sweep(vm);
  vk_gc_mark_roots(vm);
#ifdef VK_GC_DEBUG
  vk_gc_check(vm);
#endif
}

void vk_gc_tick(vk_vm* vm) {
  vm->steps++;
  if (vm->steps <= VK_GC_PERIOD || vm->grey.list.part->len > 0) {
    _vk_gcinc(vm);
    _vk_gcinc(vm);
  }
  if (vm->steps > VK_GC_PERIOD && vm->grey.list.part->len == 0) {
    vm->steps = 0;
    vk_gc_full(vm);
  }
}

vk_obj vk_gc_adopt(vk_vm* vm, vk_obj v) {
  vk_gc_tick(vm);
  vk_gc_mark(vm, v);
  vm->gc_live++;
  return v;
}

void vk_delete(vk_vm* vm, const vk_obj& v) {
  switch (v.tag) {
    case VK_LIST: _vk_list_release(v.list.part); break;
    case VK_DICT: _vk_dict_release(v.dict.part); break;
    case VK_STRING: vk_mem_free(v.string.block); break;
    case VK_DATA:
      if (v.data.part->release) v.data.part->release(vm, v);
      vk_mem_free(v.data.part);
      break;
    case VK_FNC: vk_part_free(v.fnc.part, sizeof(_vk_fnc)); break;
    default: vk_raise_msg(vm, "(vk_delete) TypeError: ?");
  }
  vm->gc_live--;
}

#ifdef VK_GC_DEBUG
namespace {

[[noreturn]] void vk_gc_fail(const char* what) {
  std::fprintf(stderr, "velkor: collector check failed: %s\n", what);
  std::abort();
}

bool vk_marked(vk_obj v) {
  const int32_t* mark = vk_mark_of(v);
  return !mark || *mark == 1;
}

}  // namespace

void vk_gc_check(vk_vm* vm) {
  std::unordered_set<const int32_t*> seen;
  const _vk_list* black = vm->black.list.part;
  for (int32_t i = 0; i < black->len; i++) {
    vk_obj v = black->items[i];
    if (!vk_mark_of(v)) vk_gc_fail("a value without a heap part is black");
    if (!vk_marked(v)) vk_gc_fail("an unmarked object is black");
    if (!seen.insert(vk_mark_of(v)).second) vk_gc_fail("an object is black twice");
  }
  const _vk_list* grey = vm->grey.list.part;
  for (int32_t i = 0; i < grey->len; i++) {
    if (!vk_marked(grey->items[i])) vk_gc_fail("an unmarked object is grey");
    seen.insert(vk_mark_of(grey->items[i]));
  }
  // Every object re-marked this cycle must be waiting in grey or black.
  const _vk_list* white = vm->white.list.part;
  for (int32_t i = 0; i < white->len; i++) {
    vk_obj v = white->items[i];
    if (*vk_mark_of(v) == 1 && !seen.count(vk_mark_of(v)))
      vk_gc_fail("a marked white object is in neither grey nor black");
  }
  if (grey->len > 0) return;
  // Marking has drained: no black container may hide an unmarked child.
  for (int32_t i = 0; i < black->len; i++) {
    vk_obj v = black->items[i];
    switch (v.tag) {
      case VK_LIST:
        for (int32_t j = 0; j < v.list.part->len; j++) {
          if (!vk_marked(v.list.part->items[j])) vk_gc_fail("a black list holds an unmarked item");
        }
        break;
      case VK_DICT: {
        const _vk_dict* dict = v.dict.part;
        for (int32_t j = 0; j < dict->cap; j++) {
          const _vk_item& item = dict->items[j];
          if (item.state == 1 && (!vk_marked(item.key) || !vk_marked(item.value)))
            vk_gc_fail("a black dictionary holds an unmarked entry");
        }
        if (!vk_marked(dict->meta)) vk_gc_fail("a black dictionary has an unmarked meta");
        break;
      }
      case VK_FNC: {
        const _vk_fnc* f = v.fnc.part;
        if (!vk_marked(f->self) || !vk_marked(f->globals) || !vk_marked(f->code))
          vk_gc_fail("a black function has an unmarked part");
        break;
      }
      default: break;
    }
  }
}
#endif

vk_pin::vk_pin(vk_vm* vm, vk_obj v) : vm_(vm) { _vk_list_push(vm, vm->pins.list.part, v); }

// Pins nest with the native stack, so the newest one is always last.
vk_pin::~vk_pin() { vm_->pins.list.part->len--; }
