/*
 * Proves at compile time that opcodes are numbered 0, 1, 2 and so on, so vk_opcodes can be indexed
 * by number.
 */
#include "vm/bytecode.h"

namespace {

constexpr bool numbered_in_order() {
  int expected = 0;
#define VK_OPCODE(name, number, form, size, flow, ra, rb, rc, raises, top) \
  if ((number) != expected++) return false;
#include "vm/opcodes.h"
#undef VK_OPCODE
  return true;
}
static_assert(numbered_in_order(), "vm/opcodes.h must list opcodes in number order");

}  // namespace

const char* vk_opcode_name(int op) {
  if (op < 0 || op >= VK_OPCODE_COUNT) return nullptr;
  return vk_opcodes[op].name;
}

vk_operand_form vk_opcode_form(int op) {
  // An unknown opcode gets the form without operands.
  if (op < 0 || op >= VK_OPCODE_COUNT) return VK_FORM_N;
  return vk_opcodes[op].form;
}
