// The compiler on arbitrary source text: every input ends in a module image
// the checker accepts or in a compile error a script could catch.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string image;
  if (fuzz_compile(std::string(reinterpret_cast<const char*>(data), size), "fuzz.py", &image)) {
    fuzz_expect_valid_image(image);
  }
  return 0;
}
