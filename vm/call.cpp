// Calls, unwinding and the traceback.
#include "vm/call.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/exception.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/lookup.h"
#include "runtime/ops.h"
#include "runtime/ops_errors.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/bytecode.h"
#include "vm/frame.h"
#include "vm/library.h"
#include "vm/run.h"
#include "vm/translate.h"

namespace {

// The times a run of the same frame is printed before the rest are counted.
constexpr int32_t VK_REPEATED_FRAMES = 3;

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

// Calls that insert a value or hand the list to a native routine need a
// real argument list.
void need_list(vk_vm* vm, const vk_obj& args) {
  if (args.tag() != VK_LIST) vk_raise_error(vm, VK_E_ARGUMENT_LIST);
}

// The argument list of c: made from its registers (self first), which then
// goes to params_reg, or c's own list with self inserted.
vk_obj list_of(vk_vm* vm, const vk_call_args& c) {
  if (c.argv) {
    const vk_obj list = vk_fill_args(vm, c.argv, c.argc, c.has_self ? &c.self : nullptr);
    if (c.params_reg) vk_store(*c.params_reg, list);
    return list;
  }
  vm->params = c.args;
  need_list(vm, c.args);
  if (c.has_self) _vk_list_insert_at(vm, c.args.list(), 0, c.self);
  return c.args;
}

// A native routine: it runs in the caller's frame, with its arguments in
// the caller's argument list. A call from the loop is a native activation.
template <bool from_loop>
void call_native(vk_vm* vm, const vk_call_args& c, const _vk_fnc* fn) {
  if (from_loop) vk_native_room(vm);
  list_of(vm, c);
  if (from_loop) vm->call_depth++;
  const vk_obj result = fn->native(vm);
  if (from_loop) vm->call_depth--;
  vk_store(*c.dest, result);
}

// The frame of bytecode function fn, running p, for c. When p's prologue
// starts by taking parameters from the argument list, the arguments in
// registers go straight to their registers and the rest stay in the list;
// else the list is the frame's R[0]. made: the instance of a class call
// (None for any other call).
template <bool from_loop>
vk_callframe* push_callee(vk_vm* vm, const vk_call_args& c, const _vk_fnc* fn, vk_proto* p,
                          const vk_obj& made) {
  vk_obj list = vm->param_lists[vm->depth];
  const int32_t total = c.argc + (c.has_self ? 1 : 0);
  vk_callframe* nf;
  if (c.argv && p->fast_entry >= 0 && total >= p->nparams) {
    // The skipped prologue's ARITY, for the arguments beyond its positional
    // parameters (fewer take the prologue, which counts them itself).
    if (total > p->nparams && p->arity_names.is(VK_STRING) && p->arity_max != VK_ANY_ARGS &&
        total > p->arity_max) {
      vk_arity_error(vm, p->arity_names, total, p->nparams, p->arity_max);
    }
    vm->params = list;
    nf = vk_push_frame(vm, fn->globals, fn->code, c.dest, p, p->fast_entry,
                       VK_FRAME_PROLOGUE | vk_call_bits<from_loop>);
    vk_obj* NR = nf->regs;
    vk_store(NR[0], list);
    const uint8_t* load_reg = p->load_reg;
    const vk_obj* load_value = p->load_value;
    for (int32_t i = 0, n = p->nloads; i < n; i++) vk_copy(NR[load_reg[i]], load_value[i]);
    const uint8_t* param_reg = p->param_reg;
    const int32_t nparams = p->nparams;
    int32_t next = 0;
    if (c.has_self && nparams > 0) {
      vk_store(NR[param_reg[0]], c.self);
      next = 1;
    }
    const int32_t from_argv = nparams - next;
    for (int32_t i = 0; i < from_argv; i++) vk_copy(NR[param_reg[next + i]], c.argv[i]);
    _vk_list* l = list.list();
    int32_t k = 0;
    if (total > nparams) {
      if (l->cap < total - nparams) _vk_list_grow(vm, l, total - nparams);
      uint64_t heap = 0;
      if (c.has_self && next == 0) {
        l->items[k++] = c.self;
        heap |= c.self.hi;
      }
      for (int32_t i = from_argv; i < c.argc; i++) {
        l->items[k++] = c.argv[i];
        heap |= c.argv[i].hi;
      }
      if (heap & VK_HEAP) l->refs = 1;
    }
    l->len = k;
    // The arguments are read: the image's PARAMS stored the list now.
    if (c.params_reg) vk_store(*c.params_reg, list);
  } else {
    if (c.argv) {
      list = list_of(vm, c);
    } else {
      vm->params = c.args;
      if (c.has_self) need_list(vm, c.args);
      list = c.args;
    }
    nf = vk_push_frame(vm, fn->globals, fn->code, c.dest, p, p->entry, vk_call_bits<from_loop>);
    vk_store(nf->regs[0], list);
    // After R[0] is set: the body sees self through the same list.
    if (c.has_self && !c.argv) _vk_list_insert_at(vm, list.list(), 0, c.self);
  }
  if (made.hi) {
    vk_store(nf->made, made);
    nf->bits |= VK_FRAME_MADE;
  }
  return nf;
}

// The translated form a call of fn runs (vm/translate.h).
vk_proto* proto_to_call(vk_vm* vm, _vk_fnc* fn) {
  if (!fn->code.is(VK_STRING)) vk_raise_error(vm, VK_E_CODE_NOT_STRING);
  vk_proto* p = fn->proto;
  if (!p || p->plain) p = fn->proto = vk_proto_to_run(vm, fn->code);
  return p;
}

// A call from the loop of a class whose "__new__" is object's: the instance
// is made here and its "__init__" runs as a call of its own, as if object's
// "__new__" had made it and called the bound "__init__". False for any
// other callee.
bool construct(vk_vm* vm, vk_call_args& c, vk_callframe** frame) {
  vk_obj hook;
  const vk_obj& klass = c.callee;
  if (!klass.is(VK_DICT) || klass.kind() != VK_DICT_PLAIN ||
      !vk_lookup_hook(vm, klass, VK_HOOK_NEW, &hook) || !hook.is(VK_FNC) || hook.flags() != 0 ||
      hook.fnc()->native != vk_object_new) {
    return false;
  }
  // Only a local holds the instance until its frame does: the argument
  // lists the frame's depth may need are made first (their registrations
  // may collect).
  if (vm->depth + 1 >= vm->params_made) vk_more_param_lists(vm);
  const vk_obj self = vk_instance(vm, klass);
  vk_obj init;
  bool waiting = false;
  *frame = nullptr;
  if (vk_hook_absent(vm, self, VK_HOOK_INIT) ||
      !vk_lookup_inherited(vm, self, vk_hook_hash(vm, VK_HOOK_INIT),
                           vk_str_span(VK_HOOK_INIT.name, VK_HOOK_INIT.len), &init, &waiting)) {
    // No "__init__": the arguments are taken as object's "__new__" takes
    // them (the class only), and the instance is the result.
    c.has_self = false;
    list_of(vm, c);
    vk_store(*c.dest, self);
    return true;
  }
  _vk_fnc* fn = init.is(VK_FNC) ? init.fnc() : nullptr;
  if (waiting && (init.flags() & VK_FNC_BYTECODE) && fn->code.is(VK_STRING)) {
    vk_proto* p = proto_to_call(vm, fn);
    c.self = self;
    c.has_self = true;
    *frame = push_callee<true>(vm, c, fn, p, self);
    return true;
  }
  // Anything else: object's "__new__" would call the bound "__init__".
  vk_pin keep(vm, self);
  const vk_obj bound = waiting ? vk_fnc_rebind(vm, init, self) : init;
  c.has_self = false;
  const vk_obj list = list_of(vm, c);
  vm->call_depth += 2;
  vk_call(vm, bound, list);
  vm->call_depth -= 2;
  vk_store(*c.dest, self);
  return true;
}

}  // namespace

template <bool from_loop>
vk_callframe* vk_precall(vk_vm* vm, vk_call_args& c) {
  if (c.callee.is(VK_FNC)) {
    _vk_fnc* fn = c.callee.fnc();
    const int32_t flags = c.callee.flags();
    if ((flags & VK_FNC_BOUND) && !c.has_self) {
      c.self = fn->self;
      c.has_self = true;
    }
    if (!(flags & VK_FNC_BYTECODE)) {
      call_native<from_loop>(vm, c, fn);
      return nullptr;
    }
    return push_callee<from_loop>(vm, c, fn, proto_to_call(vm, fn), vk_none);
  }
  if constexpr (from_loop) {
    // A call of the loop's takes the instance of a class its own way; other
    // dictionaries and values that cannot be called are vk_call's, a native
    // activation as the hooks they run are.
    vk_callframe* frame;
    if (c.argv && construct(vm, c, &frame)) return frame;
    const vk_obj list = c.argv ? list_of(vm, c) : c.args;
    const vk_obj result = vk_call(vm, c.callee, list);
    vk_store(*c.dest, result);
    return nullptr;
  } else {
    const vk_obj& callee = c.callee;
    if (callee.is(VK_DICT)) {
      vk_obj hook;
      if (callee.kind() == VK_DICT_PLAIN && vk_lookup_hook(vm, callee, VK_HOOK_NEW, &hook)) {
        need_list(vm, c.args);
        _vk_list_insert_at(vm, c.args.list(), 0, callee);
        vk_store(*c.dest, vk_call(vm, hook, c.args));
        return nullptr;
      }
      if (callee.kind() == VK_DICT_OBJECT && vk_lookup_hook(vm, callee, VK_HOOK_CALL, &hook)) {
        vk_store(*c.dest, vk_call(vm, hook, c.args));
        return nullptr;
      }
    }
    vk_type_error(vm, VK_E_NOT_CALLABLE, callee);
  }
}

template vk_callframe* vk_precall<true>(vk_vm* vm, vk_call_args& c);
template vk_callframe* vk_precall<false>(vk_vm* vm, vk_call_args& c);

void vk_arity_error(vk_vm* vm, const vk_obj& names, int32_t given, int32_t least, int32_t most) {
  // The names: the function's, then each parameter's.
  std::vector<std::string> words;
  if (names.is(VK_STRING)) {
    std::string word;
    for (int32_t i = 0; i <= names.len(); i++) {
      if (i == names.len() || names.text()[i] == ' ') {
        words.push_back(word);
        word.clear();
      } else {
        word += names.text()[i];
      }
    }
  }
  const char* fname = words.empty() ? "?" : words[0].c_str();
  const char* verb = given == 1 ? "was" : "were";
  if (given < least) {
    // Python's list of the missing: 'a', 'a' and 'b', 'a', 'b', and 'c'.
    const int32_t missing = least - given;
    std::string list;
    for (int32_t i = given; i < least; i++) {
      const size_t w = static_cast<size_t>(i) + 1;
      if (i > given) list += missing == 2 ? " and " : (i + 1 == least ? ", and " : ", ");
      list += "'" + (w < words.size() ? words[w] : std::string("?")) + "'";
    }
    vk_raise_error(vm, VK_E_MISSING_ARGUMENTS, fname, missing, missing == 1 ? "" : "s", list.c_str());
  }
  if (least == most) {
    vk_raise_error(vm, VK_E_TOO_MANY_ARGUMENTS, fname, most, most == 1 ? "" : "s", given, verb);
  }
  vk_raise_error(vm, VK_E_ARGUMENTS_RANGE, fname, least, most, given, verb);
}

void vk_frame_room(vk_vm* vm, const vk_obj* start) {
  if (start + 2 + VK_WINDOW_RESERVE >= vm->regs + VK_REGISTERS || vm->depth >= VK_MAX_DEPTH) {
    vk_raise_error(vm, VK_E_RECURSION);
  }
  if (vm->depth + 1 >= vm->params_made) vk_more_param_lists(vm);
  if (vm->fuel < 0) vk_limits_due(vm);
}

vk_obj vk_call(vk_vm* vm, vk_obj callee, vk_obj args) {
  vk_native_room(vm);
  vm->call_depth++;
  vm->params = args;
  vk_obj result = vk_none;
  vk_call_args c;
  c.callee = callee;
  c.args = args;
  c.dest = &result;
  if (vk_precall<false>(vm, c)) vk_run(vm, vm->depth);
  // Only on a normal return: after a raise the run loop that resumes puts
  // call_depth back to what it was when that loop started.
  vm->call_depth--;
  vk_gc_mark(vm, result);
  return result;
}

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
      vk_note_kind(vm);
      break;
    }
    // A handler catches once: it is disarmed as it is taken.
    vm->depth = i;
    f.pc = f.thandler;
    f.thandler = nullptr;
    return;
  }
  e.unhandled = true;
  e.report = vk_report(vm);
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
  vk_exc_settle(vm);
  std::string out;
  if (vm->run_depth > 0) {
    out += '\n';
    // A frame the same as the one before (file, line and function) is
    // printed three times at most, then counted, as Python does.
    std::string last;
    int32_t same = 0;
    const auto repeated = [&] {
      if (same > VK_REPEATED_FRAMES) {
        const int32_t more = same - VK_REPEATED_FRAMES;
        out += "[Previous line repeated " + std::to_string(more) +
               (more == 1 ? " more time]\n" : " more times]\n");
      }
    };
    for (int32_t i = 1; i <= vm->depth; i++) {
      const vk_callframe& f = vm->frames[i];
      // A call refused for its count of arguments is the caller's error,
      // as Python reports it: the callee's frame at its ARITY is left out.
      if (i == vm->depth && f.pc && f.pc->op == VK_T_ARITY) continue;
      const vk_line line = vk_frame_line(vm, f);
      if (line.number == 0) continue;
      std::string frame = "File \"";
      append_text(vm, frame, vk_frame_file(vm, f));
      frame += "\", line " + std::to_string(line.number) + ", in ";
      append_text(vm, frame, vk_frame_name(vm, f));
      frame += "\n ";
      append_text(vm, frame, line.text);
      frame += '\n';
      if (frame == last) {
        if (++same > VK_REPEATED_FRAMES) continue;
      } else {
        repeated();
        last = frame;
        same = 1;
      }
      out += frame;
    }
    repeated();
  }
  out += "\nException:\n";
  append_text(vm, out, vk_exc_line(vm, vm->exc));
  out += '\n';
  return out;
}

std::string vk_error_text(vk_vm* vm) {
  uncapped lift(vm);
  vk_exc_settle(vm);
  std::string out;
  append_text(vm, out, vk_exc_line(vm, vm->exc));
  return out;
}
