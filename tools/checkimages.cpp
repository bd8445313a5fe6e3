// checkimages: the build runs it before linking the executable. The compiler
// images are part of the executable and are not checked again when it
// starts, so an image the checker would refuse fails the build instead.
//
// Given files (checkimages FILE...), it checks each file's bytes as a module
// image instead, as `import` would check a ".vkc" file: the way to show that
// every image a compiler made (a corpus record, say) is accepted.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "vm/start.h"
#include "vm/verify.h"

namespace {

bool valid(const std::string& bytes) {
  return vk_image_valid(reinterpret_cast<const uint8_t*>(bytes.data()),
                        static_cast<int64_t>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  int failed = 0;
  if (argc > 1) {
    for (int i = 1; i < argc; i++) {
      std::ifstream in(argv[i], std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      if (!in || !valid(bytes.str())) {
        std::fprintf(stderr, "checkimages: %s is not a valid module image\n", argv[i]);
        failed = 1;
      }
    }
    return failed;
  }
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
