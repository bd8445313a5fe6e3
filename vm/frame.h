// Pushing a frame: the one piece of code every call, module body and exec
// goes through.
#pragma once

#include "runtime/string.h"
#include "vm/call.h"
#include "vm/limits.h"
#include "vm/state.h"
#include "vm/translate.h"

// Makes the argument lists of the next VK_PARAM_LIST_BATCH call depths
// (vm/lifecycle.cpp).
void vk_more_param_lists(vk_vm* vm);

// Pushes a frame for code with globals above the top one, running its
// translated form proto from its entry; dest receives the result (or null).
// "(vk_frame) RuntimeError: stack overflow" when frames or registers run out,
// and a stop when a limit is due: checked before anything is stored, so a
// refused push leaves the slots above the top window as they were.
inline vk_callframe* vk_push_frame(vk_vm* vm, const vk_obj& globals, const vk_obj& code,
                                   vk_obj* dest, vk_proto* proto) {
  vk_obj* start = vm->regs;
  if (vm->depth > 0) {
    const vk_callframe& below = vm->frames[vm->depth];
    start = below.regs + below.nregs;
  }
  const int64_t first = (start - vm->regs) + 2;
  if (first + VK_WINDOW_RESERVE >= VK_REGISTERS || vm->depth >= VK_MAX_DEPTH) {
    vk_raise_msg(vm, "(vk_frame) RuntimeError: stack overflow");
  }
  // The new depth's argument list (for the calls the frame makes).
  if (vm->depth + 1 >= vm->params_made) vk_more_param_lists(vm);
  // A call is a step of work (vm/limits.h).
  if (vk_spend(vm)) vk_limits_due(vm);
  // The new frame addresses R[0] to R[255]; the collector scans up to there.
  const int32_t reach = static_cast<int32_t>(first) + 256;
  if (reach > vm->reg_top) vm->reg_top = reach;
  vk_store(start[0], globals);
  vk_store(start[1], code);
  vk_callframe& f = vm->frames[++vm->depth];
  f.proto = proto;
  f.pc = proto->ins + proto->entry;
  f.thandler = nullptr;
  f.regs = start + 2;
  f.dest = dest;
  f.nregs = proto->nregs;
  f.call_depth = vm->call_depth;
  f.bits = 0;
  return &f;
}
