// The incremental tri-colour collector.
//
// Invariant: once a cycle's marking has drained `grey`, every object that
// the roots, the registers or a write-barriered store can reach is marked;
// registration marks every new object, so nothing made during a cycle is
// freed at its end. Stores into containers mark the stored value (the
// barrier), so a scanned (black) container never hides an unmarked child.
#pragma once

#include "runtime/list.h"
#include "runtime/value.h"
#include "vm/state.h"

void vk_gc_open(vk_vm* vm);
void vk_gc_close(vk_vm* vm);
// Queues a newly marked heap value: strings and data go straight to black
// (no children), everything else to grey.
inline void _vk_gc_shade(vk_vm* vm, const vk_obj& v) {
  const bool leaf = v.tag == VK_STRING || v.tag == VK_DATA;
  _vk_list_push_raw(vm, (leaf ? vm->black : vm->grey).list.part, v);
}
// Mark v grey. Inline because every store and most instructions call it,
// and most of the values it sees are None, numbers or already marked.
inline void vk_gc_mark(vk_vm* vm, const vk_obj& v) {
  if (v.tag < VK_STRING) return;
  int32_t* mark = vk_mark_of(v);
  if (!mark || *mark) return;
  *mark = 1;
  _vk_gc_shade(vm, v);
}
void vk_gc_scan(vk_vm* vm, const vk_obj& v);
void _vk_gcinc(vk_vm* vm);
void vk_gc_flip(vk_vm* vm);
void vk_gc_sweep(vk_vm* vm);
void vk_gc_full(vk_vm* vm);
void vk_gc_tick(vk_vm* vm);
// Registers a new heap value: tick, then mark. Returns v.
vk_obj vk_gc_adopt(vk_vm* vm, vk_obj v);
// Frees one heap value; "(vk_delete) TypeError: ?" for other tags.
void vk_delete(vk_vm* vm, const vk_obj& v);
// Walks every registered object and checks the colour invariants; aborts
// with a message on a violation. Only compiled with VK_GC_DEBUG.
void vk_gc_check(vk_vm* vm);

// Keeps a value reachable while native code holds it across a callback into
// scripts (which may run any number of collections).
class vk_pin {
 public:
  vk_pin(vk_vm* vm, vk_obj v);
  ~vk_pin();
  vk_pin(const vk_pin&) = delete;
  vk_pin& operator=(const vk_pin&) = delete;

 private:
  vk_vm* vm_;
};
