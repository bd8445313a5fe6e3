// Recycled heap parts: one bounded stack of free blocks per recycled size.
#include "runtime/pool.h"

#include <cstdint>
#include <cstring>

#include "runtime/value.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A recycled block stays poisoned until it is handed out again, so a use
// after the collector freed it is still reported.
#define VK_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VK_POISON(p, n) ((void)(p), (void)(n))
#define VK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Blocks kept per size: enough for the garbage of one collection cycle
// (4096 registrations), and a bound on what recycling can hold back.
constexpr int32_t VK_POOL_BLOCKS = 4096;

struct vk_pool {
  size_t size;
  int32_t count;
  void* blocks[VK_POOL_BLOCKS];
};

// One interpreter state per process: the stacks are process-wide.
vk_pool pools[] = {
    {sizeof(_vk_fnc), 0, {}},
    {sizeof(_vk_dict), 0, {}},
    {8 * sizeof(_vk_item), 0, {}},  // the table of a dictionary's first keys
};

vk_pool* pool_for(size_t n) {
  for (vk_pool& pool : pools) {
    if (pool.size == n) return &pool;
  }
  return nullptr;
}

void* pop_block(vk_pool* pool) {
  void* p = pool->blocks[--pool->count];
  VK_UNPOISON(p, pool->size);
  return p;
}

}  // namespace

void* vk_part_take(size_t n) {
  vk_pool* pool = pool_for(n);
  if (!pool || pool->count == 0) return vk_mem_alloc(n);
  return pop_block(pool);
}

void* vk_part_alloc(size_t n) {
  vk_pool* pool = pool_for(n);
  if (!pool || pool->count == 0) return vk_mem_alloc(n);
  void* p = pop_block(pool);
  std::memset(p, 0, n);
  return p;
}

void vk_part_free(void* p, size_t n) {
  vk_pool* pool = p ? pool_for(n) : nullptr;
  if (!pool || pool->count == VK_POOL_BLOCKS) {
    vk_mem_free(p);
    return;
  }
  VK_POISON(p, n);
  pool->blocks[pool->count++] = p;
}

void vk_part_release_all() {
  for (vk_pool& pool : pools) {
    while (pool.count > 0) {
      void* p = pool.blocks[--pool.count];
      VK_UNPOISON(p, pool.size);
      vk_mem_free(p);
    }
  }
}
