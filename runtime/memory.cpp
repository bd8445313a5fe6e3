// Platform memory for every heap part, table and buffer.
#include <cstdio>
#include <cstdlib>

#include "runtime/value.h"

namespace {

// Running on with a partial state is never an option: stop at once.
[[noreturn]] void vk_out_of_memory() {
  std::fputs("velkor: out of memory\n", stderr);
  std::exit(255);
}

}  // namespace

void* vk_mem_alloc(size_t n) {
  // A zero-byte request still gets a distinct block, so null always means failure.
  void* p = std::calloc(1, n ? n : 1);
  if (!p) vk_out_of_memory();
  return p;
}

void* vk_mem_realloc(void* p, size_t n) {
  void* q = std::realloc(p, n ? n : 1);
  if (!q) vk_out_of_memory();
  return q;
}

void vk_mem_free(void* p) { std::free(p); }
