// Recycled heap parts. Bound methods, objects and their first tables are
// made and dropped by the thousand in every collection cycle; the blocks of
// the three sizes involved go back to a bounded stack per size when the
// collector frees them and are handed out again, zero-filled, instead of
// going through the platform allocator each time.
#pragma once

#include <cstddef>

// A zero-filled block of n bytes (vk_mem_alloc semantics). Blocks from here
// must be given back with vk_part_free and the same n.
void* vk_part_alloc(size_t n);
// Like vk_part_alloc, but a recycled block keeps whatever it held: for a
// caller that stores every field, the mark included.
void* vk_part_take(size_t n);
void vk_part_free(void* p, size_t n);
// Returns every recycled block to the platform (at shutdown).
void vk_part_release_all();
