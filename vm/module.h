// Modules: the one maker of a module dictionary, the module bodies of images
// start-up loads, running code with given globals (exec), and calls into
// named modules. Finding a module's files and `import` itself are the
// library's (builtins/import.cpp).
#pragma once

#include "runtime/value.h"

// The dictionary of a new module `name`, stored in MODULES: it holds
// "__name__", then "__code__" when code is a string, then "__dict__" (itself),
// in this order.
vk_obj vk_module_new(vk_vm* vm, vk_obj name, vk_obj code);
// The module `name` of an image checked when the executable was built (the
// compiler images): its body runs at once.
vk_obj vk_import_checked_image(vk_vm* vm, const char* name, const uint8_t* image, int32_t len);
// Whether the string code holds a sound module image (vk_image_valid). A
// string that covers its whole block is checked once: its block keeps the
// answer yes, so the image a module import has checked is not checked again
// when `exec` runs it.
bool vk_image_sound(vk_obj code);
// Calls function fn of module mod with the argument list args.
vk_obj vk_call_in_module(vk_vm* vm, const char* mod, const char* fn, vk_obj args);
// Runs code, a module image, with globals at once, nested in whatever runs
// now, and returns what a module-level RETURN gave (None at EOF).
// "TypeError: code must be a string", "TypeError:
// globals must be a dictionary" and the image checker's error refuse it.
vk_obj vk_exec_code(vk_vm* vm, vk_obj code, vk_obj globals);
