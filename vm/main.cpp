// The executable: start the interpreter, let the compiler driver compile
// and run the script named by ARGV[0], tear down.
#include "vm/module.h"
#include "vm/start.h"
#include "vm/std_streams.h"

int main(int argc, char** argv) {
  vk_guard_std_streams();
  vk_vm* vm = vk_start(argc, argv);
  vk_call_in_module(vm, "py2bc", "velkor", vk_none);
  vk_deinit(vm);
  return 0;
}
