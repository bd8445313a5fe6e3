// What the libFuzzer targets share. Code runs in a fresh interpreter per
// input whose host builtins that reach outside the process are left out and
// whose calls run under a handler that catches every error a script can
// raise. Compiling happens in one interpreter kept for the whole process:
// loading the compiler modules is most of what starting an interpreter
// costs, and compiling leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "runtime/gc.h"
#include "runtime/value.h"

class fuzz_vm {
 public:
  // An interpreter with the builtins and ARGV; with_compiler also loads the
  // compiler modules, otherwise `compile` hands its work to fuzz_compile.
  explicit fuzz_vm(bool with_compiler = false);
  ~fuzz_vm();
  fuzz_vm(const fuzz_vm&) = delete;
  fuzz_vm& operator=(const fuzz_vm&) = delete;

  vk_vm* vm() const { return vm_; }
  // The string over a copy of bytes.
  vk_obj bytes(const void* data, size_t size);
  vk_obj bytes(const std::string& s) { return bytes(s.data(), s.size()); }
  // Calls the builtin name with args under a handler: true with *result set
  // when it returned, false when it raised. The result stays reachable
  // until the next call.
  bool call(const char* name, std::initializer_list<vk_obj> args, vk_obj* result);
  // The text of the last raised value.
  std::string error() const;

 private:
  vk_vm* vm_;
  vk_obj harness_;  // globals of the velkor side: protect and the last result
  std::optional<vk_pin> keep_;  // pins harness_ for the state's whole life
};

// compile(source, fname) in the compiling interpreter: true with *out the
// image, false with *out the compile error's text.
bool fuzz_compile(const std::string& source, const std::string& fname, std::string* out);

// Aborts (a finding) unless the image checker accepts image: every image
// the compiler makes must pass.
void fuzz_expect_valid_image(const std::string& image);
