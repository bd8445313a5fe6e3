// Platform memory for every heap part, table and buffer, counted in the
// state's heap size, which paces the collector.
#include <cstdio>
#include <cstdlib>

#include "runtime/value.h"
#include "vm/state.h"

namespace {

// Running on with a partial state is never an option: stop at once.
[[noreturn]] void vk_out_of_memory() {
  std::fputs("velkor: out of memory\n", stderr);
  std::exit(255);
}

void count(vk_vm* vm, int64_t delta) {
  if (!vm) return;
  vm->heap_bytes += delta;
  if (delta > 0) vm->gc_debt += delta;
}

}  // namespace

void* vk_mem_alloc(vk_vm* vm, size_t n) {
  // A zero-byte request still gets a distinct block, so null always means failure.
  void* p = std::calloc(1, n ? n : 1);
  if (!p) vk_out_of_memory();
  count(vm, static_cast<int64_t>(n));
  return p;
}

void* vk_mem_realloc(vk_vm* vm, void* p, size_t old_n, size_t n) {
  void* q = std::realloc(p, n ? n : 1);
  if (!q) vk_out_of_memory();
  count(vm, static_cast<int64_t>(n) - static_cast<int64_t>(old_n));
  return q;
}

void vk_mem_free(vk_vm* vm, void* p, size_t n) {
  if (!p) return;
  std::free(p);
  count(vm, -static_cast<int64_t>(n));
}
