// Function values (bytecode, native, bound), data values and the
// argument-list convention by which native routines receive arguments.
#pragma once

#include "runtime/value.h"

// A name and the native routine it stands for: a row of the builtin name
// table or of a method table.
struct vk_named_routine {
  const char* name;
  vk_native routine;
};
// For a table whose length is declared apart from its rows: no row is
// missing.
template <size_t N>
constexpr bool vk_rows_filled(const vk_named_routine (&rows)[N]) {
  for (const vk_named_routine& row : rows) {
    if (!row.name || !row.routine) return false;
  }
  return true;
}

inline vk_obj vk_fnc_value(_vk_fnc* part, int32_t flags) {
  return vk_heap_value(VK_FNC, part, static_cast<uint32_t>(flags));
}

vk_obj _vk_fnc_make(vk_vm* vm, int32_t flags, vk_native native, vk_obj code, vk_obj self,
                    vk_obj globals);
vk_obj vk_fnc_code(vk_vm* vm, vk_obj code, vk_obj globals);
vk_obj vk_fnc_native(vk_vm* vm, vk_native routine);
vk_obj vk_fnc_bound(vk_vm* vm, vk_obj self, vk_native routine);
// f with the method bit added and self bound (binding by lookup and `bind`).
vk_obj vk_fnc_rebind(vk_vm* vm, vk_obj f, vk_obj self);
// Inserts a bound self at the front of params, then runs the routine.
vk_obj _vk_call_native(vk_vm* vm, vk_obj f);
// Calls callee (function, or a plain/object dictionary with "__new__" or
// "__call__") with the argument list args (a list, or None for bytecode
// functions that take nothing), as a native activation: a bytecode callee
// runs in a run loop of its own. The machine makes the call (vm/call.cpp,
// whose vm/frame.h has the protocol); the runtime's operations call the
// hooks of scripts' objects through it.
vk_obj vk_call(vk_vm* vm, vk_obj callee, vk_obj args);

vk_obj vk_data_new(vk_vm* vm, int32_t subtype, void* ptr);

// The argument list of the current depth, emptied; params is set to it.
vk_obj vk_params_begin(vk_vm* vm);
vk_obj vk_params_from(vk_vm* vm, int32_t n, const vk_obj* values);
vk_obj vk_params_of(vk_vm* vm, int32_t n, ...);

// Argument access for native routines.
// Removes and returns the first remaining argument ("KeyError"
// when none is left).
vk_obj vk_next_param(vk_vm* vm);
// vk_next_param, then vk_type(tag, value).
vk_obj vk_next_typed(vk_vm* vm, int32_t tag);
// vk_next_param when an argument is left, else def.
vk_obj vk_next_or(vk_vm* vm, vk_obj def);

// Visits the arguments in place, from 0 to the length params had when the
// loop started, without removing them: VK_LOOP(vm, i, v) { ... }.
#define VK_LOOP(vm, i, v)                                                   \
  for (int32_t i = 0, vk_loop_n_ = (vm)->params.list()->len; i < vk_loop_n_; \
       i++)                                                                 \
    if (vk_obj v = _vk_list_at((vm), (vm)->params.list(), i); true)
