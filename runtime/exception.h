// Exceptions: the classes of the error kinds (runtime/errors.h), their
// instances, and what handlers and reports ask of a raised value.
//
// The runtime raises an error as its text, "Kind: message", with the kind
// noted beside it (vm->exc_kind), so a raise allocates nothing more than
// its message; the instance is made when a handler or a report takes the
// error (vk_exc_settle), after the native frames that raised it are gone.
#pragma once

#include <string>

#include "runtime/kind.h"
#include "runtime/value.h"

// Makes the classes of every kind, once for the state: each a dictionary
// holding its __name__ (and __module__ when a module holds it) whose meta is
// its base's class (BaseException's: `object` of the BUILTINS then in use);
// BaseException's __init__ keeps the arguments as the instance's `args`.
void vk_exc_classes(vk_vm* vm);
// Stores the builtin kinds' classes, and IOError and EnvironmentError for
// OSError, in the BUILTINS in use (the compiler's and the scripts' are two).
void vk_exc_builtins(vk_vm* vm);
// The class of kind k, made with the others when it is not made yet.
vk_obj vk_exc_class(vk_vm* vm, vk_kind k);
// The kind named by text (a class name of the table, or an alias), or
// VK_KIND_NONE.
vk_kind vk_kind_named(const char* text, int32_t len);

// A new instance of klass whose args are the n values args (which the
// caller keeps reachable).
vk_obj vk_exc_new(vk_vm* vm, vk_obj klass, int32_t n, const vk_obj* args);
// Turns a pending "Kind: message" in vm->exc into its instance.
void vk_exc_settle(vk_vm* vm);

// Whether v is an instance of a class whose chain reaches BaseException.
bool vk_is_exception(vk_vm* vm, const vk_obj& v);
// Whether the dictionary klass is on v's chain (v an instance) or is v
// itself or on its chain (v a class).
bool vk_chain_has(vk_vm* vm, const vk_obj& v, const vk_obj& klass);
// Whether a handler of the class (or the list of classes) spec takes the
// raised value e: e's class is spec or derives from it; a raised value that
// is not an exception is taken by Exception and BaseException. Raises a
// TypeError for a spec that is not an exception class.
bool vk_exc_match(vk_vm* vm, const vk_obj& e, const vk_obj& spec);

// What `raise v` raises: an instance of v made with no arguments when v is
// an exception class, else v itself.
vk_obj vk_raised(vk_vm* vm, const vk_obj& v);

// Whether the error in vm->exc (settled) is a SystemExit; then *status is
// the exit status it asks for, as Python's exit gives it (None: 0, a whole
// number: itself, anything else: 1 with its text in *text, else "").
bool vk_exit_status(vk_vm* vm, int* status, std::string* text);

// str(e) of an exception: its one argument's text, "" with none, the
// arguments' list with several.
vk_obj vk_exc_text(vk_vm* vm, const vk_obj& e);
// The last line of a report of e: "Kind: message" (the class's
// __module__ first, unless it is __main__), "Kind" with an empty message;
// another value's text.
vk_obj vk_exc_line(vk_vm* vm, const vk_obj& e);
