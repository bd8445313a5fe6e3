// The module loader and checker on arbitrary bytes: exec of the bytes as a
// module image in a fresh interpreter, under a handler. An image the checker
// refuses raises the catchable error; one it accepts runs.
#include "harness.h"
#include "runtime/dict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_vm f;
  vk_obj result;
  f.call("exec", {f.bytes(data, size), vk_dict_new(f.vm())}, &result);
  return 0;
}
