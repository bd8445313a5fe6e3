// Module copy: Python's copy and deepcopy over velkor's values. Numbers,
// strings, None, functions, data values and classes are their own copies,
// as Python's atoms are; a list, a dictionary (in its order) or an instance
// (a new object of the same class holding the entries) is copied. deepcopy
// keeps a memo of every container it copied, so shared and cyclic parts
// stay shared and cyclic in the copy, and it copies a method bound to an
// object by binding its function to the object's copy, as Python does.
//
// What Python copies through a class's own protocol is refused where it
// would need what velkor lacks: __deepcopy__ takes a memo keyed by id(), and
// __reduce__, __reduce_ex__, __getstate__, __setstate__ and a __new__ of
// the class's own change what a copy is made of. __copy__ is called.
#include <cstdint>
#include <cstring>

#include "builtins/arguments.h"
#include "builtins/modules.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/lookup.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/library.h"

namespace {

constexpr const char* NOT_COPYABLE = "(%s) TypeError: cannot pickle '%s' object";
constexpr const char* HOOK_NOT_TAKEN =
    "(%s) TypeError: %s() of an object whose class defines %s is not supported yet";
constexpr const char* TOO_DEEP =
    "(copy.deepcopy) RecursionError: maximum recursion depth exceeded while calling a Python "
    "object";
constexpr const char* MEMO_WITHOUT_GET =
    "(copy.deepcopy) AttributeError: '%s' object has no attribute 'get'";

// Containers nest this deep at most in a deepcopy: Python's recursion limit.
constexpr int32_t MAX_DEPTH = 1000;

// The class methods Python's copy would call that are not taken yet, for
// each function; __new__ is refused apart, unless it is object's.
const char* const SHARED_HOOKS[] = {"__reduce_ex__", "__reduce__", "__getstate__", "__setstate__"};

// What a value is to copy and deepcopy.
enum class shape { atom, list, dict, instance, method };

// A dictionary whose meta chain ends in an object (`object`, the root of
// every class chain) is a class, as the class statement makes it. A chain
// longer than a lookup follows is no class.
bool is_class(const vk_obj& d) {
  const vk_obj* level = &d;
  for (int32_t n = 0; n < VK_LOOKUP_DEPTH; n++) {
    const vk_obj& meta = level->dict()->meta;
    if (!meta.is(VK_DICT)) return level != &d && level->kind() == VK_DICT_OBJECT;
    level = &meta;
  }
  return false;
}

shape shape_of(const vk_obj& v) {
  switch (v.tag()) {
    case VK_LIST: return shape::list;
    case VK_DICT:
      if (v.kind() == VK_DICT_OBJECT) return shape::instance;
      if (v.kind() == VK_DICT_PLAIN && is_class(v)) return shape::atom;
      return shape::dict;
    case VK_FNC: {
      const int32_t bound = VK_FNC_BOUND | VK_FNC_BYTECODE;
      return (v.flags() & bound) == bound ? shape::method : shape::atom;
    }
    default: return shape::atom;
  }
}

// The value of key in d's own table, or None.
vk_obj own_entry(vk_vm* vm, const vk_obj& d, const char* key) {
  const int32_t e = _vk_dict_slot(vm, d.dict(), vk_str_lit(key));
  return e >= 0 ? d.dict()->entries[e].value : vk_none;
}

// Files and modules are refused as Python refuses them: a file object holds
// the stream open made, a module's __dict__ is the module itself.
void refuse_uncopyable(vk_vm* vm, const char* who, const vk_obj& d) {
  const vk_obj stream = own_entry(vm, d, "__file_pointer__");
  if (d.kind() == VK_DICT_OBJECT && stream.is(VK_DATA) && stream.subtype() == VK_FILE_SUBTYPE) {
    vk_raise_text(vm, vk_format(vm, NOT_COPYABLE, who, "_io.TextIOWrapper"));
  }
  const vk_obj self = own_entry(vm, d, "__dict__");
  if (self.is(VK_DICT) && self.dict() == d.dict()) {
    vk_raise_text(vm, vk_format(vm, NOT_COPYABLE, who, "module"));
  }
}

// The method `name` found from d (its own table, then its chain), or None.
vk_obj method_from(vk_vm* vm, const vk_obj& d, const char* name) {
  vk_obj found;
  if (d.is(VK_DICT) && vk_lookup(vm, d, vk_str_lit(name), &found)) return found;
  return vk_none;
}

// Refuses an instance that defines own_hook (when given), or any hook
// both functions would call; who is "copy.copy" or "copy.deepcopy".
void refuse_hooks(vk_vm* vm, const vk_obj& instance, const char* who, const char* own_hook) {
  const auto refuse = [&](const char* hook) {
    vk_raise_text(vm, vk_format(vm, HOOK_NOT_TAKEN, who, std::strchr(who, '.') + 1, hook));
  };
  if (own_hook && !method_from(vm, instance, own_hook).is(VK_NONE)) refuse(own_hook);
  for (const char* hook : SHARED_HOOKS) {
    if (!method_from(vm, instance, hook).is(VK_NONE)) refuse(hook);
  }
  const vk_obj made = method_from(vm, instance.dict()->meta, "__new__");
  if (made.is(VK_FNC) && vk_fnc_routine(made) != vk_object_new) refuse("__new__");
}

// A new dictionary of d's kind: an object of d's class for an instance, a
// plain dictionary with d's meta for a plain one, and a plain one without
// a meta for a raw view (the table without its class, as a __dict__ is).
vk_obj empty_like(vk_vm* vm, const vk_obj& d) {
  if (d.kind() == VK_DICT_OBJECT) return vk_instance(vm, d.dict()->meta);
  const vk_obj copy = vk_dict_new(vm);
  if (d.kind() == VK_DICT_PLAIN) {
    // A new table: no cached verdict can be about its chain yet.
    copy.dict()->meta = d.dict()->meta;
    vk_gc_mark(vm, copy.dict()->meta);
  }
  return copy;
}

vk_obj copy_copy(vk_vm* vm) {
  vk_args_at_most(vm, "copy.copy", 1);
  const vk_obj x = vk_next_param(vm);
  const shape s = shape_of(x);
  if (s == shape::list) return _vk_list_clone(vm, x);
  if (s != shape::dict && s != shape::instance) return x;
  refuse_uncopyable(vm, "copy.copy", x);
  if (s == shape::instance) {
    // Python looks for __copy__ in the class.
    const vk_obj copier = method_from(vm, x.dict()->meta, "__copy__");
    if (!copier.is(VK_NONE)) {
      vk_pin keep_x(vm, x);
      vk_pin keep(vm, copier);
      const vk_obj args = vk_list_from(vm, 1, &x);
      vk_pin keep_args(vm, args);
      return vk_call(vm, copier, args);
    }
    refuse_hooks(vm, x, "copy.copy", nullptr);
  }
  vk_charge_items(vm, x.dict()->len);
  const vk_obj copy = _vk_dict_clone(vm, x);
  if (x.kind() == VK_DICT_RAW) copy.dict()->meta = vk_none;
  return copy.with_lo(static_cast<uint64_t>(x.kind() == VK_DICT_OBJECT ? VK_DICT_OBJECT
                                                                        : VK_DICT_PLAIN));
}

// One deepcopy: the memo maps each container copied (by its part and, for
// a dictionary, its kind) to its copy, and keeps every copy reachable.
class deep_copier {
 public:
  explicit deep_copier(vk_vm* vm) : vm_(vm), memo_(vk_dict_new(vm)), keep_(vm, memo_), work_(vm) {}

  vk_obj copy(const vk_obj& v) {
    const shape s = shape_of(v);
    if (s == shape::atom) return v;
    const vk_obj key = memo_key(v);
    const int32_t e = _vk_dict_slot(vm_, memo_.dict(), key);
    if (e >= 0) return memo_.dict()->entries[e].value;
    if (depth_ >= MAX_DEPTH) vk_raise_msg(vm_, TOO_DEEP);
    depth_++;
    vk_obj made;
    switch (s) {
      case shape::list: made = list(v, key); break;
      case shape::method: made = method(v, key); break;
      default: made = dict(v, key); break;
    }
    depth_--;
    return made;
  }

  void finish() { work_.charge(); }

 private:
  // Parts are 16-byte aligned and below 2^48: the address and a kind fit a
  // double exactly.
  static vk_obj memo_key(const vk_obj& v) {
    const auto address = reinterpret_cast<uint64_t>(v.pointer());
    const uint64_t kind = v.is(VK_DICT) ? static_cast<uint64_t>(v.kind()) : 0;
    return vk_num(static_cast<double>(address | kind));
  }

  void remember(const vk_obj& key, const vk_obj& made) {
    _vk_dict_store(vm_, memo_.dict(), key, made);
  }

  vk_obj list(const vk_obj& v, const vk_obj& key) {
    const vk_obj made = vk_list_new(vm_);
    remember(key, made);
    const _vk_list* from = v.list();
    _vk_list_grow(vm_, made.list(), from->len);
    for (int32_t i = 0; i < from->len; i++) {
      const vk_obj item = copy(from->items[i]);
      _vk_list_push(vm_, made.list(), item);
      work_.items(1);
    }
    return made;
  }

  // A method bound to an object: its function bound to the object's copy.
  vk_obj method(const vk_obj& v, const vk_obj& key) {
    const vk_obj self = copy(v.fnc()->self);
    const vk_obj made = vk_fnc_rebind(vm_, v, self);
    remember(key, made);
    return made;
  }

  vk_obj dict(const vk_obj& v, const vk_obj& key) {
    refuse_uncopyable(vm_, "copy.deepcopy", v);
    if (v.kind() == VK_DICT_OBJECT) refuse_hooks(vm_, v, "copy.deepcopy", "__deepcopy__");
    const vk_obj made = empty_like(vm_, v);
    remember(key, made);
    const _vk_dict* from = v.dict();
    for (int32_t e = _vk_dict_next(from, 0); e >= 0; e = _vk_dict_next(from, e + 1)) {
      // A copy is in the memo, an atom in the original: either stays.
      const vk_obj k = copy(from->entries[e].key);
      const vk_obj value = copy(from->entries[e].value);
      _vk_dict_store(vm_, made.dict(), k, value);
      work_.items(2);
    }
    return made;
  }

  vk_vm* vm_;
  vk_obj memo_;
  vk_pin keep_;
  vk_work_meter work_;
  int32_t depth_ = 0;
};

vk_obj copy_deepcopy(vk_vm* vm) {
  vk_args_at_most(vm, "copy.deepcopy", 2);
  const vk_obj x = vk_next_param(vm);
  const vk_obj memo = vk_next_or(vm, vk_none);
  vk_not_keywords(vm, "copy.deepcopy", memo, "memo");
  if (!memo.is(VK_NONE)) vk_raise_text(vm, vk_format(vm, MEMO_WITHOUT_GET, vk_python_type(memo)));
  vk_pin keep(vm, x);
  deep_copier copier(vm);
  const vk_obj made = copier.copy(x);
  copier.finish();
  return made;
}

const vk_named_routine copy_functions[] = {
    {"copy", copy_copy},
    {"deepcopy", copy_deepcopy},
};

}  // namespace

const vk_native_module vk_copy_module = {"copy", copy_functions, {}};
