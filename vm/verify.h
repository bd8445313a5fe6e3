// The module-image checker: code that enters the machine from outside (a
// ".vkc" file, a string given to `exec`) is refused unless the dispatch loop
// can run it without reading outside it or touching the registers of
// another frame.
#pragma once

#include <cstdint>

#include "runtime/value.h"

// Whether the len bytes at image form a well-formed module image: in the
// whole image and in every function body, the code starts with REGS (at
// least 1 in a function body) and no other instruction is a REGS, every
// register an instruction names lies below that count, each instruction and
// its payload lie inside the code, every jump, handler and branch lands on
// an instruction start of the same code, and the code ends in EOF, RETURN,
// RAISE or JUMP. Linear in len; allocates nothing.
bool vk_image_valid(const uint8_t* image, int64_t len);

// Raises "(vk_verify) RuntimeError: invalid module image" unless code is a
// string holding a well-formed module image.
void vk_verify(vk_vm* vm, vk_obj code);
