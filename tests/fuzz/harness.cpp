#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/string.h"
#include "vm/call.h"
#include "vm/module.h"
#include "vm/start.h"
#include "vm/state.h"
#include "vm/verify.h"

namespace {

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

// Builtins that reach files, processes or standard input, and sleep. Each
// is replaced by one that raises, so mutated scripts cannot write files,
// run commands or block.
constexpr const char* HOST_BUILTINS[] = {"open", "load",  "save",  "system", "run_command",
                                         "run",  "sleep", "input", "import"};

vk_obj left_out(vk_vm* vm) { vk_raise_msg(vm, "(fuzz) RuntimeError: host builtin left out"); }

// Stand-in for a memory budget: range asks for its whole list at once (up
// to 32 GiB), which the sanitizer's allocator answers by stopping the
// process. Ranges over numbers this large are refused; the interpreter's
// range loops, which look for the range builtin itself, then take the
// ordinary call path.
constexpr double RANGE_REACH = 1 << 23;

vk_obj budgeted_range(vk_vm* vm) {
  VK_LOOP(vm, i, v) {
    if (v.is(VK_NUMBER) && std::fabs(v.num()) > RANGE_REACH) {
      vk_raise_msg(vm, "(fuzz) RuntimeError: range beyond the harness budget");
    }
  }
  return vk_range(vm);
}

std::string bytes_of(vk_obj s) { return std::string(s.text(), static_cast<size_t>(s.len())); }

fuzz_vm& compiler() {
  static fuzz_vm* f = new fuzz_vm(true);
  return *f;
}

// The harness compiled once, for the interpreters without a compiler.
const std::string& harness_image() {
  static const std::string image = [] {
    std::string out;
    if (!fuzz_compile(HARNESS_SOURCE, "fuzz.py", &out)) std::abort();
    return out;
  }();
  return image;
}

// `compile` of an interpreter without the compiler modules.
vk_obj compile_elsewhere(vk_vm* vm) {
  vk_obj text = vk_next_typed(vm, VK_STRING);
  vk_obj fname = vk_next_typed(vm, VK_STRING);
  std::string out;
  const bool compiled = fuzz_compile(bytes_of(text), bytes_of(fname), &out);
  vk_obj s = vk_str_copy(vm, out.data(), static_cast<int64_t>(out.size()));
  if (!compiled) vk_raise(vm, s);
  return s;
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

fuzz_vm::fuzz_vm(bool with_compiler) {
  silence_stdout();
  if (with_compiler) {
    vm_ = vk_start(2, argv_words);
  } else {
    vm_ = vk_vm_new();
    vk_register_builtins(vm_);
    vk_set_argv(vm_, 2, argv_words);
    vk_set(vm_, vm_->builtins, vk_str_lit("compile"), vk_fnc_native(vm_, compile_elsewhere));
  }
  for (const char* name : HOST_BUILTINS) {
    vk_set(vm_, vm_->builtins, vk_str_lit(name), vk_fnc_native(vm_, left_out));
  }
  vk_set(vm_, vm_->builtins, vk_str_lit("range"), vk_fnc_native(vm_, budgeted_range));
  harness_ = vk_dict_new(vm_);
  keep_.emplace(vm_, harness_);
  vk_obj code = with_compiler ? vk_compile_text(vm_, vk_str_lit(HARNESS_SOURCE), vk_str_lit("fuzz.py"))
                              : bytes(harness_image());
  vk_exec_code(vm_, code, harness_);
}

fuzz_vm::~fuzz_vm() {
  keep_.reset();
  vk_deinit(vm_);
}

vk_obj fuzz_vm::bytes(const void* data, size_t size) {
  return vk_str_copy(vm_, static_cast<const char*>(data), static_cast<int64_t>(size));
}

bool fuzz_vm::call(const char* name, std::initializer_list<vk_obj> args, vk_obj* result) {
  // The place for the embedding budget: an instruction and memory limit
  // per call goes here once the interpreter offers one. Until then the
  // fuzzer's own -timeout and -rss_limit_mb bound a run.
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
