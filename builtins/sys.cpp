// sys.exit and exit: the SystemExit that ends a script with a status.
#include "builtins/builtins.h"
#include "runtime/exception.h"
#include "runtime/list.h"
#include "runtime/raise.h"
#include "runtime/state.h"

vk_obj vk_sys_exit(vk_vm* vm) {
  const _vk_list* params = vm->params.list();
  const vk_obj klass = vk_exc_class(vm, VK_SYSTEM_EXIT);
  // exit() is SystemExit(), exit(n) SystemExit(n).
  vk_raise(vm, vk_exc_new(vm, klass, params->len > 0 ? 1 : 0, params->items));
}
