// Start-up and shutdown of the interpreter state.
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

vk_vm* vk_start(int argc, char** argv);
vk_vm* vk_vm_new();
void vk_register_builtins(vk_vm* vm);
void vk_set_argv(vk_vm* vm, int argc, char** argv);
void vk_load_compiler(vk_vm* vm);
void vk_deinit(vk_vm* vm);
