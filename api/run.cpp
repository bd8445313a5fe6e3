// Entry points that run script code: compiling, running modules, eval,
// globals and calls.
#include <cstdio>
#include <cstring>
#include <memory>

#include "api/host.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/read.h"
#include "runtime/string.h"
#include "vm/module.h"

namespace {

// Runs the host's source text, files, images and expressions, and reads, sets and calls globals,
// with each entry point's work inside vk_protect. Source is copied into a string value,
// vk_host_compile turns that into an image, and run_code executes the image with a module's
// dictionary as its globals. An image the host already holds joins at run_code. Values are pinned
// between steps because a later step can allocate and collect.
vk_obj copy_text(vk_vm* vm, const char* text, size_t length) {
  return vk_str_copy(vm, text, static_cast<int64_t>(length));
}

vk_obj copy_name(vk_vm* vm, const char* name, const char* fallback) {
  const char* n = name ? name : fallback;
  return copy_text(vm, n, std::strlen(n));
}

// Runs code (a module image) with the globals of module g.
vk_obj run_code(velkor* h, vk_obj g, vk_obj code) {
  vk_pin keep(h->vm, code);
  vk_set(h->vm, g, vk_str_lit("__code__"), code);
  // Records that scripts have run just before they do: later compiles then use the compiler in its
  // own world instead of the state's own.
  vk_host_run_scripts(h);
  return vk_exec_code(h->vm, code, g);
}

// Compiles text as chunkname and runs it as module `module`.
vk_obj run_text(velkor* h, const char* module, vk_obj text, vk_obj chunkname) {
  vk_vm* vm = h->vm;
  vk_pin keep_text(vm, text);
  vk_pin keep_name(vm, chunkname);
  // The module is found or made before the compile, so text that does not compile can still leave
  // a new module behind. The pin holds g while the compiler runs.
  vk_obj g = vk_host_module(h, module);
  vk_pin keep_g(vm, g);
  return run_code(h, g, vk_host_compile(h, text, chunkname));
}

// Closes the file on the raising paths too, as vk_read_all and vk_host_fail leave read_file by
// exception.
struct file_closer {
  void operator()(FILE* f) const { std::fclose(f); }
};

// The bytes of the file at path, or a file error; read within the memory
// cap.
vk_obj read_file(velkor* h, const char* path) {
  std::unique_ptr<FILE, file_closer> f(std::fopen(path, "rb"));
  // Stays true when the file does not open, so that case and a failed read give the same error.
  bool failed = true;
  vk_obj bytes = f ? vk_read_all(h->vm, f.get(), &failed) : vk_none;
  if (failed) {
    vk_host_fail(h, vk_phase::file, std::string("OSError: cannot read ") + path);
  }
  return bytes;
}

}  // namespace

velkor_status velkor_compile(velkor* vm, const char* source, size_t length, const char* chunkname,
                             velkor_value** image) {
  if (image) *image = nullptr;
  return vk_protect(vm, [&] {
    vk_vm* v = vm->vm;
    vk_obj text = copy_text(v, source, length);
    vk_pin keep_text(v, text);
    vk_obj name = copy_name(v, chunkname, "<string>");
    vk_pin keep_name(v, name);
    vk_obj code = vk_host_compile(vm, text, name);
    if (image) *image = vk_handle(vm, code);
  });
}

velkor_status velkor_run_source(velkor* vm, const char* module, const char* source, size_t length,
                                const char* chunkname) {
  return vk_protect(vm, [&] {
    vk_obj text = copy_text(vm->vm, source, length);
    vk_pin keep(vm->vm, text);
    run_text(vm, module, text, copy_name(vm->vm, chunkname, "<string>"));
  });
}

velkor_status velkor_run_file(velkor* vm, const char* module, const char* path) {
  return vk_protect(vm, [&] {
    vk_obj text = read_file(vm, path);
    vk_pin keep(vm->vm, text);
    run_text(vm, module, text, copy_name(vm->vm, path, path));
  });
}

velkor_status velkor_run_image(velkor* vm, const char* module, const velkor_value* image) {
  return vk_protect(vm, [&] {
    const vk_obj code = vk_value_of(image);
    // A null image handle reads as None and is refused here too.
    if (!code.is(VK_STRING)) {
      vk_host_fail(vm, vk_phase::argument, "TypeError: image is not a string");
    }
    vk_obj g = vk_host_module(vm, module);
    vk_pin keep(vm->vm, g);
    run_code(vm, g, code);
  });
}

velkor_status velkor_eval(velkor* vm, const char* module, const char* expression, size_t length,
                          velkor_value** result) {
  if (result) *result = nullptr;
  return vk_protect(vm, [&] {
    // Only length bytes are taken: "a+b" with length 1 compiles as "return a".
    vk_vm* v = vm->vm;
    // An expression is the value a module-level return gives back.
    const std::string text = "return " + std::string(expression, length);
    // Compiled before the module is looked up, so an expression that fails to compile makes no
    // module.
    vk_obj code = vk_host_compile(vm, copy_text(v, text.data(), text.size()), vk_str_lit("<eval>"));
    vk_pin keep_code(v, code);
    vk_obj g = vk_host_module(vm, module);
    vk_pin keep_g(v, g);
    // This also stores the expression's image as the module's "__code__".
    vk_obj r = run_code(vm, g, code);
    if (result) *result = vk_handle(vm, r);
  });
}

// Null means the lookup failed; a global that holds None gives a real handle.
velkor_value* velkor_get_global(velkor* vm, const char* module, const char* name) {
  velkor_value* out = nullptr;
  vk_protect(vm, [&] { out = vk_handle(vm, vk_host_global(vm, "velkor_get_global", module, name)); });
  return out;
}

velkor_status velkor_set_global(velkor* vm, const char* module, const char* name,
                                const velkor_value* value) {
  return vk_protect(vm, [&] {
    // Makes the module when there is none, where velkor_get_global would fail. A null value handle
    // stores None.
    vk_host_store(vm, vk_host_module(vm, module), name ? name : "", vk_value_of(value));
  });
}

velkor_status velkor_call(velkor* vm, const velkor_value* callee, int argc,
                          velkor_value* const* argv, velkor_value** result) {
  if (result) *result = nullptr;
  return vk_protect(vm, [&] {
    // A null callee reads as None, which is refused as not callable.
    const vk_obj r = vk_host_call_value(vm, "velkor_call", vk_value_of(callee), argc, argv);
    if (result) *result = vk_handle(vm, r);
  });
}
