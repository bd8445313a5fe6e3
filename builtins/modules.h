// Where `import` finds modules: a module's files in the current folder
// (builtins/module_cache.cpp), and native modules, a table of functions and
// one of constants per module, which `import` makes into a module
// dictionary when no file of that name is found. Each native module's file
// registers its row beside its functions.
#pragma once

#include <span>

#include "builtins/builtins.h"

struct vk_module_constant {
  const char* name;
  double value;
};

struct vk_native_module {
  const char* name;
  std::span<const vk_named_routine> functions;
  std::span<const vk_module_constant> constants;
};

extern const vk_native_module vk_math_module;
extern const vk_native_module vk_time_module;
extern const vk_native_module vk_random_module;

// The modules a state offers (vk_vm::native_modules) unless its host gives
// it another table, for instance one that leaves `time` out.
extern const std::span<const vk_native_module* const> vk_standard_modules;

// The image of module `name` (a string) from the files of the current
// folder: name.py compiled through the driver's compile_module, by way of
// its cache name.vkc; or name.vkc read as it is when there is no name.py.
// None when there is neither file.
vk_obj vk_module_file_image(vk_vm* vm, vk_obj name);
// Makes the module of that name from the state's table and stores it in
// MODULES; None when the table has no module of that name.
vk_obj vk_native_import(vk_vm* vm, vk_obj name);

// Frees the state's random generator (at shutdown).
void vk_random_release(vk_vm* vm);
