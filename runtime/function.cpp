// Function and data values, and the argument lists native routines read
// their arguments from.
#include "runtime/function.h"

#include <cstdarg>

#include "runtime/access.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/pool.h"
#include "vm/state.h"

vk_obj _vk_fnc_make(vk_vm* vm, int32_t flags, vk_native native, vk_obj code, vk_obj self,
                    vk_obj globals) {
  auto* part = static_cast<_vk_fnc*>(vk_part_take(sizeof(_vk_fnc)));
  part->mark = 0;
  part->self = self;
  part->globals = globals;
  part->code = code;
  vk_obj v{};
  v.tag = VK_FNC;
  v.fnc.part = part;
  v.fnc.flags = flags;
  v.fnc.native = native;
  return vk_gc_adopt(vm, v);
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
  if (f.tag != VK_FNC) vk_type(vm, VK_FNC, f);
  const _vk_fnc* part = f.fnc.part;
  return _vk_fnc_make(vm, f.fnc.flags | VK_FNC_BOUND, f.fnc.native, part->code, self,
                      part->globals);
}

vk_obj _vk_call_native(vk_vm* vm, vk_obj f) {
  if (f.fnc.flags & VK_FNC_BOUND) _vk_list_insert_at(vm, vm->params.list.part, 0, f.fnc.part->self);
  return f.fnc.native(vm);
}

vk_obj vk_data_new(vk_vm* vm, int32_t subtype, void* ptr) {
  vk_obj v{};
  v.tag = VK_DATA;
  v.data.part = static_cast<_vk_data*>(vk_mem_alloc(sizeof(_vk_data)));
  v.data.ptr = ptr;
  v.data.subtype = subtype;
  return vk_gc_adopt(vm, v);
}

vk_obj vk_params_begin(vk_vm* vm) {
  vk_obj list = _vk_list_at(vm, vm->param_lists.list.part, vm->depth);
  // Reused, never reallocated: the slots stay for the next call at this depth.
  list.list.part->len = 0;
  vm->params = list;
  return list;
}

vk_obj vk_params_from(vk_vm* vm, int32_t n, const vk_obj* values) {
  vk_obj list = vk_params_begin(vm);
  _vk_list* p = list.list.part;
  // Every CALL builds its list here: one growth at most, then plain copies
  // (the same stores and marks as n pushes).
  if (p->cap < n) _vk_list_grow(vm, p, n);
  for (int32_t i = 0; i < n; i++) {
    const vk_obj& v = values[i];
    if (v.tag >= VK_STRING) p->refs = 1;
    p->items[i] = v;
    vk_gc_mark(vm, v);
  }
  p->len = n;
  return list;
}

vk_obj vk_params_of(vk_vm* vm, int32_t n, ...) {
  vk_obj list = vk_params_begin(vm);
  va_list args;
  va_start(args, n);
  for (int32_t i = 0; i < n; i++) _vk_list_push(vm, list.list.part, va_arg(args, vk_obj));
  va_end(args);
  return list;
}

vk_obj vk_next_param(vk_vm* vm) {
  // What vk_get of None does to a list, without the generic dispatch.
  if (vm->params.tag == VK_LIST) return _vk_list_take(vm, vm->params.list.part, 0);
  return vk_get(vm, vm->params, vk_none);
}

vk_obj vk_next_typed(vk_vm* vm, int32_t tag) { return vk_type(vm, tag, vk_next_param(vm)); }

vk_obj vk_next_or(vk_vm* vm, vk_obj def) {
  return vm->params.list.part->len > 0 ? vk_next_param(vm) : def;
}
