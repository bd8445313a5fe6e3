// Classes and objects as dictionaries chained through meta-dictionaries: the
// root class `object` and the builtins setmeta, getmeta, getraw,
// isinstance, issubclass and type (the meta lookup itself is
// runtime/lookup.cpp).
#include "builtins/builtins.h"
#include "runtime/dict.h"
#include "runtime/exception.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/lookup.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

vk_obj vk_object(vk_vm* vm) {
  return vk_dict_new(vm).with_lo(VK_DICT_OBJECT);
}

// Meta stores bypass the container barrier, so mark the new meta here: the
// table may already have been scanned in this cycle.
static void vk_set_meta(vk_vm* vm, vk_obj d, vk_obj meta) {
  d.dict()->meta = meta;
  vk_gc_mark(vm, meta);
  // Cached verdicts about meta chains are stale now.
  vm->meta_epoch++;
}

vk_obj vk_instance(vk_vm* vm, vk_obj klass) {
  vk_obj self = vk_object(vm);
  // A new table: no cached verdict can be about its chain yet.
  self.dict()->meta = klass;
  vk_gc_mark(vm, klass);
  return self;
}

vk_obj vk_object_new(vk_vm* vm) {
  vk_obj klass = vk_next_typed(vm, VK_DICT);
  vk_obj self = vk_instance(vm, klass);
  // Only this routine refers to the instance until it returns, and
  // "__init__" may run any number of collections.
  vk_pin keep(vm, self);
  vk_obj init;
  if (vk_lookup_hook(vm, self, VK_HOOK_INIT, &init)) vk_call(vm, init, vm->params);
  return self;
}

vk_obj vk_object_call(vk_vm* vm) {
  if (vm->params.list()->len == 0) return vk_object(vm);
  return vk_next_typed(vm, VK_DICT).with_lo(VK_DICT_OBJECT);
}

vk_obj vk_setmeta(vk_vm* vm) {
  vk_obj d = vk_next_typed(vm, VK_DICT);
  vk_obj meta = vk_next_typed(vm, VK_DICT);
  vk_set_meta(vm, d, meta);
  return vk_none;
}

vk_obj vk_getmeta(vk_vm* vm) { return vk_next_typed(vm, VK_DICT).dict()->meta; }

vk_obj vk_getraw(vk_vm* vm) {
  return vk_next_typed(vm, VK_DICT).with_lo(VK_DICT_RAW);
}

namespace {

// The class argument of isinstance and issubclass: a class (a plain
// dictionary) or a list of them, as Python's tuple; the builtin types are
// not classes yet.
bool chain_has_any(vk_vm* vm, const vk_obj& v, const vk_obj& spec, const char* who) {
  if (spec.is(VK_LIST)) {
    const _vk_list* l = spec.list();
    for (int32_t i = 0; i < l->len; i++) {
      if (chain_has_any(vm, v, l->items[i], who)) return true;
    }
    return false;
  }
  if (!spec.is(VK_DICT) || spec.kind() != VK_DICT_PLAIN) {
    vk_raise_text(vm, vk_format(vm, "TypeError: %s() arg 2 must be a class or a list of classes "
                                    "(the builtin types are not classes yet)", who));
  }
  return vk_chain_has(vm, v, spec);
}

}  // namespace

vk_obj vk_isinstance(vk_vm* vm) {
  const vk_obj v = vk_next_param(vm);
  const vk_obj spec = vk_next_param(vm);
  const bool instance = v.is(VK_DICT) && v.kind() == VK_DICT_OBJECT;
  return vk_num(chain_has_any(vm, v, spec, "isinstance") && instance);
}

vk_obj vk_issubclass(vk_vm* vm) {
  const vk_obj v = vk_next_param(vm);
  const vk_obj spec = vk_next_param(vm);
  if (!v.is(VK_DICT) || v.kind() != VK_DICT_PLAIN) {
    vk_raise_msg(vm, "TypeError: issubclass() arg 1 must be a class");
  }
  return vk_num(chain_has_any(vm, v, spec, "issubclass"));
}

vk_obj vk_type_of(vk_vm* vm) {
  const vk_obj v = vk_next_param(vm);
  if (!v.is(VK_DICT) || v.kind() != VK_DICT_OBJECT) {
    vk_raise_msg(vm, "TypeError: type() of a value that is not an instance is not supported yet");
  }
  return v.dict()->meta;
}
