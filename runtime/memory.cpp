// Platform memory for every heap part, table and buffer, counted in the
// state's heap size, which paces the collector.
//
// Small blocks (most parts, tables and short strings) come from the state's
// own pools: one free list per 8-byte size class, refilled from 64 KiB
// chunks. Parts are made and dropped by the hundred thousand, and the
// platform allocator's bookkeeping for that was a fifth of the time of an
// allocation-heavy program; blocks freed in one sweep are handed out again
// in the order they are freed, which keeps new objects close together.
// Chunks go back to the platform when the state is torn down.
#include <sys/mman.h>
#include <sys/sysinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "runtime/value.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A pooled block stays poisoned while it is free, so a use after the
// collector freed it is still reported.
#define VK_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VK_POISON(p, n) ((void)(p), (void)(n))
#define VK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// A free block of a pool links to the next one of its class.
struct vk_free_block {
  vk_free_block* next;
};

// A chunk the pools are carved from; chunks link to each other.
struct vk_chunk {
  vk_chunk* next;
};

namespace {

constexpr size_t VK_CHUNK_BYTES = size_t{64} << 10;
constexpr size_t VK_CHUNK_HEADER = 16;

const char VK_MEMORY_LIMIT_ERROR[] = "MemoryError: memory limit reached";
const char VK_OUT_OF_MEMORY_ERROR[] = "MemoryError: out of memory";

// The memory and swap of the machine: no request beyond it can be met.
int64_t machine_bytes() {
  static const int64_t bytes = [] {
    struct sysinfo info;
    if (sysinfo(&info) != 0) return INT64_MAX;
    return static_cast<int64_t>(info.totalram + info.totalswap) * info.mem_unit;
  }();
  return bytes;
}

// A request the cap or the machine cannot meet is an error scripts can
// catch: every caller leaves its structures as they were when an
// allocation raises.
// Raises one of the two refusals, counted so that a host can tell a
// compile that ran out of memory from one that failed.
[[noreturn]] void raise_refusal(vk_vm* vm, const char* message) {
  vm->mem_refusals++;
  vm->mem_refused = message;
  // Raised as the text itself, which hosts tell by its address.
  vk_raise(vm, vk_str_lit(message));
}

void admit(vk_vm* vm, size_t n) {
  if (static_cast<int64_t>(n) > vm->memory_cap - vm->heap_bytes) vk_mem_refuse(vm);
}

// The platform gave nothing. Blocks outside any state (the state itself)
// have no one to report to: running on with a partial state is never an
// option, so the process stops.
[[noreturn]] void refuse(vk_vm* vm) {
  if (vm) raise_refusal(vm, VK_OUT_OF_MEMORY_ERROR);
  std::fputs("velkor: out of memory\n", stderr);
  std::exit(255);
}

// Asks the platform for n zero-filled bytes.
void* platform_alloc(vk_vm* vm, size_t n) {
  if (static_cast<int64_t>(n) > machine_bytes()) refuse(vm);
  void* p = std::calloc(1, n ? n : 1);
  if (!p) refuse(vm);
  return p;
}

void count(vk_vm* vm, int64_t delta) {
  vm->heap_bytes += delta;
  if (delta > 0) vm->gc_debt += delta;
}

size_t size_class(size_t n) { return (n + VK_POOL_GRAIN - 1) / VK_POOL_GRAIN; }

bool pooled(const vk_vm* vm, size_t n) { return vm && n > 0 && n <= VK_POOL_MAX; }

void* pool_alloc(vk_vm* vm, size_t n) {
  const size_t c = size_class(n);
  const size_t bytes = c * VK_POOL_GRAIN;
  vk_free_block* b = vm->pool_free[c];
  if (b) {
    VK_UNPOISON(b, bytes);
    vm->pool_free[c] = b->next;
  } else {
    if (vm->pool_room < bytes) {
      auto* chunk = static_cast<vk_chunk*>(std::malloc(VK_CHUNK_BYTES));
      if (!chunk) refuse(vm);
      chunk->next = vm->pool_chunks;
      vm->pool_chunks = chunk;
      vm->pool_next = reinterpret_cast<char*>(chunk) + VK_CHUNK_HEADER;
      vm->pool_room = VK_CHUNK_BYTES - VK_CHUNK_HEADER;
    }
    b = reinterpret_cast<vk_free_block*>(vm->pool_next);
    vm->pool_next += bytes;
    vm->pool_room -= bytes;
  }
  std::memset(static_cast<void*>(b), 0, bytes);
  return b;
}

void pool_free(vk_vm* vm, void* p, size_t n) {
  const size_t c = size_class(n);
  auto* b = static_cast<vk_free_block*>(p);
  b->next = vm->pool_free[c];
  vm->pool_free[c] = b;
  VK_POISON(p, c * VK_POOL_GRAIN);
}

}  // namespace

bool vk_mem_refusal(const vk_obj& v) {
  return v.is(VK_STRING) &&
         (v.text() == VK_MEMORY_LIMIT_ERROR || v.text() == VK_OUT_OF_MEMORY_ERROR);
}

void* vk_mem_alloc(vk_vm* vm, size_t n) {
  if (vm) admit(vm, n);
  void* p = pooled(vm, n) ? pool_alloc(vm, n) : platform_alloc(vm, n);
  if (vm) count(vm, static_cast<int64_t>(n));
  return p;
}

void* vk_mem_realloc(vk_vm* vm, void* p, size_t old_n, size_t n) {
  if (pooled(vm, old_n) || pooled(vm, n)) {
    if (p && pooled(vm, old_n) && pooled(vm, n) && size_class(old_n) == size_class(n)) {
      if (n > old_n) admit(vm, n - old_n);
      count(vm, static_cast<int64_t>(n) - static_cast<int64_t>(old_n));
      return p;
    }
    void* q = vk_mem_alloc(vm, n);
    if (p) {
      std::memcpy(q, p, old_n < n ? old_n : n);
      vk_mem_free(vm, p, old_n);
    }
    return q;
  }
  if (vm && n > old_n) admit(vm, n - old_n);
  if (static_cast<int64_t>(n) > machine_bytes()) refuse(vm);
  // A failed reallocation leaves the block as it was.
  void* q = std::realloc(p, n ? n : 1);
  if (!q) refuse(vm);
  if (vm) count(vm, static_cast<int64_t>(n) - static_cast<int64_t>(old_n));
  return q;
}

void vk_mem_free(vk_vm* vm, void* p, size_t n) {
  if (!p) return;
  if (vm) count(vm, -static_cast<int64_t>(n));
  if (pooled(vm, n)) {
    pool_free(vm, p, n);
    return;
  }
  std::free(p);
}

bool vk_mem_hold(vk_vm* vm, size_t n) {
  if (static_cast<int64_t>(n) > vm->memory_cap - vm->heap_bytes) return false;
  vm->heap_bytes += static_cast<int64_t>(n);
  return true;
}

void vk_mem_unhold(vk_vm* vm, size_t n) { vm->heap_bytes -= static_cast<int64_t>(n); }

void vk_mem_refuse(vk_vm* vm) {
  // Garbage may be what fills the heap: a full collection is due at the
  // next registration (or host call).
  vm->gc_threshold = 0;
  raise_refusal(vm, VK_MEMORY_LIMIT_ERROR);
}

void* vk_mem_map(size_t n) {
  void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) refuse(nullptr);
  return p;
}

void vk_mem_unmap(void* p, size_t n) { munmap(p, n); }

void vk_mem_release_pools(vk_vm* vm) {
  for (vk_chunk* c = vm->pool_chunks; c;) {
    vk_chunk* next = c->next;
    VK_UNPOISON(c, VK_CHUNK_BYTES);
    std::free(c);
    c = next;
  }
  vm->pool_chunks = nullptr;
  vm->pool_next = nullptr;
  vm->pool_room = 0;
  for (vk_free_block*& b : vm->pool_free) b = nullptr;
}
