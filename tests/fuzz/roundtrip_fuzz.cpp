// Compile and run: arbitrary source text that compiles runs as a module;
// nothing may escape as a crash, a sanitizer report or an exit.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string image;
  if (!fuzz_compile(std::string(reinterpret_cast<const char*>(data), size), "fuzz.py", &image)) {
    return 0;
  }
  fuzz_expect_valid_image(image);
  fuzz_run_image(image);
  return 0;
}
