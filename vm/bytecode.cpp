#include "vm/bytecode.h"

namespace {

struct opcode_info {
  const char* name;
  vk_operand_form form;
};

// Indexed by opcode number; the list in vm/opcodes.h is in number order.
constexpr opcode_info opcode_table[] = {
#define VK_OPCODE(name, number, form) {#name, VK_FORM_##form},
#include "vm/opcodes.h"
#undef VK_OPCODE
};

constexpr bool numbered_in_order() {
  int expected = 0;
#define VK_OPCODE(name, number, form) \
  if ((number) != expected++) return false;
#include "vm/opcodes.h"
#undef VK_OPCODE
  return true;
}
static_assert(numbered_in_order(), "vm/opcodes.h must list opcodes in number order");
static_assert(sizeof opcode_table / sizeof opcode_table[0] == VK_OPCODE_COUNT);

}  // namespace

const char* vk_opcode_name(int op) {
  if (op < 0 || op >= VK_OPCODE_COUNT) return nullptr;
  return opcode_table[op].name;
}

vk_operand_form vk_opcode_form(int op) {
  if (op < 0 || op >= VK_OPCODE_COUNT) return VK_FORM_N;
  return opcode_table[op].form;
}
