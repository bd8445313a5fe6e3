// checkimages: the build runs it before linking the executable. The compiler
// images are part of the executable and are not checked again when it
// starts, so an image the checker would refuse fails the build instead.
#include <cstdio>

#include "vm/start.h"
#include "vm/verify.h"

int main() {
  int failed = 0;
  for (int32_t i = 0; i < vk_compiler_image_count; i++) {
    const vk_image& image = vk_compiler_images[i];
    if (!vk_image_valid(image.bytes, image.len)) {
      std::fprintf(stderr, "checkimages: the compiler image %s is not a valid module image\n",
                   image.name);
      failed = 1;
    }
  }
  return failed;
}
