// Calls, raising, unwinding and tracebacks.
#pragma once

#include "runtime/value.h"

// What vk_raise throws. The raised value is in vm->exc; `unwound` is set
// once vk_unwind has chosen the handler frame, while the exception travels
// on to the run loop that owns that frame.
struct vk_exception {
  bool unwound = false;
};

// Calls callee (function, or a plain/object dictionary with "__new__" or
// "__call__") with the argument list args (a list, or None for bytecode
// functions that take nothing).
vk_obj vk_call(vk_vm* vm, vk_obj callee, vk_obj args);
// Raises value; never returns.
[[noreturn]] void vk_raise(vk_vm* vm, vk_obj value);
// Raises the unowned string over a static message.
[[noreturn]] void vk_raise_msg(vk_vm* vm, const char* message);
// Chooses the newest frame with a handler and resumes it there, or prints
// the traceback and ends the process with status 255.
void vk_unwind(vk_vm* vm);
void vk_traceback(vk_vm* vm);
