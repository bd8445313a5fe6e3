// Calls, raising, unwinding and the traceback.
#include "vm/call.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "builtins/builtins.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/lookup.h"
#include "runtime/ops.h"
#include "runtime/string.h"
#include "vm/bytecode.h"
#include "vm/state.h"
#include "vm/translate.h"

namespace {


// Calls that insert a value or hand the list to a native routine need a
// real argument list.
void need_list(vk_vm* vm, const vk_obj& args) {
  if (args.tag() != VK_LIST) vk_raise_msg(vm, "(vk_call) TypeError: argument list expected");
}

vk_obj call_function(vk_vm* vm, const vk_obj& callee, const vk_obj& args) {
  const int32_t flags = callee.flags();
  if (!(flags & VK_FNC_BYTECODE)) {
    need_list(vm, args);
    vk_obj result = _vk_call_native(vm, callee);
    vk_gc_mark(vm, result);
    return result;
  }
  if (flags & VK_FNC_BOUND) need_list(vm, args);
  _vk_fnc* fn = callee.fnc();
  vk_obj result = vk_none;
  if (!fn->code.is(VK_STRING)) vk_raise_msg(vm, "(vk_frame) TypeError: code is not a string");
  if (!fn->proto) fn->proto = vk_proto_of(vm, fn->code);
  vk_frame_for(vm, fn->globals, fn->code, &result, fn->proto);
  vm->frames[vm->depth].regs[0] = args;
  // After R[0] is set: the body sees self through the same list.
  if (flags & VK_FNC_BOUND) _vk_list_insert_at(vm, args.list(), 0, fn->self);
  vk_run(vm, vm->depth);
  return result;
}

vk_obj call_value(vk_vm* vm, const vk_obj& callee, const vk_obj& args) {
  vm->params = args;
  if (callee.tag() == VK_FNC) return call_function(vm, callee, args);
  if (callee.tag() == VK_DICT) {
    vk_obj hook;
    if (callee.kind() == VK_DICT_PLAIN && vk_lookup_hook(vm, callee, VK_HOOK_NEW, &hook)) {
      need_list(vm, args);
      _vk_list_insert_at(vm, args.list(), 0, callee);
      return vk_call(vm, hook, args);
    }
    if (callee.kind() == VK_DICT_OBJECT && vk_lookup_hook(vm, callee, VK_HOOK_CALL, &hook)) {
      return vk_call(vm, hook, args);
    }
  }
  vk_params_of(vm, 1, callee);
  vk_print(vm);
  vk_raise_msg(vm, "(vk_call) TypeError: object is not callable");
}

}  // namespace

vk_obj vk_call(vk_vm* vm, vk_obj callee, vk_obj args) {
  if (vm->call_depth >= VK_MAX_CALL_DEPTH)
    vk_raise_msg(vm, "(vk_call) RuntimeError: stack overflow");
  vm->call_depth++;
  vk_obj result = call_value(vm, callee, args);
  // Only on a normal return: after a raise the run loop that resumes puts
  // call_depth back to what it was when that loop started.
  vm->call_depth--;
  return result;
}

void vk_raise(vk_vm* vm, vk_obj value) {
  if (vm->run_depth == 0) {
    // Nothing can catch: report the value alone and stop.
    std::fputs("\nException:\n", stdout);
    vk_write_text(vm, value);
    std::fputc('\n', stdout);
    std::exit(255);
  }
  // Raising None re-raises the previous error.
  if (value.tag() != VK_NONE) vm->exc = value;
  vk_gc_mark(vm, value);
  throw vk_exception{};
}

void vk_raise_msg(vk_vm* vm, const char* message) { vk_raise(vm, vk_str_lit(message)); }

void vk_unwind(vk_vm* vm) {
  // Frame 0 never runs, so the search stops at frame 1.
  for (int32_t i = vm->depth; i >= 1; i--) {
    vk_callframe& f = vm->frames[i];
    // A handler catches once: it is disarmed as it is taken.
    if (f.proto ? f.thandler != nullptr : f.handler != nullptr) {
      vm->depth = i;
      if (f.proto) {
        f.pc = f.thandler;
        f.thandler = nullptr;
        f.bits &= static_cast<uint8_t>(~VK_FRAME_SUSPENDED);
      } else {
        f.ip = f.handler;
        f.handler = nullptr;
      }
      return;
    }
  }
  vk_traceback(vm);
  std::exit(255);
}

vk_line vk_frame_line(vk_vm* vm, const vk_callframe& f) {
  if (f.proto) return vk_proto_line(vm, f.proto, f.pc);
  // The last line marker before the frame's position, walking the frame's
  // own instructions (a function body inside it counts as one instruction).
  const vk_obj& code = f.code();
  const auto* start = reinterpret_cast<const uint8_t*>(code.text());
  const uint8_t* end = start + (code.len() & ~3);
  const uint8_t* at = f.ip < end ? f.ip : end;
  const uint8_t* pos = nullptr;
  for (const uint8_t* p = start; p < at;) {
    if (p[0] >= VK_OPCODE_COUNT) break;
    if (p[0] == VK_OP_POS) pos = p;
    const int32_t words =
        vk_opcode_flow(p[0]) == VK_FLOW_BODY ? vk_word_sbc(p) : vk_word_size(p);
    if (words <= 0 || words > (end - p) / 4) break;
    p += 4 * words;
  }
  if (!pos) return {vk_str_lit(""), 0};
  return {vk_pos_line(vm, code, pos - start), vk_word_ubc(pos)};
}

vk_obj vk_pos_line(vk_vm* vm, const vk_obj& code, int64_t off) {
  const char* text = code.text();
  const int64_t begin = off + 4;
  int64_t end = std::min<int64_t>(begin + 4 * static_cast<uint8_t>(text[off + 1]), code.len());
  while (end > begin && text[end - 1] == 0) end--;
  return vk_str_slice(vm, code, static_cast<int32_t>(begin), static_cast<int32_t>(end));
}

vk_obj vk_frame_file(vk_vm*, const vk_callframe& f) {
  if (f.bits & VK_FRAME_FILE) return f.file;
  if ((f.bits & VK_FRAME_PROLOGUE) && f.proto->file.hi) return f.proto->file;
  return vk_str_lit("?");
}

vk_obj vk_frame_name(vk_vm*, const vk_callframe& f) {
  if (f.bits & VK_FRAME_NAME) return f.name;
  if ((f.bits & VK_FRAME_PROLOGUE) && f.proto->name.hi) return f.proto->name;
  return vk_str_lit("?");
}

void vk_traceback(vk_vm* vm) {
  std::fputc('\n', stdout);
  for (int32_t i = 1; i <= vm->depth; i++) {
    const vk_callframe& f = vm->frames[i];
    const vk_line line = vk_frame_line(vm, f);
    if (line.number == 0) continue;
    std::fputs("File \"", stdout);
    vk_write_text(vm, vk_frame_file(vm, f));
    std::printf("\", line %d, in ", line.number);
    vk_write_text(vm, vk_frame_name(vm, f));
    std::fputs("\n ", stdout);
    vk_write_text(vm, line.text);
    std::fputc('\n', stdout);
  }
  std::fputs("\nException:\n", stdout);
  vk_write_text(vm, vm->exc);
  std::fputc('\n', stdout);
}
