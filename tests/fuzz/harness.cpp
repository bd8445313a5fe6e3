#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/string.h"
#include "vm/call.h"
#include "vm/lifecycle.h"
#include "vm/module.h"
#include "vm/start.h"
#include "vm/state.h"
#include "vm/verify.h"
#include "velkor.h"

namespace {

// What one run may spend: loops that never end and allocations that never
// stop are stopped by the interpreter itself, as a host would stop them.
constexpr uint64_t STEP_BUDGET = 200000;
constexpr size_t HEAP_CAP = size_t{64} << 20;

char exe_word[] = "velkor";
char script_word[] = "fuzz.py";
char* argv_words[] = {exe_word, script_word, nullptr};

// The velkor side: calls f(*args) in a frame whose handler catches every
// error, so nothing a script does reaches the unhandled-error exit.
constexpr const char* HARNESS_SOURCE =
    "def protect(f, args):\n"
    "    try:\n"
    "        return [f(*args)]\n"
    "    except:\n"
    "        return None\n";

std::string bytes_of(vk_obj s) { return std::string(s.text(), static_cast<size_t>(s.len())); }

fuzz_vm& compiler() {
  static fuzz_vm* f = new fuzz_vm;
  return *f;
}

// A call from outside every run loop leaves nothing behind: no frame, no
// run loop, no nested call and no pin but the harness's own.
void expect_settled(vk_vm* vm) {
  if (vm->depth == 0 && vm->run_depth == 0 && vm->call_depth == 0 && vm->pins.list()->len == 1) return;
  std::fprintf(stderr, "fuzz: state left behind: depth %d, run loops %d, calls %d, pins %d\n", vm->depth,
               vm->run_depth, vm->call_depth, vm->pins.list()->len);
  std::abort();
}

// Script output would drown the fuzzer's own report on standard error.
void silence_stdout() {
  static const bool done = [] {
    int null_fd = open("/dev/null", O_WRONLY);
    return null_fd >= 0 && dup2(null_fd, STDOUT_FILENO) >= 0;
  }();
  (void)done;
}

}  // namespace

fuzz_vm::fuzz_vm() {
  silence_stdout();
  vm_ = vk_start(2, argv_words);
  harness_ = vk_dict_new(vm_);
  keep_.emplace(vm_, harness_);
  vk_exec_code(vm_, vk_compile_text(vm_, vk_str_lit(HARNESS_SOURCE), vk_str_lit("fuzz.py")), harness_);
}

fuzz_vm::~fuzz_vm() {
  keep_.reset();
  vk_deinit(vm_);
}

vk_obj fuzz_vm::bytes(const void* data, size_t size) {
  return vk_str_copy(vm_, static_cast<const char*>(data), static_cast<int64_t>(size));
}

bool fuzz_vm::call(const char* name, std::initializer_list<vk_obj> args, vk_obj* result) {
  vk_obj arg_list = vk_list_from(vm_, static_cast<int32_t>(args.size()), args.begin());
  vk_obj f = vk_get(vm_, vm_->builtins, vk_str_lit(name));
  vk_obj protect = vk_get(vm_, harness_, vk_str_lit("protect"));
  vk_obj got = vk_call(vm_, protect, vk_params_of(vm_, 2, f, arg_list));
  expect_settled(vm_);
  vk_set(vm_, harness_, vk_str_lit("result"), got);
  if (got.tag() != VK_LIST) return false;
  *result = _vk_list_at(vm_, got.list(), 0);
  return true;
}

std::string fuzz_vm::error() const { return bytes_of(vk_text(vm_, vm_->exc)); }

bool fuzz_compile(const std::string& source, const std::string& fname, std::string* out) {
  fuzz_vm& c = compiler();
  vk_obj image;
  if (!c.call("compile", {c.bytes(source), c.bytes(fname)}, &image)) {
    *out = c.error();
    return false;
  }
  // Anything but a string is refused by the image check like a bad image.
  *out = image.tag() == VK_STRING ? bytes_of(image) : std::string();
  return true;
}

void fuzz_expect_valid_image(const std::string& image) {
  if (vk_image_valid(reinterpret_cast<const uint8_t*>(image.data()),
                     static_cast<int64_t>(image.size()))) {
    return;
  }
  std::fputs("fuzz: the compiler made an image the checker refuses\n", stderr);
  std::abort();
}

void fuzz_run_image(const std::string& image) {
  velkor_options options{};
  options.sandbox = 1;
  options.memory_limit = HEAP_CAP;
  options.step_limit = STEP_BUDGET;
  velkor* vm = velkor_new(&options);
  if (!vm) std::abort();
  velkor_value* code = velkor_string(vm, image.data(), image.size());
  velkor_run_image(vm, "fuzz", code);
  velkor_release(vm, code);
  velkor_value* two = nullptr;
  if (velkor_eval(vm, nullptr, "1 + 1", 5, &two) != VELKOR_OK || velkor_to_number(two) != 2) {
    std::fputs("fuzz: the interpreter no longer answers after a run\n", stderr);
    std::abort();
  }
  velkor_release(vm, two);
  velkor_free(vm);
}
