// Native functions a host registers, and the sources of the modules a
// sandbox imports.
//
// Scripts see a native function as a callable object whose "__call__" is
// the trampoline bound to a data value holding the host's function and
// userdata. An object's own "__call__" is never bound to anything else, so
// the trampoline always finds its data value first among the arguments,
// however the object is stored or called.
#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "api/host.h"
#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/string.h"
#include "vm/module.h"

namespace {

// Subtype of the data values that hold a native function.
constexpr int32_t VK_NATIVE_SUBTYPE = 9;

// What a script sees of a C++ exception out of the host's code.
constexpr const char* kThrew = "RuntimeError: native function threw";

struct native_record {
  velkor* owner;
  velkor_native_fn fn;
  void* userdata;
};

void release_record(vk_vm* vm, vk_obj data) {
  vk_mem_free(vm, vk_data_ptr(data), sizeof(native_record));
}

// The argument handles of a callback, closed however it ends.
class argument_handles {
 public:
  explicit argument_handles(velkor* h) : h_(h) {}
  ~argument_handles() {
    for (velkor_value* v : values_) vk_handle_close(h_, v);
  }
  argument_handles(const argument_handles&) = delete;
  argument_handles& operator=(const argument_handles&) = delete;
  void add(vk_obj v) {
    values_.reserve(values_.size() + 1);
    values_.push_back(vk_handle(h_, v));
  }
  velkor_value* const* data() const { return values_.data(); }
  int count() const { return static_cast<int>(values_.size()); }
  bool holds(const velkor_value* v) const {
    return std::find(values_.begin(), values_.end(), v) != values_.end();
  }

 private:
  velkor* h_;
  std::vector<velkor_value*> values_;
};

vk_obj trampoline(vk_vm* vm) {
  const vk_obj self = vk_next_param(vm);
  if (!self.is(VK_DATA) || self.subtype() != VK_NATIVE_SUBTYPE ||
      self.data()->release != release_record) {
    vk_raise_msg(vm, "TypeError: native function without its binding");
  }
  const native_record* r = static_cast<const native_record*>(vk_data_ptr(self));
  velkor* h = r->owner;
  argument_handles args(h);
  VK_LOOP(vm, i, v) { args.add(v); }
  velkor_value* result = nullptr;
  try {
    result = r->fn(h, args.count(), args.data(), r->userdata);
  } catch (vk_exception&) {
    throw;  // raised by the library's own natives
  } catch (const std::exception& e) {
    h->raising = true;
    h->raise_message = std::string(kThrew) + ": " + e.what();
  } catch (...) {
    h->raising = true;
    h->raise_message = kThrew;
  }
  const vk_obj out = vk_value_of(result);
  // An argument handle handed back is closed with the others.
  if (result && !args.holds(result)) vk_handle_close(h, result);
  // A stop met inside the callback ends the scripts that called it too.
  if (vm->stop != VK_STOP_NONE) vk_raise_msg(vm, vk_stop_message(vm->stop));
  if (h->raising) {
    h->raising = false;
    const std::string message = std::move(h->raise_message);
    vk_raise(vm, vk_str_copy(vm, message.data(), static_cast<int64_t>(message.size())));
  }
  return out;
}

vk_obj make_function(velkor* h, const char* name, velkor_native_fn fn, void* userdata) {
  vk_vm* vm = h->vm;
  // The data value first, then the record it frees: a refused allocation
  // leaves nothing that is not the collector's.
  vk_obj data = vk_data_new(vm, VK_NATIVE_SUBTYPE, nullptr);
  vk_pin keep_data(vm, data);
  auto* r = static_cast<native_record*>(vk_mem_alloc(vm, sizeof(native_record)));
  *r = native_record{h, fn, userdata};
  data.data()->ptr = r;
  data.data()->release = release_record;
  vk_obj o = vk_object(vm);
  vk_pin keep_o(vm, o);
  vk_set(vm, o, vk_str_lit("__call__"), vk_fnc_bound(vm, data, trampoline));
  const char* n = name ? name : "?";
  vk_set(vm, o, vk_str_lit("__name__"), vk_str_copy(vm, n, static_cast<int64_t>(std::strlen(n))));
  return o;
}

// The source of a module a sandbox imports, from the host's import_source:
// its text copied, or None when the host refuses the name or has no
// callback (a name holding a zero byte is none a C string carries).
vk_obj module_source(vk_vm* vm, const vk_obj& name) {
  const auto* h = static_cast<const velkor*>(vm->host);
  const std::string n(name.text(), static_cast<size_t>(name.len()));
  if (!h->import_source || n.find('\0') != std::string::npos) return vk_none;
  size_t length = 0;
  const char* source = nullptr;
  try {
    source = h->import_source(h->import_userdata, n.c_str(), &length);
  } catch (const std::exception& e) {
    const std::string message = std::string(kThrew) + ": " + e.what();
    vk_raise(vm, vk_str_copy(vm, message.data(), static_cast<int64_t>(message.size())));
  } catch (...) {
    vk_raise_msg(vm, kThrew);
  }
  return source ? vk_str_copy(vm, source, static_cast<int64_t>(length)) : vk_none;
}

}  // namespace

velkor_value* velkor_new_function(velkor* vm, const char* name, velkor_native_fn fn,
                                  void* userdata) {
  velkor_value* out = nullptr;
  vk_protect(vm, [&] { out = vk_handle(vm, make_function(vm, name, fn, userdata)); });
  return out;
}

velkor_status velkor_register(velkor* vm, const char* name, velkor_native_fn fn, void* userdata) {
  return vk_protect(vm, [&] {
    vk_vm* v = vm->vm;
    vk_obj f = make_function(vm, name, fn, userdata);
    vk_pin keep(v, f);
    _vk_dict_store(v, v->builtins.dict(),
                   vk_str_copy(v, name, static_cast<int64_t>(std::strlen(name))), f);
  });
}

void velkor_raise(velkor* vm, const char* message) {
  vm->raising = true;
  vm->raise_message = message;
}

void vk_sandbox_sources(velkor* h) {
  h->vm->host = h;
  h->vm->module_source = module_source;
}
