// The plain form of a code block (vm/translate.h): one translated
// instruction for each image instruction, line markers kept as NOPs, so
// that the n-th instruction of the region (slot n) is instruction n of the
// form. Made in two passes over the code, nothing fused, for code that
// runs for the first time. The optimizer (vm/optimize.h) starts from the
// same layout and the same translation of each instruction.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/value.h"
#include "vm/translate.h"

// The instructions of a code region laid out as slots (a DEF covers its
// body), once what the image checker checks of one region (vm/verify.h)
// holds: every word of an instruction is one of the opcode table, every
// instruction and its payload lie inside, the first is a REGS and no other
// is, every register an instruction names lies below that REGS's count,
// every jump and handler lands on an instruction start, every skip passes
// one one-word instruction to another, and the last instruction never goes
// on to the next word.
struct vk_layout {
  std::vector<int32_t> word_of;  // the word where each slot starts
  int32_t nregs = 0;
  // STRING, DEF and POS instructions.
  int32_t nstrings = 0;
  int32_t nbodies = 0;
  int32_t npos = 0;
};

// Lays out code; false when the checker would refuse it as a region.
bool vk_lay_out(const vk_obj& code, vk_layout* l);
// The slot that starts at word w of a laid-out region, or -1.
int32_t vk_slot_at(const vk_layout& l, int64_t w);
// The translation of the image instruction at w on its own: its operation,
// operands and constant. Where it goes (t, x) and the strings and bodies it
// cuts from the code (u) are the caller's to fill in.
vk_ins vk_plain_ins(const uint8_t* w);
// The n bytes at p of code, a view sharing its storage.
vk_obj vk_code_view(const vk_obj& code, const uint8_t* p, int32_t n);
// The string a STRING at w puts in its register, and the code of the body
// a DEF at w defines.
vk_obj vk_string_of(const vk_obj& code, const uint8_t* w);
vk_obj vk_body_of(const vk_obj& code, const uint8_t* w);
// The plain form of code laid out as l.
vk_proto* vk_plain(const vk_obj& code, const vk_layout& l);
