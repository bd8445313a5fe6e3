// The dispatch loop, over the translated forms of the code blocks
// (vm/translate.h). Calls from bytecode to bytecode functions push the
// callee's frame and go on in the same loop; returns resume the caller
// there. Only native routines (and the hooks and callbacks they run) use
// the native stack.
#include <bit>
#include <cmath>
#include <cstring>

#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/exception.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/lookup.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/exec.h"
#include "vm/frame.h"
#include "vm/library.h"
#include "vm/translate.h"

namespace {

// The comparison of two numbers as vk_cmp makes it: the sign of their
// difference, a NaN difference counting as equal.
inline double diff(const vk_obj& x, const vk_obj& y) { return x.num() - y.num(); }
inline bool is_lt(double d) { return d < 0; }
inline bool is_le(double d) { return !(d > 0); }
inline bool is_eq(double d) { return !(d < 0 || d > 0); }
inline bool is_ne(double d) { return d < 0 || d > 0; }

inline bool both_numbers(const vk_obj& x, const vk_obj& y) {
  return x.is(VK_NUMBER) && y.is(VK_NUMBER);
}

inline bool truth(vk_vm* vm, const vk_obj& v) {
  if (v.is(VK_NUMBER)) return v.num() != 0;
  return vk_truth(vm, v) != 0;
}

// The generic forms of the operations, out of line.
[[gnu::noinline]] vk_obj arith(vk_vm* vm, uint8_t top, const vk_obj& x, const vk_obj& y) {
  switch (top) {
    case VK_T_ADD: return vk_add(vm, x, y);
    case VK_T_SUB: return vk_sub(vm, x, y);
    case VK_T_MUL: return vk_mul(vm, x, y);
    case VK_T_DIV: return vk_div(vm, x, y);
    case VK_T_MOD: return vk_mod(vm, x, y);
    default: return vk_pow(vm, x, y);
  }
}

[[gnu::noinline]] int32_t compare(vk_vm* vm, const vk_obj& x, const vk_obj& y) {
  return vk_cmp(vm, x, y);
}

// Whether x differs from y (vk_cmp's result for an equality test), with
// the commonest cases before the call: as vk_cmp has it, values of
// different kinds are never equal, and strings are equal when their bytes
// are; those of different lengths, and those shorter than a step's bytes
// (which vk_cmp charges nothing), are compared here.
[[gnu::noinline]] bool differ(vk_vm* vm, const vk_obj& x, const vk_obj& y) {
  if (x.tag() != y.tag()) return true;
  if (x.is(VK_STRING) && (x.len() != y.len() || x.len() < VK_STEP_BYTES)) {
    return !vk_str_equal(x, y);
  }
  return vk_cmp(vm, x, y) != 0;
}

// a % b of two numbers when the hardware division can take it and both
// truncate plainly (the conversion gives INT64_MIN for NaN and for numbers
// out of range, which vk_mod saturates); a 32-bit division when both fit.
inline bool mod_numbers(double x, double y, double* out) {
  const int64_t a = _mm_cvttsd_si64(_mm_set_sd(x));
  const int64_t b = _mm_cvttsd_si64(_mm_set_sd(y));
  if (b == 0 || a == INT64_MIN || b == INT64_MIN) return false;
  if (a == static_cast<int32_t>(a) && b == static_cast<int32_t>(b) && b != -1) {
    *out = static_cast<double>(static_cast<int32_t>(a) % static_cast<int32_t>(b));
  } else {
    *out = static_cast<double>(a % b);
  }
  return true;
}

// The entry of table where the cache saw key last, if it still holds it.
[[gnu::noinline]] _vk_entry* compared_entry(_vk_entry& entry, vk_key_cache* kc) {
  if (!entry.key.is(VK_STRING) || !vk_str_equal(entry.key, kc->key)) return nullptr;
  kc->seen_key = entry.key;
  return &entry;
}

inline _vk_entry* cached_entry(_vk_dict* table, vk_key_cache* kc) {
  // Entries stay where they are until a rebuild packs them, and a deleted
  // one holds no string: an entry that holds the key is the key's entry.
  if (static_cast<uint32_t>(kc->own_entry) >= static_cast<uint32_t>(table->used)) return nullptr;
  _vk_entry& entry = table->entries[kc->own_entry];
  if (entry.key.lo == kc->seen_key.lo && entry.key.hi == kc->seen_key.hi) return &entry;
  return compared_entry(entry, kc);
}

// What vk_get of a string key does on a dictionary whose reads no
// "__get__" can take over, when the cached slot did not hold the key: the
// own table, then (kinds plain and object) the meta chain. False when the
// key is nowhere: the caller then takes the generic path, which raises.
[[gnu::noinline]] bool dict_read(vk_vm* vm, const vk_obj& self, const vk_obj& key, int32_t hash,
                                 vk_key_cache* kc, vk_obj* out) {
  _vk_dict* table = self.dict();
  const int32_t e = _vk_dict_probe(vm, table, hash, key);
  if (e >= 0) {
    if (kc) kc->own_entry = e;
    *out = table->entries[e].value;
    return true;
  }
  if (self.kind() == VK_DICT_RAW) return false;
  return vk_lookup_inherited(vm, self, hash, key, out) != 0;
}

// GETM on an object: the method its class holds, when the cache knows where.
inline const vk_obj* cached_method(const vk_vm* vm, const _vk_dict* table, const vk_key_cache* kc) {
  const vk_obj& meta = table->meta;
  if (!meta.is(VK_DICT) || meta.dict() != kc->klass || kc->meta_epoch != vm->meta_epoch ||
      kc->klass->stamp != kc->klass_stamp) {
    return nullptr;
  }
  return &kc->klass->entries[kc->klass_entry].value;
}

// reads_unhooked and stores_unhooked for a site with a cache: that the
// receiver's chain is short enough is remembered for its meta.
[[gnu::noinline]] bool chain_unhooked(const vk_vm* vm, const vk_obj& self, const vk_hook& hook,
                                      vk_key_cache* kc) {
  if (!vk_hook_absent(vm, self, hook)) return false;
  const vk_obj& meta = self.dict()->meta;
  kc->chain_hi = meta.hi;
  kc->chain_lo = meta.lo;
  kc->chain_epoch = vm->meta_epoch;
  return true;
}

inline bool unhooked_at(const vk_vm* vm, const vk_obj& self, const vk_hook& hook,
                        vk_key_cache* kc) {
  if (self.kind() != VK_DICT_OBJECT) return true;
  if (vm->hooks_stored & hook.bit()) return false;
  const vk_obj& meta = self.dict()->meta;
  if (meta.hi == kc->chain_hi && meta.lo == kc->chain_lo && kc->chain_epoch == vm->meta_epoch) {
    return true;
  }
  return chain_unhooked(vm, self, hook, kc);
}

inline bool reads_unhooked(const vk_vm* vm, const vk_obj& self) {
  return self.kind() != VK_DICT_OBJECT || vk_hook_absent(vm, self, VK_HOOK_GET);
}

inline bool stores_unhooked(const vk_vm* vm, const vk_obj& self) {
  return self.kind() != VK_DICT_OBJECT || vk_hook_absent(vm, self, VK_HOOK_SET);
}

// A name the globals lack, from BUILTINS. The exception classes and the
// builtins that come with them enter BUILTINS the first time a name BUILTINS
// lacks is read; a name neither holds is a NameError.
[[gnu::noinline]] vk_obj builtin_read(vk_vm* vm, const vk_obj& key) {
  vk_obj found;
  if (vk_try_get(vm, &found, vm->builtins, key)) return found;
  // Once registered, BUILTINS holds BaseException (unless a script
  // deleted it: then they are stored again).
  if (!vk_try_get(vm, &found, vm->builtins, vk_str_lit("BaseException"))) {
    vk_register_late_builtins(vm);
    if (vk_try_get(vm, &found, vm->builtins, key)) return found;
  }
  const vk_obj name = vk_text(vm, key);
  vk_raise_text(vm, vk_format(vm, "NameError: name '%.*s' is not defined", name.len(), name.text()));
}

// GGET: the frame's globals (own table), else BUILTINS, with the entry
// found last time reused while the tables keep their layout.
inline vk_obj global_read(vk_vm* vm, const vk_obj& globals, vk_key_cache* kc) {
  const vk_obj& key = kc->key;
  if (globals.is(VK_DICT)) {
    _vk_dict* g = globals.dict();
    if (g == kc->dict && g->stamp == kc->stamp) return g->entries[kc->entry].value;
    const vk_obj& builtins = vm->builtins;
    if (g == kc->miss_dict && g->stamp == kc->miss_stamp && builtins.dict() == kc->dict &&
        builtins.dict()->stamp == kc->stamp) {
      return builtins.dict()->entries[kc->entry].value;
    }
    const int32_t e = _vk_dict_probe(vm, g, kc->hash, key);
    if (e >= 0) {
      kc->dict = g;
      kc->stamp = g->stamp;
      kc->entry = e;
      return g->entries[e].value;
    }
    if (builtins.is(VK_DICT) && builtins.kind() == VK_DICT_PLAIN) {
      _vk_dict* b = builtins.dict();
      const int32_t be = _vk_dict_probe(vm, b, kc->hash, key);
      if (be >= 0) {
        kc->miss_dict = g;
        kc->miss_stamp = g->stamp;
        kc->dict = b;
        kc->stamp = b->stamp;
        kc->entry = be;
        return b->entries[be].value;
      }
    }
  }
  return builtin_read(vm, key);
}

// GSETK: the store; into plain globals, as vk_set stores there, noting the
// entry for the next one (a store through a hook leaves nothing to note).
[[gnu::noinline]] void global_store(vk_vm* vm, const vk_obj& globals, vk_key_cache* kc,
                                    const vk_obj& v) {
  if (!globals.is(VK_DICT) || globals.kind() != VK_DICT_PLAIN) {
    vk_set(vm, globals, kc->key, v);
    return;
  }
  _vk_dict* g = globals.dict();
  const int32_t e = _vk_dict_put_hashed(vm, g, kc->hash, kc->key, v);
  vk_gc_mark(vm, kc->key);
  vk_gc_mark(vm, v);
  kc->dict = g;
  kc->stamp = g->stamp;
  kc->entry = e;
}

// The item a store into a list with a number key in range replaces.
inline vk_obj* stored_item(const vk_obj& self, const vk_obj& key) {
  if (!self.is(VK_LIST) || !key.is(VK_NUMBER)) return nullptr;
  _vk_list* list = self.list();
  const int32_t n = vk_to_i32(key.num());
  return n >= 0 && n < list->len ? &list->items[n] : nullptr;
}

// The range builtin's arguments, as vk_range takes them, when all are
// numbers that fit the loop's 32-bit state and the count fits; false
// otherwise (the real call then makes the list, or raises).
inline bool range_count(const vk_obj* args, int32_t n, int64_t* first, int64_t* by,
                        int64_t* count) {
  double start = 0, stop, step = 1;
  if (n == 1) {
    if (!args[0].is(VK_NUMBER)) return false;
    stop = args[0].num();
  } else {
    if (!args[0].is(VK_NUMBER) || !args[1].is(VK_NUMBER)) return false;
    if (n == 3 && !args[2].is(VK_NUMBER)) return false;
    start = args[0].num();
    stop = args[1].num();
    if (n == 3) step = args[2].num();
  }
  if (std::fabs(start) >= 0x1p31 || std::fabs(stop) >= 0x1p31 || std::fabs(step) >= 0x1p31) {
    return false;
  }
  const int64_t a = vk_to_i32(start), b = vk_to_i32(stop), s = vk_to_i32(step);
  int64_t c = 0;
  if (s > 0 && a < b) c = (b - a + s - 1) / s;
  if (s < 0 && a > b) c = (a - b - s - 1) / -s;
  if (c > INT32_MAX) return false;
  *first = a;
  *by = s;
  *count = c;
  return true;
}

// The count of a range the loop of a call site runs: the items left in
// the top 32 bits of hi; with a step that fits 16 bits and a counter
// nothing else reads (VK_SITE_RANGE_NEXT), the next item as a number in
// lo and the step in bits 16 to 31 of hi (every item and the one after the
// last are whole numbers below 2^32, which the additions keep exact), else
// first and step in lo.
inline vk_obj range_state(int64_t first, int64_t by, int64_t count, int32_t site) {
  const uint64_t left = static_cast<uint64_t>(count) << 32;
  if ((site & VK_SITE_RANGE_NEXT) && by >= INT16_MIN && by <= INT16_MAX) {
    return vk_obj{std::bit_cast<uint64_t>(static_cast<double>(first)),
                  VK_NUMBER | VK_RANGE | VK_RANGE_NEXT |
                      static_cast<uint64_t>(static_cast<uint16_t>(by)) << 16 | left};
  }
  return vk_obj{static_cast<uint32_t>(first) | static_cast<uint64_t>(static_cast<uint32_t>(by))
                                                   << 32,
                VK_NUMBER | VK_RANGE | left};
}

inline bool is_range(const vk_vm* vm, const vk_obj& callee) {
  return callee.is(VK_FNC) && !(callee.flags() & (VK_FNC_BYTECODE | VK_FNC_BOUND)) &&
         callee.fnc()->native == vk_range && vm->call_depth < VK_MAX_CALL_DEPTH;
}

// CALLR at I, in frame f: when the call is one of range, with the arguments
// the PARAMS before it made, that counts VK_WARM_ROUNDS items or more, and
// the optimized form runs its loop as a count, the frame goes on in the
// optimized form with what its CALLP would leave: the ITER to go on at.
// Null otherwise (the call is made).
[[gnu::noinline]] const vk_ins* range_switch(vk_vm* vm, vk_callframe* f, const vk_ins* I) {
  vk_obj* R = f->regs;
  const vk_obj list = vm->param_lists[vm->depth];
  const vk_obj& args_reg = R[I->c];
  if (!is_range(vm, R[I->b]) || !args_reg.is(VK_LIST) || args_reg.list() != list.list()) {
    return nullptr;
  }
  int64_t first, by, count;
  const _vk_list* args = list.list();
  if (args->len < 1 || args->len > 3 || !range_count(args->items, args->len, &first, &by, &count) ||
      count < VK_WARM_ROUNDS) {
    return nullptr;
  }
  vk_proto* p = f->proto;
  vk_proto* q = vk_proto_warm(vm, p);
  const int32_t params = vk_proto_slot(p, I) - 1;
  const vk_ins* call = vk_proto_at(q, params);
  if (q == p || vk_proto_slot(q, call) != params || call->op != VK_T_CALLP ||
      !(call->u.call.kind & VK_SITE_RANGE)) {
    return nullptr;
  }
  vk_proto_move(f, q);
  list.list()->len = 0;
  vm->params = list;
  vk_store(R[call->a], range_state(first, by, count, call->u.call.kind));
  vk_store_num(R[call->x], 0);
  return call + call->t;
}

}  // namespace

#ifdef VK_SWITCH_DISPATCH
#define DISPATCH() goto dispatch
#define CASE(name) case VK_T_##name:
#else
#define DISPATCH() goto* dispatch_table[I->op]
#define CASE(name) L_##name:
#endif

#define NEXT() \
  ++I;         \
  DISPATCH()
#define GOTO(off) \
  I += (off);     \
  DISPATCH()
#define RA R[I->a]
#define RB R[I->b]
#define RC R[I->c]
// A jump back counts a step (runtime/limits.h); a branch that may go either way
// counts one when it goes back.
#define BACK(off)             \
  {                           \
    if (vk_spend(vm)) {       \
      SAVEPC();               \
      vk_limits_due(vm);      \
    }                         \
    GOTO(off);                \
  }
#define BRANCH(off)  \
  if ((off) <= 0) {  \
    BACK(off);       \
  }                  \
  GOTO(off)
// Goes on after a call of the instruction at I, whose pc f holds, as the
// protocol (vm/frame.h) made it: in the callee's frame, which the loop runs
// on top and whose return resumes f after the call; or after the call.
#define CALLED(made, frame)     \
  switch (made) {               \
    case VK_SLOW_CALL: break;   \
    case VK_FRAME_PUSHED:       \
      f = (frame);              \
      R = f->regs;              \
      I = f->pc;                \
      DISPATCH();               \
    case VK_NATIVE_RAN: NEXT(); \
  }
// The return of a frame pushed by a call from the frame below, not a
// class call's: its result goes to a register there, a root, which needs
// no mark.
#define FLAT_RETURN(value)                                              \
  if ((f->bits & (VK_FRAME_FLAT | VK_FRAME_MADE)) == VK_FRAME_FLAT) {   \
    vk_copy(*f->dest, value);                                           \
    vk_drop_frame(vm, f);                                               \
    f--;                                                                \
    R = f->regs;                                                        \
    I = f->pc + 1;                                                      \
    DISPATCH();                                                         \
  }
// R[c] of a call site, which receives the argument list as the image's
// PARAMS left it, unless nothing reads it there.
#define PARAMS_REG ((I->u.call.kind & VK_SITE_LIST_UNSEEN) ? nullptr : &RC)
// The frame's position is the instruction being executed whenever anything
// can raise or call, for the traceback and for the handler search.
#define SAVEPC() (f->pc = I)

// The operands of the three operand modes: two registers (RR), K on the
// right (RK), K on the left (KR). The image's NUMBER of K left a register
// that nothing reads again, so K is not stored there. Each mode gives the
// test that both operands are numbers, the two numbers, and the two values
// for the generic path (made only there).
#define NUMS_RR both_numbers(RB, RC)
#define NUMS_RK RB.is(VK_NUMBER)
#define NUMS_KR RC.is(VK_NUMBER)
#define NUM_X_RR RB.num()
#define NUM_X_RK RB.num()
#define NUM_X_KR I->u.k
#define NUM_Y_RR RC.num()
#define NUM_Y_RK I->u.k
#define NUM_Y_KR RC.num()
#define VAL_X_RR RB
#define VAL_X_RK RB
#define VAL_X_KR vk_num(I->u.k)
#define VAL_Y_RR RC
#define VAL_Y_RK vk_num(I->u.k)
#define VAL_Y_KR RC

// Number fast path, else the generic operation.
#define ARITH(name, top, mode, expr)                   \
  CASE(name) {                                         \
    if (NUMS_##mode) {                                 \
      const double a = NUM_X_##mode, b = NUM_Y_##mode; \
      vk_store_num(RA, (expr));                        \
    } else {                                           \
      SAVEPC();                                        \
      vk_store(RA, arith(vm, top, VAL_X_##mode, VAL_Y_##mode)); \
    }                                                  \
    NEXT();                                            \
  }
#define ARITHS(NAME, expr)                \
  ARITH(NAME, VK_T_##NAME, RR, expr)      \
  ARITH(NAME##_RK, VK_T_##NAME, RK, expr) \
  ARITH(NAME##_KR, VK_T_##NAME, KR, expr)
// The number path when guard holds of a and b; otherwise the generic
// operation, which raises what the number path cannot give (a division by
// zero).
#define GUARDED(name, top, mode, guard, expr)                   \
  CASE(name) {                                                  \
    if (NUMS_##mode) {                                          \
      const double a = NUM_X_##mode, b = NUM_Y_##mode;          \
      if (guard) {                                              \
        vk_store_num(RA, (expr));                               \
        NEXT();                                                 \
      }                                                         \
    }                                                           \
    SAVEPC();                                                   \
    vk_store(RA, arith(vm, top, VAL_X_##mode, VAL_Y_##mode));   \
    NEXT();                                                     \
  }

// MOD's number path goes through 64-bit integers and refuses what the
// hardware division cannot take.
#define MOD_CASE(name, mode)                                                \
  CASE(name) {                                                              \
    double m;                                                               \
    if (NUMS_##mode && mod_numbers(NUM_X_##mode, NUM_Y_##mode, &m)) {       \
      vk_store_num(RA, m);                                                  \
    } else {                                                                \
      SAVEPC();                                                             \
      vk_store(RA, vk_mod(vm, VAL_X_##mode, VAL_Y_##mode));                 \
    }                                                                       \
    NEXT();                                                                 \
  }

// Operations with no fast path.
#define GENERIC(name, expr) \
  CASE(name) {              \
    SAVEPC();               \
    vk_store(RA, expr);     \
    NEXT();                 \
  }

// Comparisons: the number path, else vk_cmp; the J forms branch on the
// result and leave R[a] alone (the test that read it is covered).
// An equality test (EQ, NE) asks differ, not compare.
#define COMPARE_BODY(test, mode, equality)                                        \
  bool r;                                                                         \
  if (NUMS_##mode) {                                                              \
    r = test(NUM_X_##mode - NUM_Y_##mode);                                        \
  } else if (equality) {                                                          \
    SAVEPC();                                                                     \
    r = test(differ(vm, VAL_X_##mode, VAL_Y_##mode) ? 1.0 : 0.0);                 \
  } else {                                                                        \
    SAVEPC();                                                                     \
    r = test(static_cast<double>(compare(vm, VAL_X_##mode, VAL_Y_##mode)));       \
  }
#define COMPARE(name, test, mode, equality) \
  CASE(name) {                              \
    COMPARE_BODY(test, mode, equality)      \
    vk_store_num(RA, (r ? 1 : 0));          \
    NEXT();                                 \
  }
#define JCOMPARE(name, test, mode, equality) \
  CASE(name) {                               \
    COMPARE_BODY(test, mode, equality)       \
    if (r) {                                 \
      NEXT();                                \
    }                                        \
    BRANCH(I->t);                            \
  }
#define JCOMPARE_T(name, test, mode, equality) \
  CASE(name) {                                 \
    COMPARE_BODY(test, mode, equality)         \
    if (!r) {                                  \
      NEXT();                                  \
    }                                          \
    BRANCH(I->t);                              \
  }
#define COMPARES(NAME, test, equality)          \
  COMPARE(NAME, test, RR, equality)             \
  COMPARE(NAME##_RK, test, RK, equality)        \
  COMPARE(NAME##_KR, test, KR, equality)        \
  JCOMPARE(J##NAME, test, RR, equality)         \
  JCOMPARE(J##NAME##_RK, test, RK, equality)    \
  JCOMPARE(J##NAME##_KR, test, KR, equality)    \
  JCOMPARE_T(J##NAME##T, test, RR, equality)    \
  JCOMPARE_T(J##NAME##T_RK, test, RK, equality) \
  JCOMPARE_T(J##NAME##T_KR, test, KR, equality)

// ITER and ITERB: with an item on_item (going to T), else on_end.
#define ITER_CASE(name, on_item, on_end)                                               \
  CASE(name) {                                                                         \
    if (RB.hi & VK_RANGE_NEXT) {                                                       \
      const uint64_t h = RB.hi;                                                        \
      if (h < (uint64_t{1} << 32)) {                                                   \
        on_end;                                                                        \
      }                                                                                \
      const double item = RB.num();                                                    \
      const double by = static_cast<int16_t>(static_cast<uint16_t>(h >> 16));          \
      /* Two stores: the next round reads the halves, each from its own. */            \
      RB.lo = std::bit_cast<uint64_t>(item + by);                                      \
      RB.hi = h - (uint64_t{1} << 32);                                                 \
      vk_store_num(RA, item);                                                          \
      on_item;                                                                         \
    }                                                                                  \
    const vk_obj seq = RB;                                                             \
    const vk_obj counter = RC;                                                         \
    if (!counter.is(VK_NUMBER)) {                                                      \
      SAVEPC();                                                                        \
      vk_raise_error(vm, VK_E_ITERATION_COUNTER);                            \
    }                                                                                  \
    const double k = counter.num();                                                    \
    if (seq.hi & VK_RANGE) {                                                           \
      /* A range that was never made: item i is first + i * step, read the */          \
      /* way a list read reads it. */                                                  \
      const int64_t count = static_cast<int64_t>(seq.hi >> 32);                        \
      if (k < static_cast<double>(count)) {                                            \
        int32_t i = vk_to_i32(k);                                                      \
        if (i < 0) i += static_cast<int32_t>(count);                                   \
        if (i < 0 || i >= count) {                                                     \
          SAVEPC();                                                                    \
          _vk_list_index_error(vm);                                                      \
        }                                                                              \
        const int64_t first = static_cast<int32_t>(static_cast<uint32_t>(seq.lo));     \
        const int64_t by = static_cast<int32_t>(static_cast<uint32_t>(seq.lo >> 32));  \
        vk_store_num(RC, (k + 1));                                                     \
        vk_store_num(RA, (static_cast<double>(first + i * by)));                       \
        on_item;                                                                       \
      }                                                                                \
      on_end;                                                                          \
    }                                                                                  \
    if (seq.is(VK_LIST)) {                                                             \
      _vk_list* list = seq.list();                                                     \
      if (k < list->len) {                                                             \
        const int32_t i = vk_to_i32(k);                                                \
        vk_obj item;                                                                   \
        if (i >= 0) {                                                                  \
          item = list->items[i];                                                       \
        } else {                                                                       \
          SAVEPC();                                                                    \
          item = vk_get(vm, seq, counter);                                             \
        }                                                                              \
        /* The counter first: when a and c name the same register the item wins. */    \
        vk_store_num(RC, (k + 1));                                                     \
        vk_store(RA, item);                                                            \
        on_item;                                                                       \
      }                                                                                \
      on_end;                                                                          \
    }                                                                                  \
    SAVEPC();                                                                          \
    vk_obj next = RC, item;                                                            \
    if (vk_iter(vm, seq, &next, &item)) {                                              \
      vk_store(RC, next);                                                              \
      vk_store(RA, item);                                                              \
      on_item;                                                                         \
    }                                                                                  \
    on_end;                                                                            \
  }

void vk_exec(vk_vm* vm) {
#ifndef VK_SWITCH_DISPATCH
  // The table is copied into the loop's own stack frame as it starts: a
  // dispatch then reads it at a fixed place from the stack pointer, where a
  // static table would take a register to hold its address, or an
  // instruction at every dispatch to make it (position-independent code).
  const void* const dispatch_table[] = {
#define VK_TOP(name) &&L_##name,
#include "vm/tops.h"
#undef VK_TOP
  };
  static_assert(sizeof dispatch_table / sizeof dispatch_table[0] == VK_TOP_COUNT);
#endif

  vk_callframe* f;
  vk_obj* R;
  const vk_ins* I;

  // The result a frame ends with.
  vk_obj result{};
  // The call being made, when its fast case (vm/frame.h) does not apply.
  vk_call_args call;

  f = &vm->frames[vm->depth];
  R = f->regs;
  I = f->pc;

#ifdef VK_SWITCH_DISPATCH
dispatch:
  switch (I->op) {
#else
  DISPATCH();
#endif

    CASE(NOP) { NEXT(); }

    CASE(EOF) {
      FLAT_RETURN(vk_none);
      result = vk_none;
      goto frame_return;
    }

    CASE(RETURN) {
      FLAT_RETURN(RA);
      result = RA;
      goto frame_return;
    }

    CASE(REGS) {
      f->nregs = I->a;
      NEXT();
    }

    CASE(LOADK) {
      vk_store_num(RA, (I->u.k));
      NEXT();
    }

    CASE(LOADS) {
      vk_copy(RA, *I->u.s);
      NEXT();
    }

    CASE(LOADN) {
      vk_store(RA, vk_none);
      NEXT();
    }

    CASE(MOVE) {
      vk_copy(RA, RB);
      NEXT();
    }

    CASE(FILE) {
      vk_copy(f->file, RA);
      f->bits |= VK_FRAME_FILE;
      NEXT();
    }

    CASE(NAME) {
      vk_copy(f->name, RA);
      f->bits |= VK_FRAME_NAME;
      NEXT();
    }

    CASE(FILEK) {
      vk_copy(RA, *I->u.s);
      vk_copy(f->file, RA);
      f->bits |= VK_FRAME_FILE;
      NEXT();
    }

    CASE(NAMEK) {
      vk_copy(RA, *I->u.s);
      vk_copy(f->name, RA);
      f->bits |= VK_FRAME_NAME;
      NEXT();
    }

    ARITHS(ADD, a + b)
    ARITHS(SUB, a - b)
    ARITHS(MUL, a * b)
    GUARDED(DIV, VK_T_DIV, RR, b != 0, a / b)
    GUARDED(DIV_RK, VK_T_DIV, RK, b != 0, a / b)
    GUARDED(DIV_KR, VK_T_DIV, KR, b != 0, a / b)
    GUARDED(POW, VK_T_POW, RR, a != 0 || b >= 0, std::pow(a, b))
    MOD_CASE(MOD, RR)
    MOD_CASE(MOD_RK, RK)
    MOD_CASE(MOD_KR, KR)

    CASE(MOD_RKI) {
      // No division: the product with the reciprocal is within |x| * 2^-52
      // of x / k, so while |x| < 2^50 its truncation is the quotient of the
      // integer part of x, or one short of it in magnitude when x / k is
      // whole; the remainder then comes out a whole k too far.
      const vk_obj& x = RB;
      const vk_divisor* d = I->u.div;
      if (x.is(VK_NUMBER)) {
        const double a = x.num();
        if (a > -0x1p50 && a < 0x1p50) {
          const auto n = static_cast<int64_t>(a);
          int64_t r = n - static_cast<int64_t>(a * d->inverse) * d->d;
          if (r >= d->d) {
            r -= d->d;
          } else if (r <= -d->d) {
            r += d->d;
          }
          vk_store_num(RA, static_cast<double>(r));
          NEXT();
        }
      }
      SAVEPC();
      vk_store(RA, vk_mod(vm, x, vk_num(d->k)));
      NEXT();
    }

    GENERIC(BITAND, vk_bitwise_and(vm, RB, RC))
    GENERIC(BITOR, vk_bitwise_or(vm, RB, RC))
    GENERIC(BITXOR, vk_bitwise_xor(vm, RB, RC))
    GENERIC(LSH, vk_lsh(vm, RB, RC))
    GENERIC(RSH, vk_rsh(vm, RB, RC))
    GENERIC(BITNOT, vk_bitwise_not(vm, RB))

    CASE(CMP) {
      const vk_obj& x = RB;
      const vk_obj& y = RC;
      if (both_numbers(x, y)) {
        const double d = diff(x, y);
        vk_store_num(RA, (d < 0 ? -1 : (d > 0 ? 1 : 0)));
      } else {
        SAVEPC();
        vk_store_num(RA, (compare(vm, x, y)));
      }
      NEXT();
    }

    COMPARES(EQ, is_eq, true)
    COMPARES(NE, is_ne, true)
    COMPARES(LT, is_lt, false)
    COMPARES(LE, is_le, false)

    CASE(IF) {
      if (truth(vm, RA)) {
        GOTO(I->t);
      }
      NEXT();
    }

    CASE(IFN) {
      if (!truth(vm, RA)) {
        GOTO(I->t);
      }
      NEXT();
    }

    CASE(JF) {
      if (truth(vm, RA)) {
        NEXT();
      }
      BRANCH(I->t);
    }

    CASE(JT) {
      if (!truth(vm, RA)) {
        NEXT();
      }
      BRANCH(I->t);
    }

    CASE(NOT) {
      vk_store_num(RA, (truth(vm, RB) ? 0 : 1));
      NEXT();
    }

    CASE(JUMP) { GOTO(I->t); }

    CASE(LOOP) { BACK(I->t); }

    CASE(WARM) {
      if (--f->proto->heat < 0) {
        SAVEPC();
        if (vk_spend(vm)) vk_limits_due(vm);
        I = vk_proto_switch(vm, f, I + I->t);
        DISPATCH();
      }
      BACK(I->t);
    }

    CASE(GET) {
      const vk_obj& self = RB;
      const vk_obj& key = RC;
      if (const vk_obj* item = _vk_list_item(self, key)) {
        vk_copy(RA, *item);
        NEXT();
      } else if (self.is(VK_DICT) && key.is(VK_STRING) && reads_unhooked(vm, self)) {
        vk_obj found;
        if (dict_read(vm, self, key, vk_hash_string(vm, key), nullptr, &found)) {
          vk_store(RA, found);
          NEXT();
        }
      }
      SAVEPC();
      vk_store(RA, vk_get(vm, self, key));
      NEXT();
    }

    CASE(GETK) {
      vk_key_cache* kc = I->u.key;
      const vk_obj& self = RB;
      if (self.is(VK_DICT) && unhooked_at(vm, self, VK_HOOK_GET, kc)) {
        if (const _vk_entry* entry = cached_entry(self.dict(), kc)) {
          vk_copy(RA, entry->value);
          NEXT();
        }
        SAVEPC();
        vk_obj found;
        if (dict_read(vm, self, kc->key, kc->hash, kc, &found)) {
          vk_store(RA, found);
          NEXT();
        }
      }
      SAVEPC();
      vk_store(RA, vk_get(vm, self, kc->key));
      NEXT();
    }

    CASE(GETM) {
      // As GETK, except that a function the read would bind to its object
      // (found in an object's meta chain, or a list or string method) is not
      // bound: the register gets the function marked as waiting for its self
      // (CALLM adds it), or, when the register held the object, the object
      // marked as waiting for the method kept in the site.
      vk_key_cache* kc = I->u.key;
      const vk_obj self = RB;
      SAVEPC();
      vk_obj method;
      bool waiting = false;
      if (self.is(VK_DICT) && unhooked_at(vm, self, VK_HOOK_GET, kc)) {
        _vk_dict* table = self.dict();
        const int32_t e = _vk_dict_probe(vm, table, kc->hash, kc->key);
        if (e >= 0) {
          vk_copy(RA, table->entries[e].value);
          NEXT();
        }
        // Only an object binds to itself: a plain dictionary binds to the
        // first object of its chain, which the generic read finds.
        if (self.kind() == VK_DICT_OBJECT) {
          if (const vk_obj* m = cached_method(vm, table, kc)) {
            method = *m;
            waiting = method.is(VK_FNC);
          } else {
            if (!vk_lookup_inherited(vm, self, kc->hash, kc->key, &method, &waiting)) {
              goto getm_generic;
            }
            // Found in the class itself: remember where.
            const vk_obj& meta = table->meta;
            if (meta.is(VK_DICT)) {
              _vk_dict* klass = meta.dict();
              const int32_t ke = _vk_dict_probe(vm, klass, kc->hash, kc->key);
              if (ke >= 0) {
                kc->klass = klass;
                kc->klass_stamp = klass->stamp;
                kc->meta_epoch = vm->meta_epoch;
                kc->klass_entry = ke;
              }
            }
          }
          if (!waiting) {
            vk_store(RA, method);
            NEXT();
          }
        }
      } else if (self.is(VK_LIST) || self.is(VK_STRING)) {
        int8_t& known = self.is(VK_LIST) ? kc->list_method : kc->string_method;
        if (known == -2) known = static_cast<int8_t>(vk_method_index(self, kc->key));
        const int32_t m = known;
        if (m >= 0) {
          method = vm->method_values[m];
          waiting = true;
        }
      }
      if (waiting) {
        // One store of the marked value: CALLM reads the register whole,
        // and a read that spans two stores waits for both to retire.
        vk_obj marked = self;
        if (I->x) {
          kc->method = method;
        } else {
          marked = method;
        }
        marked.hi |= VK_PENDING;
        vk_store(RA, marked);
        NEXT();
      }
    getm_generic:
      vk_store(RA, vk_get(vm, self, kc->key));
      NEXT();
    }

    CASE(SET) {
      const vk_obj& self = RA;
      const vk_obj& key = RB;
      if (vk_obj* item = stored_item(self, key)) {
        const vk_obj& v = RC;
        if (v.hi & VK_HEAP) self.list()->refs = 1;
        *item = v;
        vk_gc_mark(vm, v);
        NEXT();
      } else if (self.is(VK_DICT) && stores_unhooked(vm, self)) {
        SAVEPC();
        _vk_dict_store(vm, self.dict(), key, RC);
        NEXT();
      } else if (self.is(VK_LIST) && key.is(VK_NONE)) {
        SAVEPC();
        _vk_list_push(vm, self.list(), RC);
        NEXT();
      }
      SAVEPC();
      vk_set(vm, self, key, RC);
      NEXT();
    }

    CASE(SETV) {
      if (vk_obj* item = stored_item(RA, RB)) {
        vk_store_num(*item, I->u.k);
        NEXT();
      }
      SAVEPC();
      if (RA.is(VK_LIST) && RB.is(VK_NONE)) {
        _vk_list_push(vm, RA.list(), vk_num(I->u.k));
        NEXT();
      }
      vk_set(vm, RA, RB, vk_num(I->u.k));
      NEXT();
    }

    CASE(SETK) {
      vk_key_cache* kc = I->u.key;
      const vk_obj& self = RA;
      SAVEPC();
      if (self.is(VK_DICT) && unhooked_at(vm, self, VK_HOOK_SET, kc)) {
        const vk_obj& v = RC;
        _vk_dict* table = self.dict();
        // A key already present keeps its entry: only the value changes.
        if (_vk_entry* entry = cached_entry(table, kc)) {
          vk_copy(entry->value, v);
          vk_gc_mark(vm, v);
          NEXT();
        }
        kc->own_entry = _vk_dict_put_hashed(vm, table, kc->hash, kc->key, v);
        vk_gc_mark(vm, kc->key);
        vk_gc_mark(vm, v);
        NEXT();
      }
      vk_set(vm, self, kc->key, RC);
      NEXT();
    }

    CASE(GGET) {
      SAVEPC();
      vk_obj globals = f->globals(), key = RB, found;
      bool got = false;
      if (globals.is(VK_DICT)) {
        got = vk_try_get(vm, &found, globals, key);
      }
      if (!got) found = builtin_read(vm, key);
      vk_store(RA, found);
      NEXT();
    }

    CASE(GGETK) {
      SAVEPC();
      vk_key_cache* kc = I->u.key;
      const vk_obj& globals = f->globals();
      // The entry found last time, while the globals keep their layout.
      if (kc->dict && globals.dict() == kc->dict && kc->dict->stamp == kc->stamp) {
        vk_copy(RA, kc->dict->entries[kc->entry].value);
        NEXT();
      }
      vk_store(RA, global_read(vm, globals, kc));
      NEXT();
    }

    CASE(GSET) {
      SAVEPC();
      vk_set(vm, f->globals(), RA, RB);
      NEXT();
    }

    CASE(GSETK) {
      SAVEPC();
      vk_key_cache* kc = I->u.key;
      const vk_obj& globals = f->globals();
      // The plain globals' own entry for the name, while they keep their
      // layout: storing over a value is all the store would do.
      if (kc->dict && globals.dict() == kc->dict && kc->dict->stamp == kc->stamp &&
          globals.kind() == VK_DICT_PLAIN) {
        vk_copy(kc->dict->entries[kc->entry].value, RB);
        vk_gc_mark(vm, RB);
        NEXT();
      }
      global_store(vm, globals, kc, RB);
      NEXT();
    }

    CASE(IGET) {
      SAVEPC();
      vk_obj found;
      if (vk_try_get(vm, &found, RB, RC)) vk_store(RA, found);
      NEXT();
    }

    CASE(HAS) {
      SAVEPC();
      vk_store(RA, vk_has(vm, RB, RC));
      NEXT();
    }

    CASE(DEL) {
      SAVEPC();
      vk_del(vm, RA, RB);
      NEXT();
    }

    CASE(LEN) {
      const vk_obj& v = RB;
      if (v.is(VK_LIST)) {
        vk_store_num(RA, (v.list()->len));
      } else {
        SAVEPC();
        vk_store(RA, vk_len(vm, v));
      }
      NEXT();
    }

    CASE(LIST) {
      SAVEPC();
      vk_store(RA, vk_list_from(vm, I->c, &RB));
      NEXT();
    }

    CASE(DICT) {
      SAVEPC();
      vk_store(RA, vk_dict_from(vm, I->c / 2, &RB));
      NEXT();
    }

    CASE(DEF) {
      SAVEPC();
      vk_body* body = I->u.body;
      vk_obj fn = vk_fnc_code(vm, body->code, f->globals());
      fn.fnc()->proto = body->proto;
      vk_store(RA, fn);
      NEXT();
    }

    ITER_CASE(ITER, GOTO(I->t), NEXT())
    ITER_CASE(ITERB, BACK(I->t), GOTO(I->u.off))

    CASE(SETJMP) {
      f->thandler = I->x ? I + I->t : nullptr;
      NEXT();
    }

    CASE(RAISE) {
      SAVEPC();
      vk_raise(vm, vk_raised(vm, RA));
    }

    CASE(CAUGHT) {
      SAVEPC();
      vk_exc_settle(vm);
      vk_store(RA, vm->exc);
      NEXT();
    }

    GENERIC(MATCH, vk_num(vk_exc_match(vm, RB, RC)))

    CASE(ARITY) {
      const vk_obj& args = R[0];
      const int32_t given = args.is(VK_LIST) ? args.list()->len : 0;
      if (given < I->b || (I->c != VK_ANY_ARGS && given > I->c)) {
        SAVEPC();
        vk_arity_error(vm, RA, given, I->b, I->c);
      }
      NEXT();
    }

    CASE(DEBUG) {
      SAVEPC();
      vk_params_of(vm, 3, vk_str_lit("DEBUG:"), vk_num(I->a), RA);
      vk_print(vm);
      NEXT();
    }

    CASE(PARAMS) {
      SAVEPC();
      vk_store(RA, vk_params_from(vm, I->c, &RB));
      NEXT();
    }

    CASE(CALL) {
      SAVEPC();
    call_list:
      call.argv = nullptr;
      call.args = RC;
      call.params_reg = nullptr;
    call_rb:
      // R[a] = R[b](...)
      call.callee = RB;
      call.has_self = false;
      call.dest = &RA;
      goto call;
    }

    CASE(CALLR) {
      SAVEPC();
      if (const vk_ins* to = range_switch(vm, f, I)) {
        I = to;
        DISPATCH();
      }
      goto call_list;
    }

    CASE(CALLP) {
      SAVEPC();
      const vk_obj* argv = &R[I->u.call.first];
      const int32_t argc = I->u.call.n;
      vk_callframe* nf;
      CALLED(vk_precall_fast(vm, f, RB, nullptr, argv, argc, &RA, PARAMS_REG,
                             !(I->u.call.kind & VK_SITE_RANGE), &nf),
             nf);
      if ((I->u.call.kind & VK_SITE_RANGE) && is_range(vm, RB)) {
        int64_t first, by, count;
        if (range_count(argv, argc, &first, &by, &count)) {
          // What the call leaves: its argument list taken empty, and the
          // count in place of the list; then the NUMBER that zeroes the
          // counter, and on to the ITER.
          vk_obj list = vm->param_lists[vm->depth];
          list.list()->len = 0;
          vm->params = list;
          vk_store(RC, list);
          vk_store(RA, range_state(first, by, count, I->u.call.kind));
          vk_store_num(R[I->x], (0));
          GOTO(I->t);
        }
      }
      call.argv = argv;
      call.argc = argc;
      call.params_reg = PARAMS_REG;
      goto call_rb;
    }

    CASE(CALLM) {
      SAVEPC();
      call.callee = RB;
      call.has_self = (call.callee.hi & VK_PENDING) != 0;
      call.argv = &R[I->u.call.first];
      call.argc = I->u.call.n;
      if (call.has_self) {
        call.callee.hi &= ~VK_PENDING;
        if (I->u.call.kind & VK_SITE_SELF_WAITS) {
          call.self = call.callee;
          call.callee = I[I->u.call.getm].u.key->method;
        } else {
          call.self = R[I->u.call.self];
        }
      }
      vk_callframe* nf;
      CALLED(vk_precall_fast(vm, f, call.callee, call.has_self ? &call.self : nullptr, call.argv,
                             call.argc, &RA, PARAMS_REG, true, &nf),
             nf);
      call.dest = &RA;
      call.params_reg = PARAMS_REG;
      goto call;
    }

#ifdef VK_SWITCH_DISPATCH
  }
#endif

call : {
  // The call of the instruction at I, whose pc f holds (vm/frame.h).
  vk_callframe* nf = vk_precall<true>(vm, call);
  CALLED(nf ? VK_FRAME_PUSHED : VK_NATIVE_RAN, nf);
}

frame_return : {
  SAVEPC();
  vk_pop_frame(vm, f, result);
  if (f->bits & VK_FRAME_FLAT) {
    // Back in the frame below, which called from this loop.
    f--;
    R = f->regs;
    I = f->pc + 1;
    DISPATCH();
  }
  // The frame this loop started with has ended.
  return;
}
}
