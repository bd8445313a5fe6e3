// Opcode numbers and names, and the layout of module images, derived from
// the one opcode list in vm/opcodes.h.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "images store numbers little-endian");

// EOF collides with the stdio macro, so opcode enumerators carry a prefix.
enum vk_opcode : uint8_t {
#define VK_OPCODE(name, number, form) VK_OP_##name = number,
#include "vm/opcodes.h"
#undef VK_OPCODE
};

enum vk_operand_form { VK_FORM_N, VK_FORM_A, VK_FORM_AB, VK_FORM_ABC, VK_FORM_ABX, VK_FORM_SBX, VK_FORM_ASBX };

constexpr int VK_OPCODE_COUNT = 0
#define VK_OPCODE(name, number, form) +1
#include "vm/opcodes.h"
#undef VK_OPCODE
    ;

// Name of opcode op, or null above the last one.
const char* vk_opcode_name(int op);
// Operand form of opcode op (op must be below VK_OPCODE_COUNT).
vk_operand_form vk_opcode_form(int op);

// Instruction words are 4 bytes: op, a, b, c; images are 4-byte aligned at
// best, so payloads are read with memcpy.
inline int32_t vk_word_sbc(const uint8_t* w) { return static_cast<int16_t>((w[2] << 8) | w[3]); }
inline int32_t vk_word_ubc(const uint8_t* w) { return (w[2] << 8) | w[3]; }
inline double vk_word_number(const uint8_t* w) {
  double d;
  std::memcpy(&d, w + 4, sizeof d);  // payload is little-endian, as is the host
  return d;
}
// Size in words of the instruction at w, payload included.
inline int32_t vk_word_size(const uint8_t* w) {
  switch (w[0]) {
    case VK_OP_NUMBER: return 3;
    case VK_OP_STRING: return 2 + vk_word_ubc(w) / 4;
    case VK_OP_POS: return 1 + w[1];
    default: return 1;
  }
}
