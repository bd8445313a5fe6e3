// Function and data values, and the argument lists native routines read
// their arguments from.
#include "runtime/function.h"

#include <cstdarg>

#include "runtime/access.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/raise.h"
#include "runtime/state.h"

vk_obj _vk_fnc_make(vk_vm* vm, int32_t flags, vk_native native, vk_obj code, vk_obj self,
                    vk_obj globals) {
  auto* part = static_cast<_vk_fnc*>(vk_mem_alloc(vm, sizeof(_vk_fnc)));
  part->h.type = VK_FNC;
  part->self = self;
  part->globals = globals;
  part->code = code;
  part->native = native;
  vk_obj f = vk_gc_adopt(vm, vk_fnc_value(part, flags));
  // The new part is marked: its fields are, too (runtime/gc.h).
  vk_gc_mark(vm, self);
  vk_gc_mark(vm, globals);
  vk_gc_mark(vm, code);
  return f;
}

vk_obj vk_fnc_code(vk_vm* vm, vk_obj code, vk_obj globals) {
  return _vk_fnc_make(vm, VK_FNC_BYTECODE, nullptr, code, vk_none, globals);
}

vk_obj vk_fnc_native(vk_vm* vm, vk_native routine) {
  return _vk_fnc_make(vm, 0, routine, vk_none, vk_none, vk_none);
}

vk_obj vk_fnc_bound(vk_vm* vm, vk_obj self, vk_native routine) {
  return _vk_fnc_make(vm, VK_FNC_BOUND, routine, vk_none, self, vk_none);
}

vk_obj vk_fnc_rebind(vk_vm* vm, vk_obj f, vk_obj self) {
  if (!f.is(VK_FNC)) vk_type(vm, VK_FNC, f);
  const _vk_fnc* part = f.fnc();
  vk_obj bound =
      _vk_fnc_make(vm, f.flags() | VK_FNC_BOUND, part->native, part->code, self, part->globals);
  // Translated code belongs to the code, whoever is bound to it.
  bound.fnc()->proto = f.fnc()->proto;
  return bound;
}

vk_obj _vk_call_native(vk_vm* vm, vk_obj f) {
  if (f.flags() & VK_FNC_BOUND) _vk_list_insert_at(vm, vm->params.list(), 0, f.fnc()->self);
  return f.fnc()->native(vm);
}

vk_obj vk_data_new(vk_vm* vm, int32_t subtype, void* ptr) {
  auto* part = static_cast<_vk_data*>(vk_mem_alloc(vm, sizeof(_vk_data)));
  part->h.type = VK_DATA;
  part->ptr = ptr;
  return vk_gc_adopt(vm, vk_heap_value(VK_DATA, part, static_cast<uint32_t>(subtype)));
}

vk_obj vk_params_begin(vk_vm* vm) {
  vk_obj list = vm->param_lists[vm->depth];
  // Reused, never reallocated: the slots stay for the next call at this depth.
  list.list()->len = 0;
  vm->params = list;
  return list;
}

vk_obj vk_params_from(vk_vm* vm, int32_t n, const vk_obj* values) {
  vk_obj list = vk_params_begin(vm);
  _vk_list* p = list.list();
  // The argument lists are roots: their items need no mark.
  if (p->cap < n) _vk_list_grow(vm, p, n);
  uint64_t heap = 0;
  for (int32_t i = 0; i < n; i++) {
    p->items[i] = values[i];
    heap |= values[i].hi;
  }
  if (heap & VK_HEAP) p->refs = 1;
  p->len = n;
  return list;
}

vk_obj vk_params_of(vk_vm* vm, int32_t n, ...) {
  vk_obj list = vk_params_begin(vm);
  va_list args;
  va_start(args, n);
  for (int32_t i = 0; i < n; i++) _vk_list_push(vm, list.list(), va_arg(args, vk_obj));
  va_end(args);
  return list;
}

vk_obj vk_next_param(vk_vm* vm) {
  // What vk_get of None does to a list, without the generic dispatch.
  if (vm->params.is(VK_LIST)) {
    _vk_list* params = vm->params.list();
    if (params->len == 0) [[unlikely]] vk_raise_error(vm, VK_E_MISSING_ARGUMENT);
    return _vk_list_take_held(params, 0);
  }
  return vk_get(vm, vm->params, vk_none);
}

vk_obj vk_next_typed(vk_vm* vm, int32_t tag) { return vk_type(vm, tag, vk_next_param(vm)); }

vk_obj vk_next_or(vk_vm* vm, vk_obj def) {
  return vm->params.list()->len > 0 ? vk_next_param(vm) : def;
}
