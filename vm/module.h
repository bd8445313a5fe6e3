// Modules, exec and the compile/eval hooks.
#pragma once

#include "runtime/value.h"

vk_obj vk_import_module(vk_vm* vm, vk_obj fname, vk_obj name, vk_obj code);
vk_obj vk_import_image(vk_vm* vm, const char* fname, const char* name, const uint8_t* image,
                       int32_t len);
// vk_import_image without the image check, for images checked when the
// executable was built (the compiler images); the body runs at once.
vk_obj vk_import_checked_image(vk_vm* vm, const char* name, const uint8_t* image, int32_t len);
// Whether the string code holds a sound module image (vk_image_valid). A
// string that covers its whole block is checked once: its block keeps the
// answer yes, so the image a module import has checked is not checked again
// when `exec` runs it.
bool vk_image_sound(vk_obj code);
vk_obj vk_call_in_module(vk_vm* vm, const char* mod, const char* fn, vk_obj args);
vk_obj vk_exec_code(vk_vm* vm, vk_obj code, vk_obj globals);

// Builtins `exec` and `import`.
vk_obj vk_exec_builtin(vk_vm* vm);
vk_obj vk_import_builtin(vk_vm* vm);
