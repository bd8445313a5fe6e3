// Reading a stream to its end into a string whose bytes the heap counts
// as they arrive, so a file larger than the memory cap allows, or one
// without end (/dev/zero, a pipe that never closes), is refused at the cap
// instead of after the platform has handed out gigabytes.
#pragma once

#include <cstdio>

#include "runtime/value.h"

// The bytes of f from where it stands to its end, a new registered string,
// read and charged as work (runtime/limits.h) in pieces.
// *failed is set when a read fails (the bytes read until then are
// returned). Past the memory cap it raises the MemoryError of vk_mem_alloc,
// past the length of a string "RuntimeError: string too
// long". A regular file's bytes, as many as its size when reading starts,
// go straight into a string of that size; anything else is read into a
// buffer that doubles as it fills, then copied.
vk_obj vk_read_all(vk_vm* vm, std::FILE* f, bool* failed);
