// What the libFuzzer targets share. Compiling happens in one interpreter
// kept for the whole process, under a handler that catches every error a
// script can raise: compiling leaves nothing behind. Images run through the
// embedding interface, in a fresh sandboxed interpreter per input.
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
  // An interpreter with the builtins, ARGV and the compiler modules.
  fuzz_vm();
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

// Runs image as a module in a fresh sandboxed interpreter under a step
// budget and a heap cap, then aborts (a finding) unless that interpreter
// still evaluates an expression.
void fuzz_run_image(const std::string& image);
