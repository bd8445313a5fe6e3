// Native modules: a table of functions and one of constants per module,
// which `import` makes into a module dictionary when no file of that name
// is found. Each module's file registers its row beside its functions.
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

// Makes the module of that name from the state's table and stores it in
// MODULES; None when the table has no module of that name.
vk_obj vk_native_import(vk_vm* vm, vk_obj name);
// BUILTINS "import" once the compiler has started: a module made already,
// else a script's own file through the driver's import, else a native
// module, else the driver's error for a module that is nowhere.
vk_obj vk_import_or_native(vk_vm* vm);

// Frees the state's random generator (at shutdown).
void vk_random_release(vk_vm* vm);
