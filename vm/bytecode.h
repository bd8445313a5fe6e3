// Opcode numbers, names and properties, and the layout of module images,
// derived from the one opcode list in vm/opcodes.h; the operations of
// translated code, from vm/tops.h.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "images store numbers little-endian");

// EOF collides with the stdio macro, so opcode enumerators carry a prefix.
enum vk_opcode : uint8_t {
#define VK_OPCODE(name, number, form, size, flow, ra, rb, rc, raises, top) VK_OP_##name = number,
#include "vm/opcodes.h"
#undef VK_OPCODE
};

enum vk_operand_form { VK_FORM_N, VK_FORM_A, VK_FORM_AB, VK_FORM_ABC, VK_FORM_ABX, VK_FORM_SBX, VK_FORM_ASBX };
enum vk_size_rule { VK_SIZE_W1, VK_SIZE_W3, VK_SIZE_WSTR, VK_SIZE_WPOS };
enum vk_flow { VK_FLOW_NEXT, VK_FLOW_SKIP, VK_FLOW_JUMP, VK_FLOW_ARM, VK_FLOW_BODY, VK_FLOW_END };
// What an operand is to the registers (vm/opcodes.h).
enum vk_reg_effect : uint8_t { VK_REG_N, VK_REG_R, VK_REG_W, VK_REG_U, VK_REG_S, VK_REG_L, VK_REG_P };
enum vk_raising : uint8_t { VK_QUIET, VK_RAISES };

constexpr int VK_OPCODE_COUNT = 0
#define VK_OPCODE(name, number, form, size, flow, ra, rb, rc, raises, top) +1
#include "vm/opcodes.h"
#undef VK_OPCODE
    ;

// The operations of translated code (vm/tops.h).
enum vk_top : uint8_t {
#define VK_TOP(name) VK_T_##name,
#include "vm/tops.h"
#undef VK_TOP
};

constexpr int VK_TOP_COUNT = 0
#define VK_TOP(name) +1
#include "vm/tops.h"
#undef VK_TOP
    ;

struct vk_opcode_info {
  const char* name;
  vk_operand_form form;
  vk_size_rule size;
  vk_flow flow;
  vk_reg_effect regs[3];  // of a, b and c
  vk_raising raising;
  vk_top top;  // the operation of the plain form
};

// Indexed by opcode number; the list in vm/opcodes.h is in number order
// (checked in vm/bytecode.cpp).
inline constexpr vk_opcode_info vk_opcodes[] = {
#define VK_OPCODE(name, number, form, size, flow, ra, rb, rc, raises, top)           \
  {#name, VK_FORM_##form, VK_SIZE_##size, VK_FLOW_##flow, {VK_REG_##ra, VK_REG_##rb, VK_REG_##rc}, \
   VK_##raises, VK_T_##top},
#include "vm/opcodes.h"
#undef VK_OPCODE
};
static_assert(sizeof vk_opcodes / sizeof vk_opcodes[0] == VK_OPCODE_COUNT);

// Name of opcode op, or null above the last one.
const char* vk_opcode_name(int op);
// Operand form of opcode op (op must be below VK_OPCODE_COUNT).
vk_operand_form vk_opcode_form(int op);
// Flow of opcode op (op must be below VK_OPCODE_COUNT).
inline vk_flow vk_opcode_flow(int op) { return vk_opcodes[op].flow; }

// The number of registers in the range an operand of effect e starts: c,
// or the registers of the c/2 pairs (0 for the effects that are no range).
constexpr int32_t vk_range_count(vk_reg_effect e, const uint8_t* w) {
  return e == VK_REG_L ? w[3] : (e == VK_REG_P ? w[3] / 2 * 2 : 0);
}
// The highest register the instruction at w names (op below
// VK_OPCODE_COUNT), or -1 for none: an operand of effect L or P names the
// registers of its range, none when that is empty.
constexpr int32_t vk_top_register(const uint8_t* w) {
  int32_t top = -1;
  for (int i = 0; i < 3; i++) {
    const vk_reg_effect e = vk_opcodes[w[0]].regs[i];
    const int32_t r = w[1 + i];
    if (e == VK_REG_L || e == VK_REG_P) {
      const int32_t n = vk_range_count(e, w);
      if (n > 0 && r + n - 1 > top) top = r + n - 1;
    } else if (e != VK_REG_N && r > top) {
      top = r;
    }
  }
  return top;
}

// Instruction words are 4 bytes: op, a, b, c; images are 4-byte aligned at
// best, so payloads are read with memcpy.
constexpr int32_t vk_word_sbc(const uint8_t* w) { return static_cast<int16_t>((w[2] << 8) | w[3]); }
constexpr int32_t vk_word_ubc(const uint8_t* w) { return (w[2] << 8) | w[3]; }
inline double vk_word_number(const uint8_t* w) {
  double d;
  std::memcpy(&d, w + 4, sizeof d);  // payload is little-endian, as is the host
  return d;
}
// Size in words of an instruction w with the size rule rule, payload included.
constexpr int32_t vk_size_by_rule(vk_size_rule rule, const uint8_t* w) {
  switch (rule) {
    case VK_SIZE_W1: return 1;
    case VK_SIZE_W3: return 3;
    case VK_SIZE_WSTR: return 2 + vk_word_ubc(w) / 4;
    case VK_SIZE_WPOS: return 1 + w[1];
  }
  return 1;
}
// The same for an instruction whose opcode is known where it is used.
template <int op>
constexpr int32_t vk_size_of(const uint8_t* w) {
  return vk_size_by_rule(vk_opcodes[op].size, w);
}
// Size in words of the instruction at w; 1 for words that are no opcode.
inline int32_t vk_word_size(const uint8_t* w) {
  return w[0] < VK_OPCODE_COUNT ? vk_size_by_rule(vk_opcodes[w[0]].size, w) : 1;
}
// Words the instruction at w covers in its own code: a DEF covers its body.
inline int32_t vk_extent(const uint8_t* w) {
  if (w[0] >= VK_OPCODE_COUNT) return 1;
  return vk_opcode_flow(w[0]) == VK_FLOW_BODY ? vk_word_sbc(w) : vk_word_size(w);
}
