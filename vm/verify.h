// The module-image checker: code that enters the machine from outside (a
// ".vkc" file, a string given to `exec`) is refused unless the dispatch loop
// can run it without reading outside it or touching the registers of
// another frame.
#pragma once

#include <cstdint>

#include "runtime/value.h"
#include "vm/bytecode.h"

// Whether the len bytes at image form a well-formed module image: in the
// whole image and in every function body, the code starts with REGS (at
// least 1 in a function body) and no other instruction is a REGS, every
// register an instruction names lies below that count, each instruction and
// its payload lie inside the code, every jump, handler and branch lands on
// an instruction start of the same code, and the code ends in EOF, RETURN,
// RAISE or JUMP. Linear in len; allocates nothing.
bool vk_image_valid(const uint8_t* image, int64_t len);

// Whether the instruction at w keeps to what the checker demands of one
// instruction of a code region whose REGS declares nregs registers, with
// room words of the region from w on (first: w starts the region): an
// opcode of the table, every register it names below nregs, a REGS only
// first, its payload or function body inside the region, a skip over one
// one-word instruction to another, and only an instruction that never goes
// on to the next word at the region's end.
inline bool vk_instruction_ok(const uint8_t* w, int32_t room, int32_t nregs, bool first) {
  if (w[0] >= VK_OPCODE_COUNT) return false;
  if (vk_top_register(w) >= nregs) return false;
  // Only the first instruction sizes the frame.
  if (w[0] == VK_OP_REGS && !first) return false;
  const int32_t size = vk_extent(w);
  const vk_flow flow = vk_opcode_flow(w[0]);
  // A function body is at least one word.
  if (flow == VK_FLOW_BODY && size < 2) return false;
  // A skip passes exactly one word, and both ways go on inside.
  if (flow == VK_FLOW_SKIP && (room <= 2 || vk_extent(w + 4) != 1)) return false;
  // Payloads and bodies end inside; only an instruction that never goes on
  // to the next word may end at the region's end.
  return size < room || (size == room && (flow == VK_FLOW_END || flow == VK_FLOW_JUMP));
}

// Raises "RuntimeError: invalid module image" unless code is a
// string holding a well-formed module image.
void vk_verify(vk_vm* vm, vk_obj code);
