// The interpreter as a host holds it (include/velkor.h): the state, the
// texts of the last failure, the value handles, and the protected call that
// every entry point runs its work in.
#pragma once

#include <new>
#include <string>
#include <vector>

#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/value.h"
#include "velkor.h"

// What an error raised during a part of an entry point's work means to
// the host, unless it is a stop or a refused allocation.
enum class vk_phase { run, compile, file, argument };

struct velkor {
  vk_vm* vm;
  int64_t step_limit;
  // Whether the outermost host call in progress has armed the budget.
  bool budget_armed;
  velkor_import_fn import_source;
  void* import_userdata;
  // The compile the host's compile calls: the compiler the executable
  // carries, whatever scripts store. Until script code first runs it is
  // the state's own (own_compile); from then on the compiler of a world of
  // its own (a list of its BUILTINS and MODULES), made when first needed,
  // with ARGV = argv, the host's words as the state started with them.
  bool scripts_ran;
  velkor_value* own_compile;
  velkor_value* argv;
  velkor_value* world;
  vk_phase phase;
  // vm->mem_refusals when the running compile began.
  uint64_t refusals_before_compile;
  std::string error;
  std::string traceback;
  int exit_status;  // what the last VELKOR_EXIT asked for
  // What velkor_text gave last.
  std::string text;
  // The handle in each slot of vm->host_values (null: free), and the free
  // slots.
  std::vector<velkor_value*> handles;
  std::vector<int32_t> free_slots;
  // Set by velkor_raise inside a native callback.
  bool raising;
  std::string raise_message;
};

struct velkor_value {
  vk_obj value;
  int32_t slot;
};

// The value of a handle; a null handle stands for None.
inline vk_obj vk_value_of(const velkor_value* h) { return h ? h->value : vk_none; }

// A new handle keeping v alive. Inside a protected call (it can raise).
velkor_value* vk_handle(velkor* h, vk_obj v);
void vk_handle_close(velkor* h, velkor_value* value);

// Raises message as an error of the given phase.
[[noreturn]] void vk_host_fail(velkor* h, vk_phase phase, const std::string& message);

// The work of an entry point, protected: an error that nothing in the
// scripts handled, a stop or a refused allocation ends it with a status
// and the failure's texts, and leaves the state as the work found it,
// apart from what the work changed. Calls nest: a native callback may run
// one. Not for values made before the work began: they need handles.
class vk_host_call {
 public:
  explicit vk_host_call(velkor* h);
  ~vk_host_call();
  vk_host_call(const vk_host_call&) = delete;
  vk_host_call& operator=(const vk_host_call&) = delete;

  // The status for the exception that ended the work.
  velkor_status failed(vk_exception* e);

 private:
  velkor* h_;
  int32_t depth_, run_depth_, call_depth_, floor_;
  vk_obj params_;
};

template <class F>
velkor_status vk_protect(velkor* h, F&& work) {
  vk_host_call call(h);
  try {
    work();
  } catch (vk_exception& e) {
    return call.failed(&e);
  } catch (const std::bad_alloc&) {
    return call.failed(nullptr);
  }
  return VELKOR_OK;
}

// Arms the host's step budget, once in each outermost call, for the work
// it does from now on: compiling the host's text and running script code.
// Raises the stop again when one is under way (a native callback whose
// inner call was stopped runs no more script code).
void vk_host_budget(velkor* h);
// The same before script code runs: from then on scripts may have changed
// what the state's own compiler uses.
void vk_host_run_scripts(velkor* h);

// A host's name (fallback when null) as a key to look up: its bytes, not
// copied, so a lookup allocates nothing; valid while the call runs. A name
// too long for a string is refused.
vk_obj vk_host_name(velkor* h, const char* name, const char* fallback);
// Stores v under name in dict (reachable from a root); the name is copied
// only when dict lacks it, so a store over an entry allocates nothing and
// a state past its memory cap can still let go of what it holds.
void vk_host_store(velkor* h, vk_obj dict, const char* name, vk_obj v);
// The module dictionary MODULES[name], made (with "__name__" and
// "__dict__") when there is none; a null name is "__main__". Finding one
// allocates nothing.
vk_obj vk_host_module(velkor* h, const char* name);
// Module `module`'s global `name` (a null module is "__main__"), or the
// argument error of routine that looked for it.
vk_obj vk_host_global(velkor* h, const char* routine, const char* module, const char* name);
// Calls f with the host's arguments under the step budget; refuses, as
// routine, what can never be called.
vk_obj vk_host_call_value(velkor* h, const char* routine, vk_obj f, int argc,
                          velkor_value* const* argv);
// Compiles text (phase compile) with the compiler the executable carries,
// under the budget; the image string.
vk_obj vk_host_compile(velkor* h, vk_obj text, vk_obj chunkname);
// The driver's compile_module in a MODULES table: the compile that names
// the file it was given in its errors.
vk_obj vk_compile_module_of(vk_vm* vm, vk_obj modules);
// Gives a sandbox's import the sources the host's import_source supplies.
void vk_sandbox_sources(velkor* h);
