// Frames: the one push every call, module body and exec goes through, the
// one return, and the call protocol (vk_precall), which makes the callee's
// frame for every form of call and gives it to the caller to run.
#pragma once

#include <cstring>

#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/value.h"
#include "vm/translate.h"

// Makes the argument lists of the next VK_PARAM_LIST_BATCH call depths
// (vm/lifecycle.cpp).
void vk_more_param_lists(vk_vm* vm);

// Where the frame above top, the top frame, starts: right after its
// registers (frame 0, which never runs, has none, at the file's start).
inline vk_obj* vk_next_window(const vk_callframe* top) { return top->regs + top->nregs; }

// Whether a frame starting at start fits: its registers within the file,
// the argument list of its depth made, and fuel for the step a call is
// (runtime/limits.h), which is taken here.
inline bool vk_frame_fits(vk_vm* vm, const vk_obj* start) {
  return !vk_spend(vm) && start + 2 + VK_WINDOW_RESERVE < vm->regs + VK_REGISTERS &&
         vm->depth + 1 < vm->params_made;
}

// What a frame that does not fit needs (vm/call.cpp): "RecursionError:
// maximum recursion depth exceeded" when frames or registers run out, else
// the argument lists it lacks and a look at the limits once the fuel is
// spent (which may raise a stop). Raises before anything is stored.
[[gnu::cold]] void vk_frame_room(vk_vm* vm, const vk_obj* start);

// ARITY's c for a function that takes any number of arguments (a *name).
constexpr int32_t VK_ANY_ARGS = 255;
// Raises the TypeError of a call that gave `given` arguments to a function
// taking least to most (VK_ANY_ARGS: no most), as Python words it; names
// holds the function's name and then its parameters', separated by
// blanks (ARITY's R[a]).
[[noreturn, gnu::cold]] void vk_arity_error(vk_vm* vm, const vk_obj& names, int32_t given,
                                            int32_t least, int32_t most);

// Pushes the frame above top, the top frame, starting at start (which
// fits), of code with globals, running its translated form p from
// instruction entry with the frame bits `bits`; dest receives the result
// (or null).
[[gnu::always_inline]] inline vk_callframe* vk_frame_at(vk_vm* vm, vk_callframe* top, vk_obj* start,
                                                        const vk_obj& globals, const vk_obj& code,
                                                        vk_obj* dest, vk_proto* p, int32_t entry,
                                                        uint8_t bits) {
  // The new frame addresses R[0] to R[255]; the collector scans up to there.
  const int32_t reach = static_cast<int32_t>(start - vm->regs) + 2 + 256;
  if (reach > vm->reg_top) vm->reg_top = reach;
  vk_copy(start[0], globals);
  vk_copy(start[1], code);
  vm->depth++;
  vk_callframe* f = top + 1;
  f->proto = p;
  f->pc = p->ins + entry;
  f->thandler = nullptr;
  f->regs = start + 2;
  f->dest = dest;
  f->nregs = p->nregs;
  f->call_depth = vm->call_depth;
  f->bits = bits;
  return f;
}

// The push: the frame of code with globals above the top one, running p
// from instruction entry, with what vk_frame_room raises when it does not
// fit. A refused push leaves the slots above the top window as they were.
inline vk_callframe* vk_push_frame(vk_vm* vm, const vk_obj& globals, const vk_obj& code,
                                   vk_obj* dest, vk_proto* p, int32_t entry, uint8_t bits = 0) {
  vk_callframe* top = &vm->frames[vm->depth];
  vk_obj* start = vk_next_window(top);
  if (!vk_frame_fits(vm, start)) [[unlikely]]
    vk_frame_room(vm, start);
  return vk_frame_at(vm, top, start, globals, code, dest, p, entry, bits);
}

// Sets the n slots of a window to None (all bits zero): a window of up
// to 16 slots takes its stores straight, with no loop.
inline void vk_clear_window(vk_obj* window, int32_t n) {
  const __m128i zero = _mm_setzero_si128();
#define VK_CLEAR(k) \
  case k: _mm_storeu_si128(reinterpret_cast<__m128i*>(window + (k)-1), zero);
  switch (n) {
    VK_CLEAR(16) [[fallthrough]];
    VK_CLEAR(15) [[fallthrough]];
    VK_CLEAR(14) [[fallthrough]];
    VK_CLEAR(13) [[fallthrough]];
    VK_CLEAR(12) [[fallthrough]];
    VK_CLEAR(11) [[fallthrough]];
    VK_CLEAR(10) [[fallthrough]];
    VK_CLEAR(9) [[fallthrough]];
    VK_CLEAR(8) [[fallthrough]];
    VK_CLEAR(7) [[fallthrough]];
    VK_CLEAR(6) [[fallthrough]];
    VK_CLEAR(5) [[fallthrough]];
    VK_CLEAR(4) [[fallthrough]];
    VK_CLEAR(3) [[fallthrough]];
    VK_CLEAR(2) [[fallthrough]];
    VK_CLEAR(1) break;
    default: std::memset(static_cast<void*>(window), 0, sizeof(vk_obj) * static_cast<size_t>(n));
  }
#undef VK_CLEAR
}

// The return: ends f, the top frame, with result, which goes to its dest
// (the instance, for the frame of a class call's "__init__"); its window
// and hidden slots are cleared.
// What every return does once its result is stored: f's window and
// hidden slots are cleared and the frame below is the top.
[[gnu::always_inline]] inline void vk_drop_frame(vk_vm* vm, vk_callframe* f) {
  vk_clear_window(f->regs - 2, f->nregs + 2);
  vm->depth--;
}

[[gnu::always_inline]] inline void vk_pop_frame(vk_vm* vm, vk_callframe* f, const vk_obj& result) {
  if (f->dest) {
    const vk_obj& out = (f->bits & VK_FRAME_MADE) ? f->made : result;
    *f->dest = out;
    vk_gc_mark(vm, out);
  }
  vk_drop_frame(vm, f);
}

// A call about to be made: the callee, its arguments (in registers, or an
// argument list), a self to put before them, and where its result goes.
struct vk_call_args {
  vk_obj callee{};
  vk_obj self{};
  bool has_self = false;
  // The argc arguments, in the caller's registers; null: the list `args`.
  const vk_obj* argv = nullptr;
  int32_t argc = 0;
  vk_obj args{};
  vk_obj* dest = nullptr;
  // A register that receives the argument list made from argv, as the
  // image's PARAMS left it (null: nothing reads it).
  vk_obj* params_reg = nullptr;
};

// The argument list of the caller's depth, refilled with [self] + values.
inline vk_obj vk_fill_args(vk_vm* vm, const vk_obj* values, int32_t n, const vk_obj* self) {
  vk_obj list = vm->param_lists[vm->depth];
  _vk_list* l = list.list();
  const int32_t total = n + (self ? 1 : 0);
  if (l->cap < total) _vk_list_grow(vm, l, total);
  vk_obj* out = l->items;
  uint64_t heap = 0;
  if (self) {
    *out++ = *self;
    heap |= self->hi;
  }
  for (int32_t i = 0; i < n; i++) {
    out[i] = values[i];
    heap |= values[i].hi;
  }
  if (heap & VK_HEAP) l->refs = 1;
  l->len = total;
  vm->params = list;
  return list;
}

// A native activation more (a routine called from the loop, or vk_call):
// that RecursionError past VK_MAX_CALL_DEPTH.
inline void vk_native_room(vk_vm* vm) {
  if (vm->call_depth >= VK_MAX_CALL_DEPTH) [[unlikely]] vk_raise_error(vm, VK_E_RECURSION);
}

// The call protocol: makes the call c, of the frame on top. For a bytecode
// callee it pushes its frame with the arguments in place and returns it,
// for the caller to run from its pc; anything else it calls now, and
// returns null with the result in *c.dest: a native routine runs in the
// caller's frame; dictionaries with "__new__" or "__call__" call through
// vk_call, and a class whose "__new__" is object's pushes the frame of its
// "__init__", whose return gives the instance. What cannot be called
// raises "TypeError: 'int' object is not callable" (its type). vm/call.cpp
// holds it; from_loop: the call of an instruction of the frame on top, in
// the dispatch loop (the frame it pushes is marked VK_FRAME_FLAT); else of
// vk_call, a native activation of its own.
template <bool from_loop>
vk_callframe* vk_precall(vk_vm* vm, vk_call_args& c);

// The bits of a frame a call pushes.
template <bool from_loop>
constexpr uint8_t vk_call_bits = from_loop ? VK_FRAME_FLAT : 0;

// What vk_precall_fast did.
enum vk_fast_call : uint8_t {
  VK_SLOW_CALL,     // nothing: vk_precall makes the call
  VK_FRAME_PUSHED,  // the callee's frame is on top, to run from its pc
  VK_NATIVE_RAN,    // a native routine ran, its result in place
};

// The fast cases of vk_precall, inline for the loop: a call whose argc
// arguments are in registers at argv (self first, unless it is null). Of a
// plain bytecode function whose optimized form takes exactly these
// arguments as its parameters, the frame (in *frame) gets them straight in
// their registers, the argument list of the caller's depth taken empty (it
// goes to params_reg, and to the new R[0] when the body reads it), and
// starts after its prologue. A native routine (unless natives is false)
// runs now, in the caller's frame with its arguments in the caller's
// argument list (which goes to params_reg). Anything else, and a frame
// that does not fit, is left to vk_precall, with nothing done but the
// call's step taken.
[[gnu::always_inline]] inline vk_fast_call vk_precall_fast(vk_vm* vm, vk_callframe* top,
                                                           const vk_obj& callee, const vk_obj* self,
                                                           const vk_obj* argv, int32_t argc,
                                                           vk_obj* dest, vk_obj* params_reg,
                                                           bool natives, vk_callframe** frame) {
  if (!callee.is(VK_FNC)) return VK_SLOW_CALL;
  const _vk_fnc* fn = callee.fnc();
  const int32_t flags = callee.flags();
  if (flags == VK_FNC_BYTECODE) {
    vk_proto* p = fn->proto;
    vk_obj* start = vk_next_window(top);
    if (!p || p->exact_args != argc + (self ? 1 : 0) || !vk_frame_fits(vm, start)) {
      return VK_SLOW_CALL;
    }
    vk_obj* NR = start + 2;
    if (p->list_read || params_reg) {
      const vk_obj list = vm->param_lists[vm->depth];
      list.list()->len = 0;
      if (p->list_read) vk_store(NR[0], list);
      if (params_reg) vk_store(*params_reg, list);
    }
    for (int32_t i = 0, n = p->nloads; i < n; i++) vk_copy(NR[p->load_reg[i]], p->load_value[i]);
    const uint8_t* param_reg = p->param_reg;
    int32_t n = p->nparams;
    if (self) {
      vk_copy(NR[*param_reg++], *self);
      n--;
    }
    for (int32_t i = 0; i < n; i++) vk_copy(NR[param_reg[i]], argv[i]);
    *frame = vk_frame_at(vm, top, start, fn->globals, fn->code, dest, p, p->fast_entry,
                         VK_FRAME_PROLOGUE | VK_FRAME_FLAT);
    return VK_FRAME_PUSHED;
  }
  if ((flags & VK_FNC_BYTECODE) || !natives) return VK_SLOW_CALL;
  if (!self && (flags & VK_FNC_BOUND)) self = &fn->self;
  // A list's append and pop, the commonest natives, do here what their
  // routines do, when nothing reads the argument list the call would make
  // (their errors stay with the routines).
  if (self && self->is(VK_LIST) && !params_reg) {
    _vk_list* list = self->list();
    if (fn->native == vk_append && argc == 1) {
      _vk_list_push(vm, list, argv[0]);
      vk_store(*dest, vk_none);
      return VK_NATIVE_RAN;
    }
    if (fn->native == vk_pop && argc == 0 && list->len > 0) {
      vk_store(*dest, _vk_list_take(vm, list, list->len - 1));
      return VK_NATIVE_RAN;
    }
  }
  vk_native_room(vm);
  const vk_obj list = vk_fill_args(vm, argv, argc, self);
  if (params_reg) vk_store(*params_reg, list);
  vm->call_depth++;
  const vk_obj result = fn->native(vm);
  vm->call_depth--;
  vk_store(*dest, result);
  return VK_NATIVE_RAN;
}
