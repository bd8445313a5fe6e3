// vkdis: lists the instructions of a module image file (.vkc).
#include "vm/disasm.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace {

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vkdis file.vkc\n");
    return 2;
  }
  std::unique_ptr<std::FILE, file_closer> in(std::fopen(argv[1], "rb"));
  if (!in) {
    std::fprintf(stderr, "vkdis: cannot open %s\n", argv[1]);
    return 1;
  }
  std::string image;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0) image.append(buf, n);
  if (std::ferror(in.get())) {
    std::fprintf(stderr, "vkdis: cannot read %s\n", argv[1]);
    return 1;
  }
  if (image.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    std::fprintf(stderr, "vkdis: %s is too large for a module image\n", argv[1]);
    return 1;
  }
  std::string listing = vk_disassemble(reinterpret_cast<const uint8_t*>(image.data()),
                                       static_cast<int32_t>(image.size()));
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return 0;
}
