// The incremental collector: parts are marked for the running cycle, marked
// containers wait on the grey stack until their children are marked, and
// the end of a cycle frees every part the cycle did not mark.
//
// The rules every piece of native code keeps:
// - A part is marked when its `mark` equals the running cycle's number
//   (vm->gc_epoch), so starting the next cycle unmarks every part at once.
//   Registration (vk_gc_adopt) marks the new part, without making it grey:
//   nothing made during a cycle is freed at its end, and a part that dies
//   young is never scanned.
// - Every store of a value into a list, a dictionary or a function part
//   goes through a barriered primitive (_vk_list_set, _vk_list_push,
//   _vk_list_insert_at, _vk_list_extend, _vk_dict_store), or marks the
//   value by hand: a marked container never hides an unmarked value. The
//   parts filled as they are made mark what they are filled with
//   (vk_list_from, _vk_fnc_make), or are made grey once filled so that a
//   scan marks it (the copies _vk_list_clone and _vk_dict_clone). The other
//   stores that mark by hand:
//   the meta of setmeta and of a class call's new instance
//   (builtins/class.cpp) and the translated SET and SETK fast paths
//   (vm/exec.cpp). _vk_list_place and _vk_dict_put leave the mark to their
//   caller.
// - The roots are not barriered. The registers below reg_top, the argument
//   lists and their items, the argument list in progress, the pins, the
//   method values, the last raised value, BUILTINS, MODULES and the running
//   frames' file, name and made fields are marked all at once when a cycle
//   ends (vk_gc_mark_roots from vk_gc_full), so loading a value into a
//   register or an argument list needs no mark. All but the registers are
//   marked again as the next cycle begins, so a value native code takes out
//   of them survives that cycle; the registers, which hold the most
//   short-lived values, are marked when its marking starts, halfway to its
//   full collection (vk_gc_start_marking).
// - A value held only in a native routine's local variable survives the end
//   of the running cycle if it is marked, and never the end of the next one;
//   any registration may end a cycle. So what native code takes out of a
//   container that may change is marked (vk_try_get, vk_call and frame
//   results are), and what it keeps across a call back into scripts, or
//   across many registrations, it pins (vk_pin). Pins nest with the native
//   stack.
// - A list whose `refs` is 0 holds no heap value (its scan is skipped), and
//   every register slot at or above reg_top is None.
// - Collection work happens only inside registration and in explicit full
//   collections, so native code sees parts freed only when it registers one.
//
// With VK_GC_CHECKS every full collection checks, before it sweeps, that no
// marked container holds an unmarked value, that no list whose refs is 0
// holds a heap value and that no slot at or above reg_top holds anything
// but None (vk_gc_check); a pin released out of order aborts; and vk_deinit
// aborts when a pin, a part or a byte is left after shutdown, which every
// test's teardown runs.
#pragma once

#include "runtime/state.h"
#include "runtime/value.h"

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
// starts the next cycle, whose marking starts once half its allocation
// budget is spent.
void vk_gc_full(vk_vm* vm);
// Starts the running cycle's marking: its roots are marked.
void vk_gc_start_marking(vk_vm* vm);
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

// What the collector asks of the machine's translated code
// (vm/translate.cpp, which defines these). Drops the translated code made
// from a string block being freed.
void vk_forget_code(vk_vm* vm, _vk_string* block);
// Marks the values the caches of translated code hold by value: a key
// found equal once is recognised by its bits afterwards, so it must not be
// freed and its storage reused while a cache holds it (collector roots).
void vk_mark_code_caches(vk_vm* vm);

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
#ifdef VK_GC_CHECKS
  int32_t slot_;  // the pin's place in vm->pins
#endif
};
