// Frames, the dispatch loop and the run loop.
#include <emmintrin.h>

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

inline int32_t compare(vk_vm* vm, const vk_obj& x, const vk_obj& y) {
  if (x.tag == VK_NUMBER && y.tag == VK_NUMBER) return number_cmp(x.number, y.number);
  return vk_cmp(vm, x, y);
}

inline bool truth(vk_vm* vm, const vk_obj& v) {
  if (v.tag == VK_NUMBER) return v.number != 0;
  return vk_truth(vm, v) != 0;
}

// Register stores of new values write the record as two 16-byte halves.
// Field-by-field stores (or a record built on the stack and copied) leave
// pieces that a later whole-record copy of the register cannot take from
// the store buffer, and that stall costs more than the instruction itself.
inline void put_words(vk_obj& dst, uint64_t w0, uint64_t w1, uint64_t w2, uint64_t w3) {
  static_assert(sizeof(vk_obj) == 32);
  auto* halves = reinterpret_cast<__m128i*>(&dst);
  _mm_storeu_si128(halves, _mm_set_epi64x(static_cast<long long>(w1), static_cast<long long>(w0)));
  _mm_storeu_si128(halves + 1,
                   _mm_set_epi64x(static_cast<long long>(w3), static_cast<long long>(w2)));
}

template <typename T>
inline uint64_t word_of(T v) {
  static_assert(sizeof(T) == 8);
  uint64_t w;
  std::memcpy(&w, &v, sizeof w);
  return w;
}

// The code string of the running frame, kept in the dispatch loop's locals:
// STRING and POS cut views from it at every attribute name and line.
struct code_span {
  _vk_string* block;
  const uint8_t* end;

  // Stores into dst the n bytes from p as a view sharing the code's
  // storage; clamped to the code string like vk_str_slice, empty for n <= 0.
  void put(vk_obj& dst, const uint8_t* p, int32_t n) const {
    if (p > end) p = end;
    const int64_t room = end - p;
    const int64_t len = n <= 0 ? 0 : (n < room ? n : room);
    put_words(dst, VK_STRING, word_of(block), word_of(p), static_cast<uint64_t>(len));
  }
};

// The layout put_words assumes: the payload starts at the second word.
static_assert(offsetof(vk_obj, number) == 8 && offsetof(vk_obj, string.text) == 16 &&
              offsetof(vk_obj, string.len) == 24);

inline void put_num(vk_obj& dst, double d) { put_words(dst, VK_NUMBER, word_of(d), 0, 0); }

// The unowned string over static text.
inline void put_static(vk_obj& dst, const char* text, int32_t n) {
  put_words(dst, VK_STRING, 0, word_of(text), static_cast<uint64_t>(n));
}

// A string key found in the own table of a dictionary; null when absent.
inline const vk_obj* own_entry(vk_vm* vm, const vk_obj& dict, const vk_obj& key) {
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
  // The new frame addresses R[0] to R[255]; the collector scans up to there.
  const int32_t reach = static_cast<int32_t>(first) + 256;
  if (reach > vm->reg_top) vm->reg_top = reach;
  start[0] = globals;
  start[1] = code;
  vk_callframe& f = vm->frames[vm->depth + 1];
  f.code = code;
  f.ip = reinterpret_cast<const uint8_t*>(code.string.text);
  f.handler = nullptr;
  f.regs = start + 2;
  f.dest = dest;
  put_static(f.file, "?", 1);
  put_static(f.name, "?", 1);
  put_static(f.line, "", 0);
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
  // None is all bits zero.
  std::memset(static_cast<void*>(f.regs - 2), 0, sizeof(vk_obj) * static_cast<size_t>(f.nregs + 2));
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
    const vk_obj& x = RB;                           \
    const vk_obj& y = RC;                           \
    if (x.tag == VK_NUMBER && y.tag == VK_NUMBER) { \
      double a = x.number, b = y.number;            \
      put_num(RA, expr);                            \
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
    put_num(RA, (test) ? 1 : 0);     \
    ip += 4;                         \
  }                                  \
  NEXT();

int vk_step(vk_vm* vm) {
  vk_callframe* const f = &vm->frames[vm->depth];
  vk_obj* const R = f->regs;
  const uint8_t* ip = f->ip;
  const auto* code_start = reinterpret_cast<const uint8_t*>(f->code.string.text);
  const code_span code{f->code.string.block, code_start + f->code.string.len};

#ifndef VK_GC_DEBUG
  // Every byte that is no opcode leads to the invalid-instruction handler;
  // the table is filled from the opcode list on the first call.
  static const void* dispatch_table[256];
  if (__builtin_expect(dispatch_table[0] == nullptr, 0)) {
    for (const void*& entry : dispatch_table) entry = &&L_invalid;
#define VK_OPCODE(name, number, form, size, flow) dispatch_table[number] = &&L_##name;
#include "vm/opcodes.h"
#undef VK_OPCODE
  }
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
    put_num(RA, compare(vm, RB, RC));
    ip += 4;
  }
  NEXT();

  CASE(GET) {
    // Fast paths read through references and store straight into R[a]
    // (which may be R[b] or R[c]) only once the item has been read.
    const vk_obj& self = RB;
    const vk_obj& key = RC;
    if (self.tag == VK_LIST) {
      _vk_list* list = self.list.part;
      if (key.tag == VK_NUMBER) {
        int32_t n = vk_to_i32(key.number);
        if (n < 0) n += list->len;
        if (n >= 0 && n < list->len) {
          RA = list->items[n];
          vk_gc_mark(vm, RA);
          ip += 4;
          NEXT();
        }
      } else if (key.tag == VK_NONE && list->len > 0) {
        // The next positional argument.
        RA = _vk_list_take(vm, list, 0);
        vk_gc_mark(vm, RA);
        ip += 4;
        NEXT();
      }
    } else if (self.tag == VK_DICT && key.tag == VK_STRING &&
               (self.dict.kind == VK_DICT_PLAIN ||
                (self.dict.kind == VK_DICT_OBJECT && vk_hook_absent(vm, self, VK_HOOK_GET)))) {
      // What vk_get does once no "__get__" can be found: the own table,
      // then the meta chain (which binds methods for objects).
      _vk_dict* table = self.dict.part;
      const int32_t hash = vk_hash(vm, key);
      const int32_t slot = _vk_dict_probe(vm, table, hash, key);
      if (slot >= 0) {
        RA = table->items[slot].value;
        vk_gc_mark(vm, RA);
        ip += 4;
        NEXT();
      }
      vk_obj found;
      if (vk_lookup_inherited(vm, self, hash, key, &found)) {
        RA = found;
        vk_gc_mark(vm, found);
        ip += 4;
        NEXT();
      }
    }
    vk_obj result = vk_get(vm, self, key);
    RA = result;
    vk_gc_mark(vm, result);
    ip += 4;
  }
  NEXT();

  CASE(SET) {
    const vk_obj& self = RA;
    // A dictionary store goes to the own table unless a "__set__" hook
    // can be found.
    if (self.tag == VK_DICT &&
        (self.dict.kind != VK_DICT_OBJECT || vk_hook_absent(vm, self, VK_HOOK_SET))) {
      _vk_dict_store(vm, self.dict.part, RB, RC);
    } else {
      vk_set(vm, RA, RB, RC);
    }
    ip += 4;
  }
  NEXT();

  CASE(NUMBER) {
    put_num(RA, vk_word_number(ip));
    ip += 4 * vk_size_of<VK_OP_NUMBER>(ip);
  }
  NEXT();

  CASE(STRING) {
    int32_t n = vk_word_ubc(ip);
    code.put(RA, ip + 4, n);
    ip += 4 * vk_size_of<VK_OP_STRING>(ip);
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
    if (v.tag == VK_LIST) {
      put_num(RA, v.list.part->len);
    } else {
      RA = vk_len(vm, v);
    }
    ip += 4;
  }
  NEXT();

  CASE(POS) {
    int32_t words = OP_A;
    code.put(f->line, ip + 4, 4 * words - 1);
    f->line_no = vk_word_ubc(ip);
    ip += 4 * vk_size_of<VK_OP_POS>(ip);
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

  CASE(MOD) {
    const vk_obj& x = RB;
    const vk_obj& y = RC;
    int64_t a = 0, b = 0;
    if (x.tag == VK_NUMBER && y.tag == VK_NUMBER) {
      a = vk_to_i64(x.number);
      b = vk_to_i64(y.number);
    }
    // vk_mod raises for the divisors the hardware cannot take.
    if (b != 0 && !(a == INT64_MIN && b == -1)) {
      put_num(RA, static_cast<double>(a % b));
    } else {
      RA = vk_mod(vm, x, y);
    }
    ip += 4;
  }
  NEXT();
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
      put_num(RC, k + 1);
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
    put_num(RA, truth(vm, RB) ? 0 : 1);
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
