// Creation and teardown of the interpreter state: the register file, the
// per-depth argument lists, BUILTINS, MODULES and the collector's root.
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/string.h"
#include "vm/start.h"
#include "vm/state.h"

namespace {

void vk_append_to(vk_vm* vm, vk_obj list, vk_obj v) { vk_set(vm, list, vk_none, v); }

}  // namespace

vk_vm* vk_vm_new() {
  auto* vm = static_cast<vk_vm*>(vk_mem_alloc(sizeof(vk_vm)));
  vm->depth = 0;
  vm->run_depth = 0;
  vm->exc = vk_none;
  vm->root = vk_list_raw(vm);
  for (int c = 0; c < 256; c++) {
    vm->vk_chars[c][0] = static_cast<char>(c);
    vm->vk_chars[c][1] = 0;
  }
  vk_gc_open(vm);

  // Each root joins the root list as soon as it exists, so a collection
  // started by the registrations that follow can never free it.
  vm->builtins = vk_dict_new(vm);
  vk_append_to(vm, vm->root, vm->builtins);
  vm->modules = vk_dict_new(vm);
  vk_append_to(vm, vm->root, vm->modules);
  vm->reg_list = vk_list_new(vm);
  vk_append_to(vm, vm->root, vm->reg_list);
  for (int32_t i = 0; i < VK_REGISTERS; i++) vk_append_to(vm, vm->reg_list, vk_none);
  vm->param_lists = vk_list_new(vm);
  vk_append_to(vm, vm->root, vm->param_lists);
  for (int32_t i = 0; i < VK_PARAM_LISTS; i++) vk_append_to(vm, vm->param_lists, vk_list_new(vm));
  vm->pins = vk_list_new(vm);
  vk_append_to(vm, vm->root, vm->pins);

  vk_set(vm, vm->builtins, vk_str_lit("MODULES"), vm->modules);
  vk_set(vm, vm->modules, vk_str_lit("BUILTINS"), vm->builtins);
  vk_set(vm, vm->builtins, vk_str_lit("BUILTINS"), vm->builtins);
  vk_obj sys = vk_dict_new(vm);
  vk_set(vm, sys, vk_str_lit("version"), vk_str_lit("velkor 1.2+SVN"));
  vk_set(vm, vm->modules, vk_str_lit("sys"), sys);

  vm->regs = vm->reg_list.list.part->items;
  vk_gc_full(vm);
  return vm;
}

void vk_deinit(vk_vm* vm) {
  _vk_list* root = vm->root.list.part;
  while (root->len > 0) _vk_list_take(vm, root, 0);
  // Collections also keep the state's own value fields alive; drop them too.
  vm->exc = vk_none;
  vm->params = vk_none;
  vm->depth = 0;
  vk_gc_full(vm);
  vk_gc_full(vm);
  // The root list was never registered: free it directly.
  _vk_list_release(root);
  vm->root = vk_none;
  vk_gc_close(vm);
  vk_mem_free(vm);
}
