// The incremental tri-colour collector.
//
// The rules every piece of native code follows:
// - A part is marked when its `mark` equals the running cycle's number
//   (`gc_epoch`); marked containers wait in `gc_grey` until their children
//   are marked. At the end of a cycle every part that is not marked is
//   freed, and starting the next cycle unmarks every part at once.
// - Registration (vk_gc_adopt) marks the new part, so nothing made during a
//   cycle is freed at its end.
// - Every store of a value into a list, a dictionary or a function part goes
//   through a barriered primitive (_vk_list_set, _vk_list_push,
//   _vk_list_insert_at, _vk_dict_store, _vk_fnc_make), which marks the value:
//   a container whose children were marked never hides an unmarked one. The
//   few stores that mark by hand say so (the meta of setmeta, the argument
//   lists of calls, which are roots).
// - The roots are not barriered: registers, argument lists, the pins, the
//   last raised value and the frames' own fields are marked again when a
//   cycle ends (vk_gc_mark_roots), so loading a value into a register needs
//   no mark.
// - A value held only in a native routine's local variable survives the
//   cycle it was made in and the next one at most: native code that keeps a
//   value across a call back into scripts, or across many registrations,
//   pins it (vk_pin).
// - Lists flagged with refs == 0 hold no heap value; register slots at or
//   above reg_top are None.
// - Collection work happens only inside registration and in explicit full
//   collections, so native code sees parts freed only when it registers one.
#pragma once

#include "runtime/value.h"
#include "vm/state.h"

// A full collection starts once the bytes allocated since the last one
// reach what was live after it, but never before this many.
constexpr int64_t VK_GC_MIN_DEBT = int64_t{1} << 20;

void vk_gc_open(vk_vm* vm);
void vk_gc_close(vk_vm* vm);
void _vk_gc_push_grey(vk_vm* vm, vk_gcobj* o);
// Marks the part of v (if any) for the running cycle. Inline because every
// store calls it, and most of the values it sees are None, numbers or
// already marked.
inline void vk_gc_mark(vk_vm* vm, const vk_obj& v) {
  if (!(v.hi & VK_HEAP)) return;
  vk_gcobj* o = v.part();
  if (o->mark == vm->gc_epoch) return;
  o->mark = vm->gc_epoch;
  if (o->type != VK_STRING && o->type != VK_DATA) _vk_gc_push_grey(vm, o);
}
// Marks the children of a part.
void vk_gc_scan(vk_vm* vm, vk_gcobj* o);
// One step of incremental marking: the newest grey part is scanned.
void _vk_gcinc(vk_vm* vm);
// Marks every root (see above).
void vk_gc_mark_roots(vk_vm* vm);
// Ends the running cycle: finishes marking, frees every unmarked part, and
// starts the next cycle with the roots marked.
void vk_gc_full(vk_vm* vm);
// Brings the next full collection forward when the heap could otherwise
// reach the state's memory cap before it.
void vk_gc_fit_cap(vk_vm* vm);
// The work done for every registration.
void vk_gc_tick(vk_vm* vm);
// Registers a new heap value: tick, then mark. Returns v.
vk_obj vk_gc_adopt(vk_vm* vm, vk_obj v);
// Registers a part whose value is made afterwards.
void vk_gc_adopt_part(vk_vm* vm, vk_gcobj* o);
// Frees one registered part (collector only).
void vk_delete(vk_vm* vm, vk_gcobj* o);
// Walks every registered part and checks the colour invariants; aborts
// with a message on a violation. Only compiled with VK_GC_CHECKS.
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
