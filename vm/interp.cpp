// Frames, the dispatch loop and the run loop.
#include <cmath>
#include <cstdint>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/string.h"
#include "vm/bytecode.h"
#include "vm/call.h"
#include "vm/state.h"

namespace {

// Slots a frame may still need above its R[0]: 255 registers plus the next
// frame's two hidden slots and one spare.
constexpr int64_t VK_WINDOW_RESERVE = 258;
constexpr int32_t VK_MAX_DEPTH = VK_FRAMES - 1;

// Offset of ip inside the frame's code string.
inline int32_t code_offset(const vk_callframe* f, const uint8_t* ip) {
  return static_cast<int32_t>(ip - reinterpret_cast<const uint8_t*>(f->code.string.text));
}

// The comparison of two numbers as vk_cmp computes it (a NaN difference is 0).
inline int32_t number_cmp(double x, double y) {
  double d = x - y;
  return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

inline int32_t compare(vk_vm* vm, vk_obj x, vk_obj y) {
  if (x.tag == VK_NUMBER && y.tag == VK_NUMBER) return number_cmp(x.number, y.number);
  return vk_cmp(vm, x, y);
}

inline bool truth(vk_vm* vm, vk_obj v) {
  if (v.tag == VK_NUMBER) return v.number != 0;
  return vk_truth(vm, v) != 0;
}

// A string key found in the own table of a dictionary; null when absent.
inline const vk_obj* own_entry(vk_vm* vm, vk_obj dict, vk_obj key) {
  int32_t slot = _vk_dict_slot(vm, dict.dict.part, key);
  return slot < 0 ? nullptr : &dict.dict.part->items[slot].value;
}

}  // namespace

void vk_frame(vk_vm* vm, vk_obj globals, vk_obj code, vk_obj* dest) {
  if (code.tag != VK_STRING) vk_raise_msg(vm, "(vk_frame) TypeError: code is not a string");
  vk_obj* start = vm->regs;
  if (vm->depth > 0) {
    const vk_callframe& below = vm->frames[vm->depth];
    start = below.regs + below.nregs;
  }
  // Checked before anything is stored, so a refused push leaves the slots
  // above the top window as they were.
  int64_t first = (start - vm->regs) + 2;
  if (first + VK_WINDOW_RESERVE >= VK_REGISTERS || vm->depth >= VK_MAX_DEPTH) {
    vk_raise_msg(vm, "(vk_frame) RuntimeError: stack overflow");
  }
  start[0] = globals;
  start[1] = code;
  vk_callframe& f = vm->frames[vm->depth + 1];
  f.code = code;
  f.ip = reinterpret_cast<const uint8_t*>(code.string.text);
  f.handler = nullptr;
  f.regs = start + 2;
  f.dest = dest;
  f.file = vk_str_lit("?");
  f.name = vk_str_lit("?");
  f.line = vk_str_lit("");
  f.globals = globals;
  f.line_no = 0;
  f.nregs = 0;
  vm->depth++;
}

void vk_frame_pop(vk_vm* vm, vk_obj value) {
  vk_callframe& f = vm->frames[vm->depth];
  if (f.dest) {
    *f.dest = value;
    vk_gc_mark(vm, value);
  }
  for (vk_obj* slot = f.regs - 2; slot < f.regs + f.nregs; slot++) *slot = vk_none;
  vm->depth--;
}

// The loop body is written once: CASE labels an instruction, NEXT dispatches
// the instruction at ip. By default through one table of label addresses;
// collector debug builds use a plain switch, which debuggers and sanitizers
// follow more easily.
#ifdef VK_GC_DEBUG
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
#define NEXT() goto* dispatch_table[ip[0]]
#endif

// Operand bytes and registers of the instruction at ip.
#define OP_A ip[1]
#define OP_B ip[2]
#define OP_C ip[3]
#define RA R[OP_A]
#define RB R[OP_B]
#define RC R[OP_C]

// A register range R[b] .. R[b+c-1] must stay inside the 256 addressable
// registers, which the register file always has room for.
#define CHECK_RANGE(first, count) \
  if ((first) + (count) > 256) goto invalid_instruction

// Number fast path, else the generic operation.
#define ARITH(name, expr, generic)                  \
  CASE(name) {                                      \
    vk_obj x = RB, y = RC;                          \
    if (x.tag == VK_NUMBER && y.tag == VK_NUMBER) { \
      double a = x.number, b = y.number;            \
      RA = vk_num(expr);                            \
    } else {                                        \
      RA = generic(vm, x, y);                       \
    }                                               \
    ip += 4;                                        \
  }                                                 \
  NEXT();

#define BINARY(name, generic) \
  CASE(name) {                \
    RA = generic(vm, RB, RC); \
    ip += 4;                  \
  }                           \
  NEXT();

#define COMPARE(name, test)          \
  CASE(name) {                       \
    int32_t d = compare(vm, RB, RC); \
    RA = vk_num((test) ? 1 : 0);     \
    ip += 4;                         \
  }                                  \
  NEXT();

int vk_step(vk_vm* vm) {
  vk_callframe* const f = &vm->frames[vm->depth];
  vk_obj* const R = f->regs;
  const uint8_t* ip = f->ip;

#ifndef VK_GC_DEBUG
  // Opcodes first, in number order (vm/bytecode.cpp checks the list);
  // every other byte is invalid.
#define INVALID1 &&L_invalid,
#define INVALID4 INVALID1 INVALID1 INVALID1 INVALID1
#define INVALID16 INVALID4 INVALID4 INVALID4 INVALID4
#define INVALID64 INVALID16 INVALID16 INVALID16 INVALID16
  static const void* const dispatch_table[] = {
#define VK_OPCODE(name, number, form) &&L_##name,
#include "vm/opcodes.h"
#undef VK_OPCODE
      INVALID64 INVALID64 INVALID64 INVALID4 INVALID4 INVALID4 INVALID1 INVALID1 INVALID1};
#undef INVALID1
#undef INVALID4
#undef INVALID16
#undef INVALID64
  static_assert(VK_OPCODE_COUNT == 49, "adjust the invalid entries of the dispatch table");
  static_assert(sizeof dispatch_table / sizeof dispatch_table[0] == 256);
#endif

  DISPATCH_BEGIN

  CASE(EOF) {
    f->ip = ip;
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
    RA = vk_num(compare(vm, RB, RC));
    ip += 4;
  }
  NEXT();

  CASE(GET) {
    vk_obj self = RB, key = RC, result;
    const vk_obj* entry = nullptr;
    if (self.tag == VK_LIST && key.tag == VK_NUMBER) {
      _vk_list* list = self.list.part;
      int32_t n = vk_to_i32(key.number);
      if (n < 0) n += list->len;
      if (n >= 0 && n < list->len) entry = &list->items[n];
    } else if (self.tag == VK_DICT && self.dict.kind == VK_DICT_PLAIN && key.tag == VK_STRING) {
      entry = own_entry(vm, self, key);
    }
    result = entry ? *entry : vk_get(vm, self, key);
    RA = result;
    vk_gc_mark(vm, result);
    ip += 4;
  }
  NEXT();

  CASE(SET) {
    vk_set(vm, RA, RB, RC);
    ip += 4;
  }
  NEXT();

  CASE(NUMBER) {
    RA = vk_num(vk_word_number(ip));
    ip += 12;
  }
  NEXT();

  CASE(STRING) {
    int32_t n = vk_word_ubc(ip);
    int32_t start = code_offset(f, ip) + 4;
    RA = vk_str_slice(vm, f->code, start, start + n);
    ip += 4 * (2 + n / 4);
  }
  NEXT();

  CASE(GGET) {
    vk_obj globals = f->globals, key = RB, result;
    bool found = false;
    if (globals.tag == VK_DICT) {
      if (key.tag == VK_STRING) {
        const vk_obj* entry = own_entry(vm, globals, key);
        if (entry) result = *entry;
        found = entry != nullptr;
      } else {
        found = vk_try_get(vm, &result, globals, key);
      }
    }
    if (!found) {
      vk_obj builtins = vm->builtins;
      const vk_obj* entry =
          key.tag == VK_STRING && builtins.tag == VK_DICT && builtins.dict.kind == VK_DICT_PLAIN
              ? own_entry(vm, builtins, key)
              : nullptr;
      result = entry ? *entry : vk_get(vm, builtins, key);
    }
    RA = result;
    vk_gc_mark(vm, result);
    ip += 4;
  }
  NEXT();

  CASE(GSET) {
    vk_set(vm, f->globals, RA, RB);
    ip += 4;
  }
  NEXT();

  CASE(MOVE) {
    RA = RB;
    ip += 4;
  }
  NEXT();

  CASE(DEF) {
    int32_t n = vk_word_sbc(ip);
    int32_t start = code_offset(f, ip) + 4;
    vk_obj body = vk_str_slice(vm, f->code, start, start + 4 * (n - 1));
    RA = vk_fnc_code(vm, body, f->globals);
    ip += 4 * n;
  }
  NEXT();

  CASE(PASS) { ip += 4; }
  NEXT();

  CASE(JUMP) { ip += 4 * vk_word_sbc(ip); }
  NEXT();

  CASE(CALL) {
    f->ip = ip + 4;
    vk_obj result = vk_call(vm, RB, RC);
    RA = result;
    vk_gc_mark(vm, result);
    return 0;
  }

  CASE(RETURN) {
    f->ip = ip;
    vk_frame_pop(vm, RA);
    return 0;
  }

  CASE(IF) { ip += truth(vm, RA) ? 8 : 4; }
  NEXT();

  CASE(DEBUG) {
    vk_params_of(vm, 3, vk_str_lit("DEBUG:"), vk_num(OP_A), RA);
    vk_print(vm);
    ip += 4;
  }
  NEXT();

  COMPARE(EQ, d == 0)
  COMPARE(LE, d <= 0)
  COMPARE(LT, d < 0)

  CASE(DICT) {
    CHECK_RANGE(OP_B, OP_C);
    RA = vk_dict_from(vm, OP_C / 2, &RB);
    ip += 4;
  }
  NEXT();

  CASE(LIST) {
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
    vk_obj v = RB;
    RA = v.tag == VK_LIST ? vk_num(v.list.part->len) : vk_len(vm, v);
    ip += 4;
  }
  NEXT();

  CASE(POS) {
    int32_t words = OP_A;
    int32_t start = code_offset(f, ip) + 4;
    f->line = vk_str_slice(vm, f->code, start, start + 4 * words - 1);
    f->line_no = vk_word_ubc(ip);
    ip += 4 * (1 + words);
  }
  NEXT();

  CASE(PARAMS) {
    CHECK_RANGE(OP_B, OP_C);
    RA = vk_params_from(vm, OP_C, &RB);
    ip += 4;
  }
  NEXT();

  CASE(IGET) {
    vk_obj found;
    if (vk_try_get(vm, &found, RB, RC)) RA = found;
    ip += 4;
  }
  NEXT();

  // The frame record is not in the register file: mark what it now holds,
  // as a store into a container would.
  CASE(FILE) {
    f->file = RA;
    vk_gc_mark(vm, f->file);
    ip += 4;
  }
  NEXT();

  CASE(NAME) {
    f->name = RA;
    vk_gc_mark(vm, f->name);
    ip += 4;
  }
  NEXT();

  COMPARE(NE, d != 0)

  BINARY(HAS, vk_has)

  CASE(RAISE) {
    f->ip = ip;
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
    vk_obj seq = RB, counter = RC;
    if (counter.tag != VK_NUMBER)
      vk_raise_msg(vm, "(vk_iter) TypeError: iteration over non-sequence");
    double k = counter.number;
    double len = seq.tag == VK_LIST ? seq.list.part->len : vk_len(vm, seq).number;
    if (k < len) {
      vk_obj item;
      int32_t i = vk_to_i32(k);
      if (seq.tag == VK_LIST && i >= 0) {
        item = seq.list.part->items[i];
      } else {
        item = vk_iter(vm, seq, counter);
      }
      // The counter first: when a and c name the same register the item wins.
      RC = vk_num(k + 1);
      RA = item;
      vk_gc_mark(vm, item);
      ip += 8;
    } else {
      ip += 4;
    }
  }
  NEXT();

  CASE(DEL) {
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
    RA = vk_bitwise_not(vm, RB);
    ip += 4;
  }
  NEXT();

  INVALID
invalid_instruction:
  f->ip = ip;
  vk_raise_msg(vm, "(vk_step) RuntimeError: invalid instruction");

  DISPATCH_END
}

void vk_run(vk_vm* vm, int32_t base) {
  const int32_t call_depth = vm->call_depth;
  vm->run_depth++;
  for (;;) {
    try {
      while (vm->depth >= base) vk_step(vm);
      break;
    } catch (vk_exception& e) {
      // The innermost loop chooses the handler frame; outer loops only pass
      // the exception on until it reaches the one that owns that frame.
      if (!e.unwound) {
        vk_unwind(vm);
        e.unwound = true;
      }
      vm->call_depth = call_depth;
      if (vm->depth < base) {
        vm->run_depth--;
        throw;
      }
    }
  }
  vm->run_depth--;
}
