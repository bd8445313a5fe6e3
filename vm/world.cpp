/*
 * Builds a pair of linked dictionaries for code to run with, and switches the state between such
 * pairs. A compiler world is created, linked, then made current by a scope while its contents are
 * loaded. Leaving that scope puts the previous pair back.
 */
#include "vm/world.h"

#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "velkor.h"
#include "vm/library.h"
#include "vm/start.h"

namespace {

#define VK_DIGITS(n) #n
// The extra step expands the argument before # quotes it; VK_DIGITS alone would yield the macro's
// name instead of its number.
#define VK_NUMBER_TEXT(n) VK_DIGITS(n)
// sys.version: the compiler modules look for the word velkor in it.
constexpr const char* VK_SYS_VERSION =
    "velkor " VK_NUMBER_TEXT(VELKOR_VERSION_MAJOR) "." VK_NUMBER_TEXT(VELKOR_VERSION_MINOR) "+SVN";

}  // namespace

void vk_link_world(vk_vm* vm, const vk_world& w) {
  vk_set(vm, w.builtins, vk_str_lit("MODULES"), w.modules);
  vk_set(vm, w.modules, vk_str_lit("BUILTINS"), w.builtins);
  vk_set(vm, w.builtins, vk_str_lit("BUILTINS"), w.builtins);
  vk_obj sys = vk_dict_new(vm);
  vk_set(vm, sys, vk_str_lit("version"), vk_str_lit(VK_SYS_VERSION));
  vk_set(vm, sys, vk_str_lit("exit"), vk_fnc_native(vm, vk_sys_exit));
  vk_set(vm, w.modules, vk_str_lit("sys"), sys);
}

vk_world vk_compiler_world(vk_vm* vm, vk_obj argv) {
  vk_world w{vk_dict_new(vm), vk_none};
  // Pinned before the next dictionary is allocated, since until the scope below starts only this
  // local refers to it.
  vk_pin keep_builtins(vm, w.builtins);
  w.modules = vk_dict_new(vm);
  vk_pin keep_modules(vm, w.modules);
  vk_link_world(vm, w);
  // Entered before registering, because the calls below reach their dictionaries through vm.
  vk_world_scope in(vm, w);
  vk_register_builtins(vm);
  vk_set(vm, vm->builtins, vk_str_lit("ARGV"), argv);
  vk_set(vm, vk_get(vm, w.modules, vk_str_lit("sys")), vk_str_lit("argv"), argv);
  vk_load_compiler(vm);
  // The pins end here, so the caller must keep both dictionaries alive.
  return w;
}

vk_world_scope::vk_world_scope(vk_vm* vm, const vk_world& w)
    : vm_(vm),
      own_{vm->builtins, vm->modules},
      keep_builtins_(vm, vm->builtins),
      keep_modules_(vm, vm->modules) {
  vm->builtins = w.builtins;
  vm->modules = w.modules;
}

// This body runs before the member pins are destroyed, so the old pair is back in vm before it
// loses them.
vk_world_scope::~vk_world_scope() {
  vm_->builtins = own_.builtins;
  vm_->modules = own_.modules;
}
