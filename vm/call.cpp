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
#include "vm/frame.h"
#include "vm/limits.h"
#include "vm/run.h"
#include "vm/state.h"
#include "vm/translate.h"

namespace {

// Text forms allocate: what reports an error is made whatever the heap cap.
class uncapped {
 public:
  explicit uncapped(vk_vm* vm) : vm_(vm), cap_(vm->memory_cap) { vm->memory_cap = INT64_MAX; }
  ~uncapped() { vm_->memory_cap = cap_; }
  uncapped(const uncapped&) = delete;
  uncapped& operator=(const uncapped&) = delete;

 private:
  vk_vm* vm_;
  int64_t cap_;
};

void append_text(vk_vm* vm, std::string& out, vk_obj v) {
  const vk_obj t = vk_text(vm, v);
  out.append(t.text(), static_cast<size_t>(t.len()));
}

void write_report(vk_vm* vm) {
  const std::string report = vk_report(vm);
  std::fwrite(report.data(), 1, report.size(), stdout);
}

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
  vk_obj result = vk_none;
  vk_enter(vm, callee, args, &result);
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

void vk_enter(vk_vm* vm, const vk_obj& callee, const vk_obj& args, vk_obj* dest) {
  const int32_t flags = callee.flags();
  if (flags & VK_FNC_BOUND) need_list(vm, args);
  _vk_fnc* fn = callee.fnc();
  if (!fn->code.is(VK_STRING)) vk_raise_msg(vm, "(vk_frame) TypeError: code is not a string");
  vk_proto* p = fn->proto;
  if (!p || p->plain) p = fn->proto = vk_proto_to_run(vm, fn->code);
  vk_push_frame(vm, fn->globals, fn->code, dest, p);
  vm->frames[vm->depth].regs[0] = args;
  // After R[0] is set: the body sees self through the same list.
  if (flags & VK_FNC_BOUND) _vk_list_insert_at(vm, args.list(), 0, fn->self);
}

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
  // Raising None re-raises the previous error.
  if (value.tag() != VK_NONE) vm->exc = value;
  vk_gc_mark(vm, value);
  if (vm->run_depth == 0 && vm->host_calls == 0) {
    // Nothing can catch: report the error alone and stop.
    write_report(vm);
    std::exit(255);
  }
  throw vk_exception{};
}

void vk_raise_msg(vk_vm* vm, const char* message) { vk_raise(vm, vk_str_lit(message)); }

void vk_unwind(vk_vm* vm, vk_exception& e) {
  e.unwound = true;
  // A stop passes every handler by. Frame 0 never runs, so the search
  // stops at frame 1 at the latest.
  for (int32_t i = vm->depth; i > vm->host_floor && vm->stop == VK_STOP_NONE; i--) {
    vk_callframe& f = vm->frames[i];
    if (!f.thandler) continue;
    // Resuming a handler is work that can repeat: a handler that raises
    // again loops without a backward jump.
    if (vk_spend(vm) && vk_stop_due(vm)) {
      vm->exc = vk_str_lit(vk_stop_message(vm->stop));
      break;
    }
    // A handler catches once: it is disarmed as it is taken.
    vm->depth = i;
    f.pc = f.thandler;
    f.thandler = nullptr;
    f.bits &= static_cast<uint8_t>(~VK_FRAME_SUSPENDED);
    return;
  }
  if (vm->host_calls > 0) {
    e.unhandled = true;
    e.report = vk_report(vm);
    return;
  }
  write_report(vm);
  std::exit(255);
}

vk_line vk_frame_line(vk_vm* vm, const vk_callframe& f) { return vk_proto_line(vm, f.proto, f.pc); }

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

std::string vk_report(vk_vm* vm) {
  uncapped lift(vm);
  std::string out;
  if (vm->run_depth > 0) {
    out += '\n';
    for (int32_t i = 1; i <= vm->depth; i++) {
      const vk_callframe& f = vm->frames[i];
      const vk_line line = vk_frame_line(vm, f);
      if (line.number == 0) continue;
      out += "File \"";
      append_text(vm, out, vk_frame_file(vm, f));
      out += "\", line " + std::to_string(line.number) + ", in ";
      append_text(vm, out, vk_frame_name(vm, f));
      out += "\n ";
      append_text(vm, out, line.text);
      out += '\n';
    }
  }
  out += "\nException:\n";
  append_text(vm, out, vm->exc);
  out += '\n';
  return out;
}

std::string vk_error_text(vk_vm* vm) {
  uncapped lift(vm);
  std::string out;
  append_text(vm, out, vm->exc);
  return out;
}
