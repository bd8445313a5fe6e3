// Making and ending interpreters, their limits, and the failure texts.
#include <cstring>

#include "api/host.h"
#include "runtime/access.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/string.h"
#include "vm/library.h"
#include "vm/lifecycle.h"
#include "vm/start.h"
#include "vm/wait.h"

namespace {

// Builds an interpreter state, ends it, and lets the host change its limits and read its failure
// texts. velkor_new sets the limits first and then does the set-up that can raise inside
// vk_protect, where order counts: the handle list has to exist before the first vk_handle, and the
// compiler has to be loaded before its compile function is looked up. A failed set-up leaves
// through velkor_free, as a finished state does. A memory limit of zero becomes INT64_MAX.
int64_t cap_of(size_t bytes) {
  return bytes == 0 || bytes > static_cast<size_t>(INT64_MAX) ? INT64_MAX
                                                              : static_cast<int64_t>(bytes);
}

// Zero passes through unchanged, unlike in cap_of: a budget started with 0 charges nothing, so it
// means no step limit.
int64_t budget_of(uint64_t steps) {
  return steps > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(steps);
}

// ARGV holds copies of the host's words; so does the list returned, which
// no script can reach.
vk_obj set_argv(vk_vm* vm, int argc, const char* const* argv) {
  vk_obj l = vk_list_new(vm);
  vk_pin keep(vm, l);
  for (int i = 0; i < argc; i++) {
    _vk_list_push(vm, l.list(),
                  vk_str_copy(vm, argv[i], static_cast<int64_t>(std::strlen(argv[i]))));
  }
  vk_set(vm, vm->builtins, vk_str_lit("ARGV"), l);
  vk_set(vm, vk_get(vm, vm->modules, vk_str_lit("sys")), vk_str_lit("argv"), l);
  // ARGV and sys.argv share l; a script that changes that list leaves this second one as it was.
  return vk_list_from(vm, l.list()->len, l.list()->items);
}

}  // namespace

int velkor_version(void) { return VELKOR_VERSION_NUMBER; }

velkor* velkor_new(const velkor_options* options) {
  const velkor_options defaults{};
  const velkor_options& o = options ? *options : defaults;
  auto* h = new velkor{};
  h->vm = vk_vm_new();
  h->step_limit = budget_of(o.step_limit);
  h->import_source = o.import_source;
  h->import_userdata = o.import_userdata;
  vk_vm* vm = h->vm;
  vm->memory_cap = cap_of(o.memory_limit);
  vm->sandboxed = o.sandbox != 0;
  const velkor_status st = vk_protect(h, [&] {
    vm->host_values = vk_list_new(vm);
    vk_register_builtins(vm);
    h->argv = vk_handle(h, set_argv(vm, o.argc, o.argv));
    vk_load_compiler(vm);
    h->own_compile = vk_handle(h, vk_compile_module_of(vm, vm->modules));
    if (vm->sandboxed) vk_sandbox_sources(h);
  });
  if (st != VELKOR_OK) {
    velkor_free(h);
    return nullptr;
  }
  return h;
}

void velkor_free(velkor* vm) {
  if (!vm) return;
  // Deletes the handles the host never released; closed slots hold null, which delete ignores.
  for (velkor_value* handle : vm->handles) delete handle;
  vk_deinit(vm->vm);
  delete vm;
}

void velkor_set_memory_limit(velkor* vm, size_t bytes) {
  vm->vm->memory_cap = cap_of(bytes);
  vk_gc_fit_cap(vm->vm);
}

// Read when a budget is armed, so an outermost call that has armed its own keeps the old limit.
void velkor_set_step_limit(velkor* vm, uint64_t steps) { vm->step_limit = budget_of(steps); }

size_t velkor_memory_used(const velkor* vm) { return static_cast<size_t>(vm->vm->heap_bytes); }

void velkor_interrupt(velkor* vm) { vk_interrupt(vm->vm); }

// The pointer leads into the state's own string, which the next protected call clears.
const char* velkor_error(const velkor* vm, size_t* length) {
  if (length) *length = vm->error.size();
  return vm->error.c_str();
}

int velkor_exit_status(const velkor* vm) { return vm->exit_status; }

const char* velkor_traceback(const velkor* vm, size_t* length) {
  if (length) *length = vm->traceback.size();
  return vm->traceback.c_str();
}
