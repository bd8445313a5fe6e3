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

struct vk_module_text {
  const char* name;
  const char* value;
};

struct vk_native_module {
  const char* name;
  std::span<const vk_named_routine> functions;
  std::span<const vk_module_constant> constants;
  std::span<const vk_module_text> texts = {};
  // Adds what the tables cannot hold (os.environ, re's classes) to the new
  // module, which is in MODULES already; null for most modules.
  void (*finish)(vk_vm* vm, vk_obj module) = nullptr;
};

extern const vk_native_module vk_math_module;
extern const vk_native_module vk_time_module;
extern const vk_native_module vk_random_module;
extern const vk_native_module vk_string_module;
extern const vk_native_module vk_json_module;
extern const vk_native_module vk_re_module;
extern const vk_native_module vk_os_module;
extern const vk_native_module vk_heapq_module;
extern const vk_native_module vk_bisect_module;
extern const vk_native_module vk_copy_module;

// The modules a state offers (vk_vm::native_modules) unless its host gives
// it another table, for instance one that leaves `time` out.
extern const std::span<const vk_native_module* const> vk_standard_modules;

// The image of module `name` (a string) from the files of the current
// folder: name.py compiled through the driver's compile_module, by way of
// its cache name.vkc; or name.vkc read as it is when there is no name.py.
// None when there is neither file.
vk_obj vk_module_file_image(vk_vm* vm, vk_obj name);
// Stores the functions and texts of the tables into the module d, named
// `name` (os.path's functions into os.path); in a sandbox without each
// function that reaches the host, named as "name.function".
void vk_fill_module(vk_vm* vm, vk_obj d, const char* name,
                    std::span<const vk_named_routine> functions,
                    std::span<const vk_module_text> texts);
// Makes the module of that name from the state's table and stores it in
// MODULES; None when the table has no module of that name, and in a
// sandbox when the module reaches the host (vk_reaches_host), whose
// functions that do are left out of any other module.
vk_obj vk_native_import(vk_vm* vm, vk_obj name);

// Frees the state's random generator (at shutdown).
void vk_random_release(vk_vm* vm);
