// Creation and teardown of the interpreter state: the register file, the
// per-depth argument lists, BUILTINS and MODULES.
#include "vm/lifecycle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/lookup.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/frame.h"
#include "vm/library.h"
#include "vm/start.h"
#include "vm/translate.h"
#include "vm/wait.h"
#include "vm/world.h"

namespace {

// With VK_GC_CHECKS, shutdown must leave nothing behind.
void shutdown_check([[maybe_unused]] int64_t left, [[maybe_unused]] const char* what) {
#ifdef VK_GC_CHECKS
  if (left == 0) return;
  std::fprintf(stderr, "velkor: collector check failed: %ld %s after shutdown\n",
               static_cast<long>(left), what);
  std::abort();
#endif
}

}  // namespace

void vk_more_param_lists(vk_vm* vm) {
  const int32_t end = std::min(vm->params_made + VK_PARAM_LIST_BATCH, VK_MAX_DEPTH + 1);
  // Each list is counted as made only once it exists: the collector marks
  // the made ones, and a registration may collect.
  while (vm->params_made < end) vm->param_lists[vm->params_made++] = vk_list_new(vm);
}

vk_vm* vk_vm_new() {
  // The state itself and its register file are fixed costs, outside the
  // heap the collector paces itself by. Both start zero-filled: every
  // register holds None. The register file and the frames are mapped, so
  // their pages cost nothing until calls nest that deep.
  auto* vm = static_cast<vk_vm*>(vk_mem_alloc(nullptr, sizeof(vk_vm)));
  vm->regs = static_cast<vk_obj*>(vk_mem_map(sizeof(vk_obj) * VK_REGISTERS));
  vm->frames = static_cast<vk_callframe*>(vk_mem_map(sizeof(vk_callframe) * (VK_MAX_DEPTH + 1)));
  vm->param_lists = static_cast<vk_obj*>(vk_mem_map(sizeof(vk_obj) * (VK_MAX_DEPTH + 1)));
  // Frame 0 never runs: the first frame's window starts where its
  // registers would end.
  vm->frames[0].regs = vm->regs;
  for (int c = 0; c < 256; c++) {
    vm->vk_chars[c][0] = static_cast<char>(c);
    vm->vk_chars[c][1] = 0;
  }
  // Before any table: every hash takes the key.
  vm->hash_start = vk_siphash::start(vk_hash_key_draw());
  vk_hash_hooks(vm);
  vm->memory_cap = INT64_MAX;
  vm->wake_fd = -1;
  vk_budget_start(vm, 0);
  vk_gc_open(vm);

  // Each root is listed by the collector as soon as it exists, so a
  // collection started by the registrations that follow never frees it.
  vm->builtins = vk_dict_new(vm);
  vm->modules = vk_dict_new(vm);
  vk_more_param_lists(vm);
  vm->pins = vk_list_new(vm);
  vk_make_method_values(vm);

  vk_link_world(vm, vk_world{vm->builtins, vm->modules});
  vk_library_open(vm);
  vk_gc_full(vm);
  return vm;
}

void vk_deinit(vk_vm* vm) {
  // No native routine is running: none can still hold a pin.
  shutdown_check(vm->pins.list()->len, "pins held");
  // Nothing is reachable any more: two full collections free every
  // registered part (the first can only free what the running cycle has
  // not marked).
  vm->gc_no_roots = true;
  vm->depth = 0;
  vk_gc_full(vm);
  vk_gc_full(vm);
  shutdown_check(vm->gc_live, "parts live");
  vk_library_close(vm);
  vk_wait_close(vm);
  vk_forget_all_code(vm);
  vk_gc_close(vm);
  shutdown_check(vm->heap_bytes, "bytes held");
  vk_mem_release_pools(vm);
  vk_mem_unmap(vm->param_lists, sizeof(vk_obj) * (VK_MAX_DEPTH + 1));
  vk_mem_unmap(vm->frames, sizeof(vk_callframe) * (VK_MAX_DEPTH + 1));
  vk_mem_unmap(vm->regs, sizeof(vk_obj) * VK_REGISTERS);
  vk_mem_free(nullptr, vm, sizeof(vk_vm));
}
