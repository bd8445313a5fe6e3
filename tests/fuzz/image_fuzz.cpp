// The module loader and checker on arbitrary bytes run as a module image:
// an image the checker refuses is an error the host is told of; one it
// accepts runs.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_run_image(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
