// Frames, the literal dispatch loop and the run loop.
//
// The literal loop executes instructions from the code string's bytes as
// they stand. It runs code that has no translated form (vm/translate.h)
// and, in builds that translate nothing, everything.
#include "vm/interp.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/lookup.h"
#include "runtime/ops.h"
#include "runtime/string.h"
#include "vm/bytecode.h"
#include "vm/call.h"
#include "vm/exec.h"
#include "vm/frame.h"
#include "vm/limits.h"
#include "vm/state.h"
#include "vm/translate.h"

namespace {

// The comparison of two numbers as vk_cmp computes it (a NaN difference is 0).
inline int32_t number_cmp(double x, double y) {
  double d = x - y;
  return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

inline int32_t compare(vk_vm* vm, const vk_obj& x, const vk_obj& y) {
  if (x.is(VK_NUMBER) && y.is(VK_NUMBER)) return number_cmp(x.num(), y.num());
  return vk_cmp(vm, x, y);
}

inline bool truth(vk_vm* vm, const vk_obj& v) {
  if (v.is(VK_NUMBER)) return v.num() != 0;
  return vk_truth(vm, v) != 0;
}

// The n bytes at p of the running frame's code, as a view sharing its
// storage; clamped to the code string like vk_str_slice, empty for n <= 0.
inline vk_obj code_view(const vk_obj& code, const uint8_t* start, const uint8_t* p, int32_t n) {
  const int64_t off = p - start;
  const int64_t room = code.len() - off;
  const int64_t len = n <= 0 ? 0 : (n < room ? n : room);
  return vk_obj{static_cast<uint32_t>(len) | ((code.lo >> 32) + static_cast<uint64_t>(off)) << 32,
                code.hi};
}

// A string key found in the own table of a dictionary; null when absent.
inline const vk_obj* own_entry(vk_vm* vm, const vk_obj& dict, const vk_obj& key) {
  int32_t e = _vk_dict_slot(vm, dict.dict(), key);
  return e < 0 ? nullptr : &dict.dict()->entries[e].value;
}

}  // namespace

void vk_frame(vk_vm* vm, vk_obj globals, vk_obj code, vk_obj* dest) {
  if (!code.is(VK_STRING)) vk_raise_msg(vm, "(vk_frame) TypeError: code is not a string");
  vk_frame_for(vm, globals, code, dest, vk_proto_to_run(vm, code));
}

void vk_frame_for(vk_vm* vm, vk_obj globals, vk_obj code, vk_obj* dest, vk_proto* proto) {
  vk_push_frame(vm, globals, code, dest, proto, 0);
}

void vk_frame_pop(vk_vm* vm, vk_obj value) {
  vk_callframe& f = vm->frames[vm->depth];
  if (f.dest) {
    *f.dest = value;
    vk_gc_mark(vm, value);
  }
  // None is all bits zero.
  std::memset(static_cast<void*>(f.regs - 2), 0, sizeof(vk_obj) * static_cast<size_t>(f.nregs + 2));
  vm->depth--;
}

// The loop body is written once: CASE labels an instruction, NEXT dispatches
// the instruction at ip. By default through one table of label addresses;
// builds with VK_SWITCH_DISPATCH use a plain switch, which debuggers and
// sanitizers follow more easily.
#ifdef VK_SWITCH_DISPATCH
#define DISPATCH_BEGIN \
  dispatch:            \
  switch (ip[0]) {
#define DISPATCH_END }
#define CASE(name) case VK_OP_##name:
#define INVALID default:
#define NEXT() goto dispatch
#else
#define DISPATCH_BEGIN NEXT();
#define DISPATCH_END
#define CASE(name) L_##name:
#define INVALID \
  L_invalid:
#define NEXT() goto* (ip[0] < VK_OPCODE_COUNT ? dispatch_table[ip[0]] : &&L_invalid)
#endif

// Operand bytes and registers of the instruction at ip.
#define OP_A ip[1]
#define OP_B ip[2]
#define OP_C ip[3]
#define RA R[OP_A]
#define RB R[OP_B]
#define RC R[OP_C]

// The frame's position is the instruction being executed whenever anything
// can raise, so that the traceback shows its line.
#define SAVE() (f->ip = ip)

// A register range R[b] .. R[b+c-1] must stay inside the 256 addressable
// registers, which the register file always has room for.
#define CHECK_RANGE(first, count) \
  if ((first) + (count) > 256) goto invalid_instruction

// Number fast path, else the generic operation.
#define ARITH(name, expr, generic)                    \
  CASE(name) {                                        \
    const vk_obj& x = RB;                             \
    const vk_obj& y = RC;                             \
    if (x.is(VK_NUMBER) && y.is(VK_NUMBER)) {         \
      double a = x.num(), b = y.num();                \
      RA = vk_num(expr);                              \
    } else {                                          \
      SAVE();                                         \
      RA = generic(vm, x, y);                         \
    }                                                 \
    ip += 4;                                          \
  }                                                   \
  NEXT();

#define BINARY(name, generic) \
  CASE(name) {                \
    SAVE();                   \
    RA = generic(vm, RB, RC); \
    ip += 4;                  \
  }                           \
  NEXT();

#define COMPARE(name, test)          \
  CASE(name) {                       \
    SAVE();                          \
    int32_t d = compare(vm, RB, RC); \
    RA = vk_num((test) ? 1 : 0);     \
    ip += 4;                         \
  }                                  \
  NEXT();

int vk_step(vk_vm* vm) {
  vk_callframe* const f = &vm->frames[vm->depth];
  vk_obj* const R = f->regs;
  const uint8_t* ip = f->ip;
  const vk_obj code = f->code();
  const auto* code_start = reinterpret_cast<const uint8_t*>(code.text());

#ifndef VK_SWITCH_DISPATCH
  // One entry per opcode, in number order; every byte that is no opcode
  // leads to the invalid-instruction handler.
  static const void* const dispatch_table[] = {
#define VK_OPCODE(name, number, form, size, flow, ra, rb, rc, raises) &&L_##name,
#include "vm/opcodes.h"
#undef VK_OPCODE
  };
  static_assert(sizeof dispatch_table / sizeof dispatch_table[0] == VK_OPCODE_COUNT);
#endif

  DISPATCH_BEGIN

  CASE(EOF) {
    SAVE();
    vk_frame_pop(vm, vk_none);
    return 0;
  }

  ARITH(ADD, a + b, vk_add)
  ARITH(SUB, a - b, vk_sub)
  ARITH(MUL, a * b, vk_mul)
  ARITH(DIV, a / b, vk_div)
  ARITH(POW, std::pow(a, b), vk_pow)
  BINARY(BITAND, vk_bitwise_and)
  BINARY(BITOR, vk_bitwise_or)

  CASE(CMP) {
    SAVE();
    RA = vk_num(compare(vm, RB, RC));
    ip += 4;
  }
  NEXT();

  CASE(GET) {
    const vk_obj& self = RB;
    const vk_obj& key = RC;
    if (const vk_obj* item = _vk_list_item(self, key)) {
      RA = *item;
      ip += 4;
      NEXT();
    }
    SAVE();
    vk_obj result = vk_get(vm, self, key);
    RA = result;
    ip += 4;
  }
  NEXT();

  CASE(SET) {
    SAVE();
    vk_set(vm, RA, RB, RC);
    ip += 4;
  }
  NEXT();

  CASE(NUMBER) {
    RA = vk_num(vk_word_number(ip));
    ip += 4 * vk_size_of<VK_OP_NUMBER>(ip);
  }
  NEXT();

  CASE(STRING) {
    RA = code_view(code, code_start, ip + 4, vk_word_ubc(ip));
    ip += 4 * vk_size_of<VK_OP_STRING>(ip);
  }
  NEXT();

  CASE(GGET) {
    SAVE();
    vk_obj globals = f->globals(), key = RB, result;
    bool found = false;
    if (globals.is(VK_DICT)) {
      if (key.is(VK_STRING)) {
        const vk_obj* entry = own_entry(vm, globals, key);
        if (entry) result = *entry;
        found = entry != nullptr;
      } else {
        found = vk_try_get(vm, &result, globals, key);
      }
    }
    if (!found) result = vk_get(vm, vm->builtins, key);
    RA = result;
    ip += 4;
  }
  NEXT();

  CASE(GSET) {
    SAVE();
    vk_set(vm, f->globals(), RA, RB);
    ip += 4;
  }
  NEXT();

  CASE(MOVE) {
    RA = RB;
    ip += 4;
  }
  NEXT();

  CASE(DEF) {
    SAVE();
    int32_t n = vk_word_sbc(ip);
    RA = vk_fnc_code(vm, code_view(code, code_start, ip + 4, 4 * (n - 1)), f->globals());
    ip += 4 * n;
  }
  NEXT();

  CASE(PASS) { ip += 4; }
  NEXT();

  CASE(JUMP) {
    const int32_t n = vk_word_sbc(ip);
    if (n <= 0 && vk_spend(vm)) {
      SAVE();
      vk_limits_due(vm);
    }
    ip += 4 * n;
  }
  NEXT();

  CASE(CALL) {
    SAVE();
    const vk_obj callee = RB;
    if (callee.is(VK_FNC) && (callee.flags() & VK_FNC_BYTECODE)) {
      // A bytecode callee runs in this run loop, on no native stack; the
      // frame goes on after the call once the callee has ended.
      vm->params = RC;
      vk_enter(vm, callee, RC, &RA);
      f->ip = ip + 4;
      return 0;
    }
    vk_obj result = vk_call(vm, callee, RC);
    RA = result;
    f->ip = ip + 4;
    return 0;
  }

  CASE(RETURN) {
    SAVE();
    vk_frame_pop(vm, RA);
    return 0;
  }

  CASE(IF) { ip += truth(vm, RA) ? 8 : 4; }
  NEXT();

  CASE(DEBUG) {
    SAVE();
    vk_params_of(vm, 3, vk_str_lit("DEBUG:"), vk_num(OP_A), RA);
    vk_print(vm);
    ip += 4;
  }
  NEXT();

  COMPARE(EQ, d == 0)
  COMPARE(LE, d <= 0)
  COMPARE(LT, d < 0)

  CASE(DICT) {
    SAVE();
    CHECK_RANGE(OP_B, OP_C);
    RA = vk_dict_from(vm, OP_C / 2, &RB);
    ip += 4;
  }
  NEXT();

  CASE(LIST) {
    SAVE();
    CHECK_RANGE(OP_B, OP_C);
    RA = vk_list_from(vm, OP_C, &RB);
    ip += 4;
  }
  NEXT();

  CASE(NONE) {
    RA = vk_none;
    ip += 4;
  }
  NEXT();

  CASE(LEN) {
    SAVE();
    RA = vk_len(vm, RB);
    ip += 4;
  }
  NEXT();

  // Lines are found from the position when a traceback needs them.
  CASE(POS) { ip += 4 * vk_size_of<VK_OP_POS>(ip); }
  NEXT();

  CASE(PARAMS) {
    SAVE();
    CHECK_RANGE(OP_B, OP_C);
    RA = vk_params_from(vm, OP_C, &RB);
    ip += 4;
  }
  NEXT();

  CASE(IGET) {
    SAVE();
    vk_obj found;
    if (vk_try_get(vm, &found, RB, RC)) RA = found;
    ip += 4;
  }
  NEXT();

  CASE(FILE) {
    f->file = RA;
    f->bits |= VK_FRAME_FILE;
    ip += 4;
  }
  NEXT();

  CASE(NAME) {
    f->name = RA;
    f->bits |= VK_FRAME_NAME;
    ip += 4;
  }
  NEXT();

  COMPARE(NE, d != 0)

  BINARY(HAS, vk_has)

  CASE(RAISE) {
    SAVE();
    vk_raise(vm, RA);
  }

  CASE(SETJMP) {
    int32_t n = vk_word_sbc(ip);
    f->handler = n ? ip + 4 * n : nullptr;
    ip += 4;
  }
  NEXT();

  BINARY(MOD, vk_mod)
  BINARY(LSH, vk_lsh)
  BINARY(RSH, vk_rsh)

  CASE(ITER) {
    SAVE();
    vk_obj counter = RC, item;
    if (vk_iter(vm, RB, &counter, &item)) {
      // The counter first: when a and c name the same register the item wins.
      RC = counter;
      RA = item;
      ip += 8;
    } else {
      ip += 4;
    }
  }
  NEXT();

  CASE(DEL) {
    SAVE();
    vk_del(vm, RA, RB);
    ip += 4;
  }
  NEXT();

  CASE(REGS) {
    f->nregs = OP_A;
    ip += 4;
  }
  NEXT();

  BINARY(BITXOR, vk_bitwise_xor)

  CASE(IFN) { ip += truth(vm, RA) ? 4 : 8; }
  NEXT();

  CASE(NOT) {
    RA = vk_num(truth(vm, RB) ? 0 : 1);
    ip += 4;
  }
  NEXT();

  CASE(BITNOT) {
    SAVE();
    RA = vk_bitwise_not(vm, RB);
    ip += 4;
  }
  NEXT();

  INVALID
invalid_instruction:
  SAVE();
  vk_raise_msg(vm, "(vk_step) RuntimeError: invalid instruction");

  DISPATCH_END
}

void vk_run(vk_vm* vm, int32_t base) {
  vm->run_depth++;
  for (;;) {
    try {
      while (vm->depth >= base) {
        if (vm->frames[vm->depth].proto) {
          vk_exec(vm, base);
        } else {
          vk_step(vm);
        }
      }
      break;
    } catch (vk_exception& e) {
      // The innermost loop chooses the handler frame; outer loops only pass
      // the exception on until it reaches the one that owns that frame.
      if (!e.unwound) vk_unwind(vm, e);
      if (e.unhandled || vm->depth < base) {
        vm->run_depth--;
        throw;
      }
      vm->call_depth = vm->frames[vm->depth].call_depth;
    }
  }
  vm->run_depth--;
}
