// Start-up: the module images, the compiler's among them.
#include "vm/start.h"

#include "vm/module.h"

void vk_load_images(vk_vm* vm, const vk_image* images, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    vk_import_checked_image(vm, images[i].name, images[i].bytes, images[i].len);
  }
}

void vk_load_compiler(vk_vm* vm) {
  // The build checked these images (tools/checkimages.cpp).
  vk_load_images(vm, vk_compiler_images, vk_compiler_image_count);
  vk_call_in_module(vm, "py2bc", "_init", vk_none);
}
