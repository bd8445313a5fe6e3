// Start-up: the module images loaded in order (the compiler's at start-up,
// hand-assembled ones in tests). The builtins are the library's
// (vm/library.h).
#pragma once

#include "runtime/value.h"

struct vk_image {
  const char* name;
  const uint8_t* bytes;
  int32_t len;
};

// The compiler images the executable carries, in loading order.
extern const vk_image vk_compiler_images[];
extern const int32_t vk_compiler_image_count;

// Loads each image into MODULES, its body running at once; the images are
// not checked (the compiler's were, by the build).
void vk_load_images(vk_vm* vm, const vk_image* images, int32_t count);
void vk_load_compiler(vk_vm* vm);
