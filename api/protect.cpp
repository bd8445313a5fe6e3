// Protected host calls: what an entry point's work leaves when it fails,
// and the statuses a host sees.
#include <cstring>
#include <optional>

#include "api/host.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/exception.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/string.h"
#include "vm/call.h"
#include "vm/module.h"
#include "vm/world.h"

vk_host_call::vk_host_call(velkor* h)
    : h_(h),
      depth_(h->vm->depth),
      run_depth_(h->vm->run_depth),
      call_depth_(h->vm->call_depth),
      floor_(h->vm->host_floor),
      params_(h->vm->params) {
  vk_vm* vm = h->vm;
  if (vm->host_calls == 0) {
    // Nothing is charged until the work says so (vk_host_budget).
    vk_budget_start(vm, 0);
    h->budget_armed = false;
    // Between host calls nothing but handles holds values: a collection
    // that is due (after a refused allocation, say) runs here, and so does
    // one when the heap is past its cap (lowered below what it held).
    if (vm->gc_debt >= vm->gc_threshold || vm->heap_bytes > vm->memory_cap) vk_gc_full(vm);
  }
  h->error.clear();
  h->traceback.clear();
  h->phase = vk_phase::run;
  vm->host_calls++;
  vm->host_floor = vm->depth;
}

vk_host_call::~vk_host_call() {
  vk_vm* vm = h_->vm;
  // The frames the work pushed are abandoned, as unwinding abandons them.
  vm->depth = depth_;
  vm->run_depth = run_depth_;
  vm->call_depth = call_depth_;
  vm->params = params_;
  vm->host_floor = floor_;
  vm->host_calls--;
  h_->phase = vk_phase::run;
  if (vm->host_calls == 0) {
    vm->stop = VK_STOP_NONE;
    vk_budget_start(vm, 0);
  }
}

velkor_status vk_host_call::failed(vk_exception* e) {
  vk_vm* vm = h_->vm;
  if (!e) {
    // The platform's own allocator gave up (translated code and the
    // like live outside the heap).
    h_->error = "out of memory";
    return VELKOR_ERROR_MEMORY;
  }
  h_->traceback = e->unhandled ? std::move(e->report) : vk_report(vm);
  h_->error = vk_error_text(vm);
  if (vm->stop == VK_STOP_NONE && vk_exit_status(vm, &h_->exit_status, &h_->error)) {
    return VELKOR_EXIT;
  }
  if (vm->stop != VK_STOP_NONE) {
    return vm->stop == VK_STOP_INTERRUPT ? VELKOR_ERROR_INTERRUPTED : VELKOR_ERROR_BUDGET;
  }
  if (vk_mem_refusal(vm->exc)) return VELKOR_ERROR_MEMORY;
  // The compiler reports whatever stops a translation as a compile error;
  // one that ran out of memory on the way failed for want of memory, and
  // reports that.
  if (h_->phase == vk_phase::compile && vm->mem_refusals != h_->refusals_before_compile) {
    vm->exc = vk_str_lit(vm->mem_refused);
    vm->exc_kind = VK_KIND_NONE;
    h_->traceback = vk_report(vm);
    h_->error = vm->mem_refused;
    return VELKOR_ERROR_MEMORY;
  }
  switch (h_->phase) {
    case vk_phase::compile: return VELKOR_ERROR_COMPILE;
    case vk_phase::file: return VELKOR_ERROR_FILE;
    case vk_phase::argument: return VELKOR_ERROR_ARGUMENT;
    case vk_phase::run: break;
  }
  return VELKOR_ERROR_RUNTIME;
}

void vk_host_fail(velkor* h, vk_phase phase, const std::string& message) {
  vk_obj text = vk_str_copy(h->vm, message.data(), static_cast<int64_t>(message.size()));
  h->phase = phase;
  vk_raise_text(h->vm, text);
}

namespace {

void refuse_while_stopping(vk_vm* vm) {
  if (vm->stop != VK_STOP_NONE) vk_raise_msg(vm, vk_stop_message(vm->stop));
}

}  // namespace

void vk_host_budget(velkor* h) {
  refuse_while_stopping(h->vm);
  if (h->vm->host_calls == 1 && !h->budget_armed) {
    vk_budget_start(h->vm, h->step_limit);
    h->budget_armed = true;
  }
}

void vk_host_run_scripts(velkor* h) {
  vk_host_budget(h);
  h->scripts_ran = true;
}

vk_obj vk_host_name(velkor* h, const char* name, const char* fallback) {
  const char* n = name ? name : fallback;
  const size_t len = std::strlen(n);
  if (len > static_cast<size_t>(INT32_MAX)) {
    return vk_str_copy(h->vm, n, static_cast<int64_t>(len));
  }
  return vk_str_span(n, static_cast<int32_t>(len));
}

void vk_host_store(velkor* h, vk_obj dict, const char* name, vk_obj v) {
  vk_vm* vm = h->vm;
  const vk_obj key = vk_host_name(h, name, "");
  if (_vk_dict_slot(vm, dict.dict(), key) >= 0) {
    _vk_dict_store(vm, dict.dict(), key, v);
    return;
  }
  vk_pin keep_dict(vm, dict);
  vk_pin keep_v(vm, v);
  const vk_obj owned = vk_str_copy(vm, key.text(), key.len());
  vk_pin keep_key(vm, owned);
  _vk_dict_store(vm, dict.dict(), owned, v);
}

vk_obj vk_host_module(velkor* h, const char* name) {
  vk_vm* vm = h->vm;
  const vk_obj key = vk_host_name(h, name, "__main__");
  const int32_t e = _vk_dict_slot(vm, vm->modules.dict(), key);
  if (e >= 0) {
    vk_obj g = vm->modules.dict()->entries[e].value;
    if (!g.is(VK_DICT))
      vk_host_fail(h, vk_phase::argument, "TypeError: the module is not a dictionary");
    return g;
  }
  vk_obj owned = name ? vk_str_copy(vm, key.text(), key.len()) : key;
  vk_pin keep(vm, owned);
  return vk_module_new(vm, owned, vk_none);
}

namespace {

// While it lasts, the host call's budget is set aside: nothing is charged
// (an interrupt still stops the work).
class unbudgeted {
 public:
  explicit unbudgeted(vk_vm* vm) : vm_(vm), fuel_(vm->fuel), budget_left_(vm->budget_left) {
    vk_budget_start(vm, 0);
  }
  ~unbudgeted() {
    vm_->fuel = fuel_;
    vm_->budget_left = budget_left_;
  }
  unbudgeted(const unbudgeted&) = delete;
  unbudgeted& operator=(const unbudgeted&) = delete;

 private:
  vk_vm* vm_;
  int64_t fuel_, budget_left_;
};

// The compiler's world, made the first time it is needed. Making it is the
// interpreter's own set-up, like its start: it takes no steps from the host
// call's budget.
vk_world compiler_world(velkor* h) {
  vk_vm* vm = h->vm;
  if (!h->world) {
    unbudgeted set_up(vm);
    const vk_world w = vk_compiler_world(vm, vk_value_of(h->argv));
    vk_pin keep_builtins(vm, w.builtins);
    vk_pin keep_modules(vm, w.modules);
    const vk_obj pair[] = {w.builtins, w.modules};
    vk_obj list = vk_list_from(vm, 2, pair);
    vk_pin keep_list(vm, list);
    h->world = vk_handle(h, list);
  }
  const _vk_list* pair = vk_value_of(h->world).list();
  return vk_world{pair->items[0], pair->items[1]};
}

}  // namespace

vk_obj vk_host_compile(velkor* h, vk_obj text, vk_obj chunkname) {
  vk_vm* vm = h->vm;
  refuse_while_stopping(vm);
  // Making the compiler's world collects.
  vk_pin keep_text(vm, text);
  vk_pin keep_name(vm, chunkname);
  h->phase = vk_phase::compile;
  h->refusals_before_compile = vm->mem_refusals;
  // Before any script ran, the state's own compiler is as it was made.
  vk_obj compile = vk_value_of(h->own_compile);
  std::optional<vk_world_scope> in;
  if (h->scripts_ran) {
    const vk_world w = compiler_world(h);
    in.emplace(vm, w);
    compile = vk_compile_module_of(vm, w.modules);
  }
  vk_host_budget(h);
  vk_obj code = vk_call(vm, compile, vk_params_of(vm, 2, text, chunkname));
  h->phase = vk_phase::run;
  return code;
}

vk_obj vk_compile_module_of(vk_vm* vm, vk_obj modules) {
  return vk_get(vm, vk_get(vm, modules, vk_str_lit("py2bc")), vk_str_lit("compile_module"));
}

