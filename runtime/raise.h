// Raising: an error is a C++ exception that carries nothing but its
// bookkeeping; the raised value waits in the state until a handler or the
// host takes it.
#pragma once

#include <string>

#include "runtime/kind.h"
#include "runtime/value.h"

// What vk_raise throws. The raised value is in vm->exc; `unwound` is set
// once the machine's unwinding (vk_unwind, vm/call.h) has chosen the
// handler frame, while the exception travels on to the run loop that owns
// that frame. An error that no frame (above a protected host call's)
// handles is `unhandled`: it travels on out of every run loop to the host
// call, with its report made while the frames that raised it were still
// there.
struct vk_exception {
  bool unwound = false;
  bool unhandled = false;
  std::string report;
};

// Raises value as it is; never returns.
[[noreturn]] void vk_raise(vk_vm* vm, vk_obj value);
// Raises the error of the text "Kind: message" (or "Kind" alone), an
// instance of the kind's class (runtime/exception.h) once a handler or a
// report takes it; a text that names no kind is raised as the string.
[[noreturn]] void vk_raise_text(vk_vm* vm, vk_obj text);
// The messages of runtime/messages.h.
enum vk_message : int32_t {
#define VK_MESSAGE(id, kind, format) VK_E_##id,
#include "runtime/messages.h"
#undef VK_MESSAGE
};
// Raises the error of message id, its format filled with the arguments
// (a message without any allocates nothing).
[[noreturn]] void vk_raise_error(vk_vm* vm, vk_message id, ...);

// Raises the error of kind k whose one argument is arg.
[[noreturn]] void vk_raise_kind(vk_vm* vm, vk_kind k, vk_obj arg);
// vk_raise_text of the unowned string over a static text.
[[noreturn]] void vk_raise_msg(vk_vm* vm, const char* message);
// Notes the kind the text "Kind: message" in vm->exc names.
void vk_note_kind(vk_vm* vm);
