// Translated code: each code block (a module image or a function body) runs
// as an array of instructions kept beside the code string, never in it.
// Code that runs for the first time gets the plain form: one instruction
// for each image instruction but the line markers, made in one pass. Code
// that runs again, or whose loops turn often, gets the optimized form, in
// which an instruction may cover a run of image instructions (a constant
// and the operation that uses it, a comparison and its branch, an argument
// list and its call). Either form holds the instructions in image order
// without line markers, so each one's next is the one after it, and jumps
// name instructions of the array. A jump target always starts an
// instruction: no run covers one. Constants are folded into operands, and
// line markers become a table read only for tracebacks.
//
// What translated code leaves in registers, frames, lists and dictionaries
// is what the image's instructions leave there, with two exceptions that no
// instruction can tell apart: a method read only to be called leaves the
// unbound function (marked VK_PENDING) instead of a new bound method, and
// the list of a `range` call that only drives its loop is never made (its
// register holds the count, marked VK_RANGE; marked VK_RANGE_NEXT too, it
// holds the next item and the step, and the loop's counter is left alone).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/state.h"
#include "runtime/value.h"
#include "vm/bytecode.h"
#include "vm/call.h"

// Bits of vk_obj::hi that only translated code sets (see above).
constexpr uint64_t VK_PENDING = 0x200;
constexpr uint64_t VK_RANGE = 0x400;
constexpr uint64_t VK_RANGE_NEXT = 0x800;

// A string key with its hash, and what its lookups found last.
struct vk_key_cache {
  vk_obj key;
  int32_t hash;
  // GGETK: the dictionary and entry where the name was found, valid while
  // the dictionary's stamp is `stamp` (and, for a builtin, while the
  // globals, which must not hold the name, keep `miss_stamp`).
  const _vk_dict* dict;
  uint64_t stamp;
  const _vk_dict* miss_dict;
  uint64_t miss_stamp;
  int32_t entry;
  // GETK/SETK: the entry where the key last sat in an own table, tried
  // before probing.
  int32_t own_entry;
  // The key last found equal there: the very same string value (the same
  // bytes of the same storage) needs no comparison.
  vk_obj seen_key;
  // The meta and meta epoch of the last receiver whose chain was found short
  // enough to hold no hook within the lookup's depth.
  uint64_t chain_hi;
  uint64_t chain_lo;
  uint64_t chain_epoch;
  // GETM: the entry of the class (the receiver's meta) where the method was
  // found, valid while the class keeps its layout and no meta or hook has
  // changed anywhere.
  const _vk_dict* klass;
  uint64_t klass_stamp;
  uint64_t meta_epoch;
  int32_t klass_entry;
  // GETM on a list or a string: the index of the method the key names in
  // vm->method_values (-1: none), or -2 until first asked.
  int8_t list_method;
  int8_t string_method;
  // GETM whose register holds the waiting self: the method it found, for
  // the CALLM that follows with nothing between them that could run
  // another read of this site.
  vk_obj method;
};

enum : uint8_t {
  VK_SITE_RANGE = 1,        // CALLP: may run as a count for the ITER at T
  VK_SITE_SELF_WAITS = 2,   // CALLM: the callee register holds the self
  VK_SITE_LIST_UNSEEN = 4,  // CALLP, CALLM: nothing reads the argument list in R[c]
  VK_SITE_RANGE_NEXT = 8,   // CALLP with VK_SITE_RANGE: nothing else reads the loop's counter
};

struct vk_call_site {
  uint8_t n;  // arguments R[first .. first+n-1]
  uint8_t first;
  uint8_t self;  // CALLM: the register of the self, or of the callee (VK_SITE_SELF_WAITS)
  uint8_t kind;
  int16_t getm;  // CALLM: its GETM, in instructions from it
};

// A function body a DEF cuts from the code, and its translated code once
// a function made from it has been called.
struct vk_body {
  vk_obj code;
  vk_proto* proto;
};

// A whole divisor from 1 to 2^31 - 1 of a MOD_RKI, with its reciprocal.
struct vk_divisor {
  double k;
  double inverse;
  int64_t d;
};

struct vk_ins {
  uint8_t op;  // vk_top
  uint8_t a, b, c;
  int16_t t;  // target, in instructions from this one
  uint8_t x;
  union {
    double k;
    const vk_obj* s;
    vk_key_cache* key;
    vk_call_site call;
    vk_body* body;
    const vk_divisor* div;
    int32_t off;  // ITERB: where the loop is left, in instructions from this one
    uint64_t bits;
  } u;
};
static_assert(sizeof(vk_ins) == 16);

// Rounds a loop of the plain form turns before its frame goes on in the
// optimized form.
constexpr int32_t VK_WARM_ROUNDS = 1000;

struct vk_proto {
  vk_ins* ins;  // n instructions
  int32_t n;
  vk_obj code;
  // The plain form counts down the rounds of its loops in `heat`; when
  // they are spent, or when the code runs again, the optimized form is
  // made and kept in `better` (the plain form itself when the optimizer
  // refused the code).
  bool plain;
  int32_t heat;
  vk_proto* better;
  // The image instruction (its index among the code's instructions, a slot)
  // where each instruction starts.
  int32_t* slot_of;
  // Slots of the line markers, ascending, and their byte offsets in the code.
  int32_t* pos_slot;
  int32_t* pos_offset;
  int32_t npos;
  // Calls from translated code enter at `entry` (its REGS folded) or, when
  // the body starts by taking `nparams` positional parameters, at
  // `fast_entry` with these effects of the skipped prologue applied.
  int32_t entry;
  int32_t fast_entry;  // -1: no fast entry
  int32_t exact_args;  // nparams with a fast entry, else -1
  bool list_read;      // whether code after the fast entry may read R[0]
  uint8_t nregs;
  uint8_t nparams;
  uint8_t* param_reg;  // nparams registers, in order
  // The ARITY the skipped prologue checks: the names it raises with (None:
  // there is none) and the most arguments it takes (VK_ANY_ARGS: any).
  vk_obj arity_names;
  uint8_t arity_max;
  uint8_t nloads;      // registers the skipped prologue leaves a constant in
  uint8_t* load_reg;
  vk_obj* load_value;
  vk_obj file;  // set by the skipped prologue (None: it sets nothing)
  vk_obj name;
  // Storage the instructions point into.
  vk_obj* strings;
  int32_t nstrings;
  vk_key_cache* keys;
  int32_t nkeys;
  vk_body* bodies;
  int32_t nbodies;
  vk_divisor* divisors;
  int32_t ndivisors;
};

// The translated form a new frame of code runs: the plain form the first
// time, the optimized one afterwards, made now if need be. Raises
// "RuntimeError: invalid module image" for code the translator
// refuses (whatever the image checker refuses of one code region,
// vm/verify.h), and the memory refusal when the plain form does not fit
// under the memory cap.
vk_proto* vk_proto_to_run(vk_vm* vm, vk_obj code);
// The optimized form of code (the plain one when the optimizer refuses
// it), made now if need be: for tools and tests. Null as above.
vk_proto* vk_proto_optimized(vk_vm* vm, vk_obj code);
// The optimized form of the code whose plain form is p, made now if need be
// (p itself when the optimizer refuses it); p when p is optimized.
vk_proto* vk_proto_warm(vk_vm* vm, vk_proto* p);
// The slot of instruction i of form p (in the plain form, its index), and
// the first instruction of p at or after a slot.
int32_t vk_proto_slot(const vk_proto* p, const vk_ins* i);
const vk_ins* vk_proto_at(const vk_proto* p, int32_t slot);
// Frame f, which runs a plain form, goes on in the optimized form q; its
// armed handler moves there too.
void vk_proto_move(vk_callframe* f, vk_proto* q);
// The rounds of a loop in frame f, which runs a plain form, are spent at a
// jump back to `to`: f goes on in the optimized form, at the instruction
// returned.
const vk_ins* vk_proto_switch(vk_vm* vm, vk_callframe* f, const vk_ins* to);
// Drops every translated code (at shutdown).
void vk_forget_all_code(vk_vm* vm);
// The line of a translated frame (see vk_frame_line).
vk_line vk_proto_line(vk_vm* vm, const vk_proto* p, const vk_ins* pc);
// The name of a translated opcode, or null.
const char* vk_top_name(int op);
// A listing of the translated form of a code block, for tools.
std::string vk_proto_listing(const vk_proto* p);
