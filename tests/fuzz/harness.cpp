#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "velkor.h"
#include "vm/verify.h"

namespace {

// What one run may spend: loops that never end and allocations that never
// stop are stopped by the interpreter itself, as a host would stop them.
constexpr uint64_t STEP_BUDGET = 200000;
constexpr size_t HEAP_CAP = size_t{64} << 20;

// Script output would drown the fuzzer's own report on standard error.
void silence_stdout() {
  static const bool done = [] {
    int null_fd = open("/dev/null", O_WRONLY);
    return null_fd >= 0 && dup2(null_fd, STDOUT_FILENO) >= 0;
  }();
  (void)done;
}

// The compiling interpreter, as the command line makes one for a script.
velkor* compiler() {
  static velkor* vm = [] {
    silence_stdout();
    const char* argv[] = {"fuzz.py"};
    velkor_options options{};
    options.argc = 1;
    options.argv = argv;
    velkor* made = velkor_new(&options);
    if (!made) std::abort();
    return made;
  }();
  return vm;
}

}  // namespace

bool fuzz_compile(const std::string& source, const std::string& fname, std::string* out) {
  velkor* vm = compiler();
  velkor_value* args[] = {velkor_string(vm, source.data(), source.size()),
                          velkor_string(vm, fname.data(), fname.size())};
  velkor_value* image = nullptr;
  const velkor_status status = velkor_call_global(vm, "BUILTINS", "compile", 2, args, &image);
  for (velkor_value* arg : args) velkor_release(vm, arg);
  if (status != VELKOR_OK) {
    size_t length = 0;
    const char* error = velkor_error(vm, &length);
    *out = std::string(error, length);
    return false;
  }
  // Anything but a string is refused by the image check like a bad image.
  size_t length = 0;
  const char* bytes = velkor_to_string(image, &length);
  *out = bytes ? std::string(bytes, length) : std::string();
  velkor_release(vm, image);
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
